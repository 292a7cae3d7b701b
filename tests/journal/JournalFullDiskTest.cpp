// The SQLite journal on a disk that fills up: in a private mount namespace,
// where the system lets the test make one, the journal's folder is a small
// tmpfs filled to its last block. The findings come back over a pipe.

#include "journal/Journal.h"
#include "texts/Language.h"
#include "tests/journal/JournalSamples.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

// A private mount namespace (a user namespace too where the test is no root),
// with the folder made a tmpfs of the given size; false where the system
// allows none.
bool SmallDiskAt(const QByteArray& folder, const QByteArray& size)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const bool ownNamespace = uid == 0 ? ::unshare(CLONE_NEWNS) == 0 : ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
    if (ownNamespace && uid != 0) {
        const auto put = [](const char* file, const QByteArray& text) {
            const int fd = ::open(file, O_WRONLY);
            if (fd >= 0) {
                (void)!::write(fd, text.constData(), static_cast<size_t>(text.size()));
                ::close(fd);
            }
        };
        put("/proc/self/setgroups", "deny");
        put("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1");
        put("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1");
    }
    return ownNamespace && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=" + size) == 0;
}

void FillUp(const QString& path)
{
    QFile filler(path);
    filler.open(QIODevice::WriteOnly);
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
}

// What SQLite itself says of the file: "ok" for a whole database.
QString IntegrityOf(const QString& path)
{
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("integrity"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next())
                result = query.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("integrity"));
    return result;
}

// Runs in the child: each finding one line.
void FillTheJournalsDisk(const QString& folder, const std::function<void(const QString&)>& say)
{
    Lang = 1; // the child ends with these findings
    const QString path = folder + QStringLiteral("/journal.sqlite");
    JournalLocation location;
    location.Path = path;
    // One journal open before the disk fills (as the journal window keeps
    // it), one opened on the full disk (as each import of the main window).
    auto kept = std::make_unique<Journal>(location);
    kept->Import(SampleArchive(1, 50), {});
    FillUp(folder + QStringLiteral("/filler"));
    const auto tryImport = [&](const QString& what, const std::function<Journal&()>& journal) {
        try {
            journal().Import(SampleArchive(1000, 20000), {});
            say(what + QStringLiteral(": added"));
        } catch (const JournalError& error) {
            say(what + QStringLiteral(": ") + error.Message());
        }
    };
    tryImport(QStringLiteral("kept"), [&]() -> Journal& { return *kept; });
    std::unique_ptr<Journal> fresh;
    tryImport(QStringLiteral("fresh"), [&]() -> Journal& {
        fresh = std::make_unique<Journal>(location);
        return *fresh;
    });
    say(QStringLiteral("kept after: %1").arg(kept->Count()));
    // Alone on the full disk: the journal's write-ahead files cannot be made.
    kept.reset();
    fresh.reset();
    tryImport(QStringLiteral("alone"), [&]() -> Journal& {
        fresh = std::make_unique<Journal>(location);
        return *fresh;
    });
    fresh.reset();
    QFile::remove(folder + QStringLiteral("/filler"));
    try {
        const Journal after(location);
        say(QStringLiteral("after: %1 %2").arg(after.Count()).arg(IntegrityOf(path)));
    } catch (const JournalError& error) {
        say(QStringLiteral("after: ") + error.Message());
    }
    try {
        const ImportCount count = Journal(location).Import(SampleArchive(1000, 20000), {});
        say(QStringLiteral("freed: %1 %2 %3").arg(count.Added).arg(Journal(location).Count()).arg(IntegrityOf(path)));
    } catch (const JournalError& error) {
        say(QStringLiteral("freed: ") + error.Message());
    }
}

// A full disk: the import fails naming the journal and the cause, the
// journal keeps what it had and opens cleanly, and once space is freed the
// same import completes.
TEST(SqliteJournal, FullDiskFailsTheImportAndKeepsTheJournal)
{
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(folder));
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        const auto say = [&](const QString& line) {
            const QByteArray bytes = (QString(line).replace(QLatin1Char('\n'), QLatin1Char('|')) + QLatin1Char('\n')).toUtf8();
            (void)!::write(report[1], bytes.constData(), static_cast<size_t>(bytes.size()));
        };
        if (!SmallDiskAt(QFile::encodeName(folder), "2m"))
            say(QStringLiteral("skip"));
        else
            FillTheJournalsDisk(folder, say);
        ::_exit(0);
    }
    ::close(report[1]);
    QByteArray findings;
    char buffer[4096];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        findings.append(buffer, got);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << findings.toStdString();
    const QStringList lines = QString::fromUtf8(findings).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines == QStringList{QStringLiteral("skip")})
        GTEST_SKIP() << "no private mount namespace here";
    ASSERT_EQ(lines.size(), 6) << findings.toStdString();
    const QString journal = folder + QStringLiteral("/journal.sqlite");
    for (int i : {0, 1, 3}) {
        EXPECT_TRUE(lines[i].contains(QStringLiteral(" the journal ") + journal + QStringLiteral(": no space left on the disk (")))
            << lines[i].toStdString();
    }
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Nothing of this addition was written"))) << lines[0].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("kept after: 50"));
    EXPECT_EQ(lines[4], QStringLiteral("after: 50 ok")) << "the same measurements, a whole database";
    EXPECT_EQ(lines[5], QStringLiteral("freed: 20000 20050 ok"));
}

} // namespace
