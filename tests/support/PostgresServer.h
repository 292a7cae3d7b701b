#pragma once
// A real PostgreSQL server for the journal's tests and benchmarks: Debian's
// initdb into a temporary folder, pg_ctl on a Unix socket in that folder (no
// TCP), stopped and removed at the end. Run as the postgres user when the
// tests run as root, since the server refuses root. Connections log in with a
// password that libpq takes from a pgpass file (PGPASSFILE), as a lab's
// ~/.pgpass would give it.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

class PostgresServer {
public:
    static constexpr const char* kBin = "/usr/lib/postgresql/15/bin/";
    static constexpr const char* kUser = "tlm";
    static constexpr const char* kPassword = "s3cret'pass";
    // A role a test may create with fewer rights, with the same password.
    static constexpr const char* kReader = "reader";

    // fast: no fsync, for tests that start and drop many databases.
    explicit PostgresServer(bool fast = true) : fast_(fast)
    {
        folder_.setAutoRemove(true);
        if (!folder_.isValid())
            throw std::runtime_error("no temporary folder for PostgreSQL");
        Own(folder_.path());
        QFile password(folder_.filePath(QStringLiteral("password")));
        password.open(QIODevice::WriteOnly);
        password.write(kPassword);
        password.close();
        Own(password.fileName());
        // The client's side: libpq reads the password from here, never from us.
        QFile pass(folder_.filePath(QStringLiteral("pgpass")));
        pass.open(QIODevice::WriteOnly);
        pass.write(QByteArray("*:*:*:") + kUser + ":" + kPassword + "\n");
        pass.write(QByteArray("*:*:*:") + kReader + ":" + kPassword + "\n");
        pass.close();
        pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", pass.fileName().toUtf8());
        Run({Bin("initdb"), QStringLiteral("-D"), DataDir(), QStringLiteral("-U"), QLatin1String(kUser),
             QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--pwfile=") + password.fileName(),
             QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
             QStringLiteral("--no-sync")});
        Start();
    }

    ~PostgresServer()
    {
        try {
            Stop();
        } catch (...) {}
    }

    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    QString SocketDir() const { return folder_.path(); }
    QString Uri(const QString& database) const
    {
        return QStringLiteral("postgresql:///%1?host=%2&user=%3").arg(database, SocketDir(), QLatin1String(kUser));
    }

    // A journal's place as another login role (AddLogin).
    QString UriAs(const QString& database, const QString& role) const
    {
        return QStringLiteral("postgresql:///%1?host=%2&user=%3").arg(database, SocketDir(), role);
    }

    // A login role of a person, where missing, with the server's password,
    // which libpq finds in the pgpass file as a lab's ~/.pgpass would give it.
    void AddLogin(const QString& role)
    {
        // The password as an SQL literal: its quote doubled.
        const QString password = QString::fromLatin1(kPassword).replace(QLatin1String("'"), QLatin1String("''"));
        Admin(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                             "CREATE ROLE %1 LOGIN PASSWORD '%2'; END IF; END $$")
                  .arg(role, password));
        QFile pass(folder_.filePath(QStringLiteral("pgpass")));
        if (!pass.open(QIODevice::Append))
            throw std::runtime_error("cannot add to the pgpass file");
        pass.write("*:*:*:" + role.toUtf8() + ":" + kPassword + "\n");
    }

    // A fresh, empty database for one test.
    QString NewDatabase()
    {
        const QString name = QStringLiteral("journal_%1").arg(++databases_);
        Admin(QStringLiteral("CREATE DATABASE %1").arg(name));
        return name;
    }

    void Admin(const QString& sql, const QString& database = QStringLiteral("postgres"))
    {
        const QString connection = QStringLiteral("postgres-admin");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            db.setDatabaseName(database);
            db.setUserName(QLatin1String(kUser));
            db.setConnectOptions(QStringLiteral("host=") + SocketDir());
            if (!db.open())
                throw std::runtime_error(db.lastError().text().toStdString());
            QSqlQuery query(db);
            if (!query.exec(sql))
                throw std::runtime_error(query.lastError().text().toStdString());
        }
        QSqlDatabase::removeDatabase(connection);
    }

    // Started again after Stop; a server running already is left so.
    void Start()
    {
        if (running_)
            return;
        QString options = QStringLiteral("-k %1 -c listen_addresses=''").arg(SocketDir());
        if (fast_)
            options += QStringLiteral(" -c fsync=off -c full_page_writes=off");
        Run({Bin("pg_ctl"), QStringLiteral("-D"), DataDir(), QStringLiteral("-l"),
             folder_.filePath(QStringLiteral("log")), QStringLiteral("-o"), options, QStringLiteral("-w"),
             QStringLiteral("start")});
        running_ = true;
    }

    void Stop()
    {
        if (!running_)
            return;
        running_ = false;
        Run({Bin("pg_ctl"), QStringLiteral("-D"), DataDir(), QStringLiteral("-m"), QStringLiteral("fast"),
             QStringLiteral("-w"), QStringLiteral("stop")});
    }

private:
    static QString Bin(const char* name) { return QLatin1String(kBin) + QLatin1String(name); }
    QString DataDir() const { return folder_.filePath(QStringLiteral("data")); }

    // The server's files belong to postgres when we are root.
    static void Own(const QString& path)
    {
        if (geteuid() != 0)
            return;
        const passwd* postgres = getpwnam("postgres");
        if (!postgres)
            throw std::runtime_error("no postgres user to run the server as");
        if (chown(QFile::encodeName(path).constData(), postgres->pw_uid, postgres->pw_gid) != 0)
            throw std::runtime_error("cannot hand the folder to postgres");
    }

    static void Run(QStringList command)
    {
        if (geteuid() == 0)
            command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--")} +
                      command;
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(QDir::tempPath());
        process.start(command.takeFirst(), command);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            throw std::runtime_error(("PostgreSQL command failed: " + command.join(QLatin1Char(' ')) + "\n" +
                                      QString::fromLocal8Bit(process.readAll()))
                                         .toStdString());
    }

    QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/tlm-pg-XXXXXX")};
    bool fast_;
    bool running_ = false;
    int databases_ = 0;
};
