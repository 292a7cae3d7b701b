// The journal's settings window tries a PostgreSQL address before it keeps
// it, against a real server the test starts: a journal there (its version and
// this user's rights said), a database with no journal yet, a database that
// is not there, no server at all, and a server that never answers, whose try
// is abandoned.

#include "windows/JournalSettingsWindow.h"
#include "journal/Journal.h"
#include "journal/JournalLocation.h"
#include "tests/support/QuestionScript.h"
#include "tests/windows/WindowPostgres.h"
#include "texts/Language.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

JournalLocation LocationOf(const QString& text)
{
    JournalLocation location;
    QString error;
    EXPECT_TRUE(ParseJournalLocation(text, location, error)) << error.toStdString();
    return location;
}

// A Unix socket that is listened on and never answered: the kernel takes the
// connection, nobody speaks.
class SilentSocket {
public:
    explicit SilentSocket(const QString& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toUtf8();
        qstrncpy(address.sun_path, bytes.constData(), sizeof address.sun_path);
        listening_ = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 4) == 0;
    }
    ~SilentSocket() { close(fd_); }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;
    bool Listening() const { return listening_; }

private:
    int fd_;
    bool listening_ = false;
};

class JournalSettingsTry : public testing::Test {
protected:
    void SetUp() override { JournalSettings::SetLocation(QString()); }
    void TearDown() override { JournalSettings::SetLocation(QString()); }

    // OK pressed on the address: the try it starts, waited for.
    void TryWithOk(const QString& address)
    {
        window.Place1->setText(address);
        QSignalSpy tried(&window, &TJournalSettingsWindow::Tried);
        window.accept();
        ASSERT_TRUE(window.Trying());
        EXPECT_FALSE(window.Ok1->isEnabled()) << "one try at a time";
        ASSERT_TRUE(tried.wait(30000));
        EXPECT_FALSE(window.Trying());
        EXPECT_TRUE(window.Ok1->isEnabled());
    }

    TestServices services;
    TJournalSettingsWindow window{services};
};

TEST_F(JournalSettingsTry, AJournalThereIsSaidWithItsVersionAndRightsBeforeItIsKept)
{
    const QString database = Server().NewDatabase();
    Journal(LocationOf(Server().Uri(database)));
    const QString address = Server().Uri(database);
    TryWithOk(address);
    EXPECT_TRUE(window.Found1->isVisibleTo(&window));
    EXPECT_FALSE(window.Problem1->isVisibleTo(&window));
    const QString said = window.Found1->text();
    EXPECT_TRUE(said.startsWith(QStringLiteral("PostgreSQL 15, "))) << said.toStdString();
    EXPECT_TRUE(said.contains(
        Lang == 0 ? QStringLiteral("журнал версии %1, права: чтение и добавление").arg(kJournalSchemaVersion)
                  : QStringLiteral("journal version %1, rights: read and add").arg(kJournalSchemaVersion)))
        << said.toStdString();
    EXPECT_TRUE(JournalSettings::Location().isEmpty()) << "said first, kept at the next OK";
    window.accept();
    EXPECT_EQ(JournalSettings::Location(), address);
}

TEST_F(JournalSettingsTry, ADatabaseWithoutAJournalAndAReaderWhoMayOnlyRead)
{
    const QString empty = Server().NewDatabase();
    TryWithOk(Server().Uri(empty));
    EXPECT_TRUE(window.Found1->text().contains(Lang == 0 ? QStringLiteral("журнала ещё нет")
                                                         : QStringLiteral("no journal yet")))
        << window.Found1->text().toStdString();

    const QString database = Server().NewDatabase();
    Journal(LocationOf(Server().Uri(database)));
    // The password as an SQL literal: its quote doubled.
    Server().Admin(
        QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
            .arg(QLatin1String(PostgresServer::kReader),
                 QString::fromLatin1(PostgresServer::kPassword).replace(QLatin1String("'"), QLatin1String("''"))));
    Server().Admin(QStringLiteral("GRANT SELECT ON journal_schema, measurements TO %1")
                       .arg(QLatin1String(PostgresServer::kReader)),
                   database);
    TryWithOk(QStringLiteral("postgresql:///%1?host=%2&user=%3")
                  .arg(database, Server().SocketDir(), QLatin1String(PostgresServer::kReader)));
    EXPECT_TRUE(window.Found1->text().contains(Lang == 0 ? QStringLiteral("права: только чтение")
                                                         : QStringLiteral("rights: read only")))
        << window.Found1->text().toStdString() << " / " << window.Problem1->text().toStdString();
}

TEST_F(JournalSettingsTry, NoDatabaseAndNoServerAreRefusedWithTheirCause)
{
    QTemporaryDir nobody;
    const struct {
        QString address;
        QString cause;
    } cases[] = {
        {Server().Uri(QStringLiteral("no_such_journal")), QStringLiteral("no_such_journal")},
        {QStringLiteral("postgresql:///tlm?host=%1").arg(nobody.path()), nobody.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        TryWithOk(c.address);
        EXPECT_TRUE(window.Problem1->isVisibleTo(&window));
        EXPECT_TRUE(window.Problem1->text().contains(c.cause)) << window.Problem1->text().toStdString();
        EXPECT_FALSE(window.Found1->isVisibleTo(&window));
        window.accept();
        EXPECT_TRUE(window.Trying()) << "a refused address is tried again, never kept";
        QSignalSpy tried(&window, &TJournalSettingsWindow::Tried);
        ASSERT_TRUE(tried.wait(30000));
        EXPECT_TRUE(JournalSettings::Location().isEmpty());
    }
}

// A socket that takes the connection and never answers: the try is stopped
// at once, the window works on, and the try's end later changes nothing.
TEST_F(JournalSettingsTry, ATryOfAServerThatNeverAnswersIsAbandoned)
{
    QTemporaryDir folder;
    SilentSocket silent(folder.filePath(QStringLiteral(".s.PGSQL.5432")));
    ASSERT_TRUE(silent.Listening());
    window.Place1->setText(QStringLiteral("postgresql:///tlm?host=%1&connect_timeout=2").arg(folder.path()));
    QSignalSpy tried(&window, &TJournalSettingsWindow::Tried);
    window.Try1->click();
    ASSERT_TRUE(window.Trying());
    EXPECT_EQ(window.Try1->text(), Lang == 0 ? QStringLiteral("Прервать") : QStringLiteral("Stop"));
    QTest::qWait(200);
    window.Try1->click();
    EXPECT_FALSE(window.Trying());
    EXPECT_TRUE(window.Ok1->isEnabled());
    EXPECT_EQ(window.Try1->text(), Lang == 0 ? QStringLiteral("Проверить") : QStringLiteral("Try"));
    // The abandoned try ends by the connection's own timeout, and is left aside.
    QTest::qWait(3000);
    EXPECT_EQ(tried.size(), 0);
    EXPECT_FALSE(window.Problem1->isVisibleTo(&window));
    EXPECT_TRUE(JournalSettings::Location().isEmpty());
}

} // namespace
