// The journal's notifier: each kind of change reaches its own signal and then
// Changed; a change announced from another thread (the additions' worker)
// arrives on the notifier's thread, whole and in order; a journal is one
// place however its location is written.
#include "journal/JournalChanges.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

struct Heard {
    std::vector<QString> names;
    std::vector<QThread*> threads;
};

// Every signal of the notifier, by name, in the order heard.
void Listen(JournalChanges& changes, Heard& heard)
{
    const auto hear = [&heard](const char* name) {
        return [&heard, name](const JournalChange&) {
            heard.names.emplace_back(QLatin1String(name));
            heard.threads.push_back(QThread::currentThread());
        };
    };
    QObject::connect(&changes, &JournalChanges::Added, hear("Added"));
    QObject::connect(&changes, &JournalChanges::Removed, hear("Removed"));
    QObject::connect(&changes, &JournalChanges::PutBack, hear("PutBack"));
    QObject::connect(&changes, &JournalChanges::NotesChanged, hear("NotesChanged"));
    QObject::connect(&changes, &JournalChanges::SamplesChanged, hear("SamplesChanged"));
    QObject::connect(&changes, &JournalChanges::Changed, hear("Changed"));
}

TEST(JournalChanges, EachKindReachesItsOwnSignalThenChanged)
{
    const struct {
        JournalChangeKind kind;
        const char* signal;
    } cases[] = {{JournalChangeKind::Added, "Added"},
                 {JournalChangeKind::Removed, "Removed"},
                 {JournalChangeKind::PutBack, "PutBack"},
                 {JournalChangeKind::Notes, "NotesChanged"},
                 {JournalChangeKind::Samples, "SamplesChanged"}};
    for (const auto& c : cases) {
        JournalChanges changes;
        Heard heard;
        Listen(changes, heard);
        JournalChange change;
        change.Kind = c.kind;
        changes.Announce(change);
        EXPECT_EQ(heard.names, (std::vector<QString>{QLatin1String(c.signal), QStringLiteral("Changed")})) << c.signal;
    }
}

// The additions run in a worker thread: what it announces is heard on the
// notifier's own thread once the loop turns, in the order announced, with
// what it said.
TEST(JournalChanges, AChangeAnnouncedFromAnotherThreadArrivesOnItsOwnInOrder)
{
    JournalChanges changes;
    Heard heard;
    Listen(changes, heard);
    std::vector<int> added;
    QObject::connect(&changes, &JournalChanges::Added,
                     [&added](const JournalChange& change) { added.push_back(change.Count.Added); });
    QThread* worker = QThread::create([&changes] {
        for (const int count : {3, 0, 7}) {
            JournalChange change;
            change.Count.Added = count;
            change.Journal = QStringLiteral("sqlite:/j");
            changes.Announce(change);
        }
    });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_TRUE(heard.names.empty()) << "nothing heard in the worker's thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(added, (std::vector<int>{3, 0, 7}));
    ASSERT_EQ(heard.threads.size(), 6u);
    for (QThread* thread : heard.threads)
        EXPECT_EQ(thread, changes.thread());
}

JournalLocation Place(const QString& text)
{
    JournalLocation location;
    QString error;
    EXPECT_TRUE(ParseJournalLocation(text, location, error)) << error.toStdString();
    return location;
}

// Windows tell their journal's changes from another's by this place.
TEST(JournalChanges, AJournalIsOnePlaceHoweverItIsWritten)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("journal.sqlite"));
    QFile(file).open(QIODevice::WriteOnly);
    const QString link = folder.filePath(QStringLiteral("link.sqlite"));
    ASSERT_TRUE(QFile::link(file, link));
    const QString place = JournalChanges::PlaceOf(Place(file));
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    for (const QString& text :
         {QStringLiteral("sqlite:") + file, QStringLiteral("journal.sqlite"), QStringLiteral("./journal.sqlite"), link})
        EXPECT_EQ(JournalChanges::PlaceOf(Place(text)), place) << text.toStdString();
    EXPECT_NE(JournalChanges::PlaceOf(Place(QStringLiteral("other.sqlite"))), place);
    QDir::setCurrent(saved);
    EXPECT_NE(JournalChanges::PlaceOf(Place(QStringLiteral("postgresql://lab@db/tlm"))),
              JournalChanges::PlaceOf(Place(QStringLiteral("postgresql://lab@db/other"))));
}

} // namespace
