// The SQLite journal on a disk that fills up: in a private mount namespace,
// where the system lets the test make one, the journal's folder is a small
// tmpfs filled to its last block. The findings come back over a pipe.

#include "journal/Journal.h"
#include "tests/journal/JournalSamples.h"
#include "tests/support/PrivateDisk.h"
#include "texts/Language.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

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
    privatedisk::FillUp(folder + QStringLiteral("/filler"));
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
    const privatedisk::ChildFindings findings = privatedisk::RunInChild([&](const privatedisk::Say& say) {
        if (!privatedisk::EnterPrivateMounts() || !privatedisk::SmallDiskAt(QFile::encodeName(folder), "4m"))
            say(QStringLiteral("skip"));
        else
            FillTheJournalsDisk(folder, say);
    });
    ASSERT_TRUE(findings.EndedWell) << findings.Raw.toStdString();
    if (findings.Skipped())
        GTEST_SKIP() << "no private mount namespace here";
    const QStringList& lines = findings.Lines;
    ASSERT_EQ(lines.size(), 6) << findings.Raw.toStdString();
    const QString journal = folder + QStringLiteral("/journal.sqlite");
    for (int i : {0, 1, 3}) {
        EXPECT_TRUE(lines[i].contains(QStringLiteral(" the journal ") + journal +
                                      QStringLiteral(": no space left on the disk (")))
            << lines[i].toStdString();
    }
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Nothing of this addition was written"))) << lines[0].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("kept after: 50"));
    EXPECT_EQ(lines[4], QStringLiteral("after: 50 ok")) << "the same measurements, a whole database";
    EXPECT_EQ(lines[5], QStringLiteral("freed: 20000 20050 ok")) << lines[5].toStdString();
}

} // namespace
