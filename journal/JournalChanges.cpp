/*
 * Gives each journal one place text and delivers announced changes as Qt signals. PlaceOf makes
 * differently written paths to one SQLite file compare equal, so windows can tell whether a change
 * concerns their journal. The second Announce builds a change from a kind, a location and the
 * object it came through, then hands it to the first. The first moves to this object's thread if
 * needed, then emits the kind's own signal followed by Changed.
 */
#include "journal/JournalChanges.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>

JournalChanges::JournalChanges(QObject* parent) : QObject(parent)
{}

QString JournalChanges::PlaceOf(const JournalLocation& location)
{
    if (location.Kind == JournalKind::Postgres)
        return QStringLiteral("postgresql:") + location.Describe();
    const QFileInfo file(location.Path);
    // canonicalFilePath is empty for a file that does not exist yet, so a journal about to be
    // created falls back to its cleaned absolute path, with "." and ".." steps removed.
    const QString canonical = file.canonicalFilePath();
    return QStringLiteral("sqlite:") + (canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical);
}

void JournalChanges::Announce(const JournalChange& change)
{
    // A call from another thread posts a copy of the change to this object's thread and returns at
    // once. Calls posted from one thread run in the order posted, and every signal is emitted on
    // the object's own thread.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, change] { Announce(change); }, Qt::QueuedConnection);
        return;
    }
    switch (change.Kind) {
    case JournalChangeKind::Added:
        emit Added(change);
        break;
    case JournalChangeKind::Withdrawn:
        emit Withdrawn(change);
        break;
    case JournalChangeKind::PutBack:
        emit PutBack(change);
        break;
    case JournalChangeKind::Notes:
        emit NotesChanged(change);
        break;
    case JournalChangeKind::Samples:
        emit SamplesChanged(change);
        break;
    case JournalChangeKind::Laboratory:
        emit LaboratoryChanged(change);
        break;
    case JournalChangeKind::References:
        emit ReferencesChanged(change);
        break;
    }
    // Changed comes after the kind's own signal, so listeners of both see the specific signal
    // first.
    emit Changed(change);
}

void JournalChanges::Announce(JournalChangeKind kind, const JournalLocation& location, const void* through)
{
    JournalChange change;
    change.Kind = kind;
    change.Journal = PlaceOf(location);
    change.Through = through;
    Announce(change);
}
