/*
 * Turns the text the user gives for the journal's place into a JournalLocation, and keeps the
 * journal's place and the adding switch in Qt's settings. Texts starting with a PostgreSQL scheme
 * go through ParsePostgresUri, which fills Database and User and hands every other libpq keyword
 * to AddHosts and AddOption as a quoted keyword='value' string in Options. Any other text is an
 * SQLite path, made absolute against the current folder. ChosenJournalText picks which text is
 * parsed, and FreeJournalPathBeside offers another file when the chosen one cannot be used.
 */
#include "journal/JournalLocation.h"

#include "journal/JournalTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace {

const QLatin1String kSqlitePrefix("sqlite:");
const QLatin1String kPostgresSchemes[] = {QLatin1String("postgresql://"), QLatin1String("postgres://")};

QString Decoded(const QString& text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// Sets the message and returns false, so a parser can report and stop in one return statement.
bool Fail(QString& error, const TextPair& text, const QString& argument)
{
    error = Tr(text).arg(argument);
    return false;
}

// A libpq keyword's value, quoted as a conninfo string wants it.
QString Quoted(const QString& value)
{
    // Backslashes are doubled before quotes are escaped. In the other order, the backslash added
    // before a quote would itself be doubled. For example, O'Hara becomes 'O\'Hara'.
    QString text = value;
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

void AddOption(JournalLocation& location, const QString& key, const QString& value)
{
    // Pairs are separated by single spaces, so the first one added gets no leading space.
    if (!location.Options.isEmpty())
        location.Options += QLatin1Char(' ');
    location.Options += key + QLatin1Char('=') + Quoted(value);
}

// host[:port] lists, "[::1]:5432" and socket folders written with %2F.
void AddHosts(JournalLocation& location, const QString& hostSpec)
{
    if (hostSpec.isEmpty())
        return;
    QStringList hosts;
    QStringList ports;
    bool anyPort = false;
    for (const QString& one : hostSpec.split(QLatin1Char(','))) {
        QString host = one;
        QString port;
        // A colon after the last ']' separates a port. With "[::1]:5432", close is 4 and colon is
        // 5, so the port is 5432. With "[::1]", the last colon lies inside the brackets, so the
        // whole entry is the host.
        const int close = one.lastIndexOf(QLatin1Char(']'));
        const int colon = one.lastIndexOf(QLatin1Char(':'));
        if (colon > close) {
            host = one.left(colon);
            port = one.mid(colon + 1);
            anyPort = true;
        }
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        hosts << Decoded(host);
        // An empty port is still added for a host that has none. This keeps the two lists the same
        // length, so "db1:5433,db2" gives port='5433,' with each port at its host's position.
        ports << port;
    }
    AddOption(location, QStringLiteral("host"), hosts.join(QLatin1Char(',')));
    // A port keyword is written only when at least one host named a port.
    if (anyPort)
        AddOption(location, QStringLiteral("port"), ports.join(QLatin1Char(',')));
}

// postgresql://[user@][host][:port][/database][?name=value&...]: host and
// port may be lists (libpq tries them in turn) or a socket folder written
// with %2F; every name=value goes to libpq as it is (sslmode, service,
// host=/socket/folder, …).
bool ParsePostgresUri(const QString& text, const QString& rest, JournalLocation& location, QString& error)
{
    // The location is reset first, so nothing from an earlier parse survives into this one.
    location = {};
    location.Kind = JournalKind::Postgres;
    location.Uri = text;
    const int query = rest.indexOf(QLatin1Char('?'));
    const QString main = query < 0 ? rest : rest.left(query);
    const int slash = main.indexOf(QLatin1Char('/'));
    const QString authority = slash < 0 ? main : main.left(slash);
    if (slash >= 0)
        location.Database = Decoded(main.mid(slash + 1));
    const int at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString user = authority.left(at);
        // A colon in the user part is the user:password form, which is refused.
        if (user.contains(QLatin1Char(':')))
            return Fail(error, JournalTexts::PasswordInUri, text);
        location.User = Decoded(user);
    }
    // When there is no '@', at is -1, so mid(0) treats the whole authority as host and port.
    AddHosts(location, authority.mid(at + 1));
    if (query >= 0)
        for (const QString& pair : rest.mid(query + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const QString key = Decoded(pair.section(QLatin1Char('='), 0, 0));
            const QString value = Decoded(pair.section(QLatin1Char('='), 1));
            if (key == QLatin1String("password"))
                return Fail(error, JournalTexts::PasswordInUri, text);
            // dbname and user from the query replace any given in the path or authority, because
            // they are read afterwards.
            if (key == QLatin1String("dbname"))
                location.Database = value;
            else if (key == QLatin1String("user"))
                location.User = value;
            else
                AddOption(location, key, value);
        }
    return true;
}

// A settings object of its own for each use: Qt keeps the file's contents for
// the whole process, so each sees what another wrote, and writes when it goes.
std::unique_ptr<QSettings> Settings()
{
    // The settings are in INI form in the user's scope, under organisation and application "tlm".
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tlm"),
                                       QStringLiteral("tlm"));
}

} // namespace

bool ParseJournalLocation(const QString& text, JournalLocation& location, QString& error)
{
    if (text.trimmed().isEmpty())
        return Fail(error, JournalTexts::NoLocation, text);
    for (const QLatin1String& scheme : kPostgresSchemes)
        if (text.startsWith(scheme, Qt::CaseInsensitive))
            return ParsePostgresUri(text, text.mid(scheme.size()), location, error);
    QString path = text.startsWith(kSqlitePrefix) ? text.mid(kSqlitePrefix.size()) : text;
    if (path.startsWith(QLatin1String("//")) && text.startsWith(kSqlitePrefix))
        path = path.mid(2); // sqlite:///abs/path
    if (path.isEmpty())
        return Fail(error, JournalTexts::NoLocation, text);
    if (path.contains(QLatin1String("://")))
        return Fail(error, JournalTexts::UnknownScheme, text);
    location = {};
    // A relative path is resolved against the current folder at parse time, then cleaned of "."
    // and "..".
    location.Path = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    return true;
}

QString JournalLocation::Describe() const
{
    if (Kind == JournalKind::Sqlite)
        return QDir::toNativeSeparators(Path);
    return Uri;
}

QString DefaultJournalPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/tlm/journal.sqlite");
}

QString FreeJournalPathBeside(const QString& path)
{
    const QFileInfo info(path);
    QString base = info.completeBaseName();
    // A trailing "-N" is stripped first, so "journal-2.sqlite" starts again from base "journal"
    // instead of giving "journal-2-2.sqlite". That file exists, so the loop goes on to
    // "journal-3.sqlite".
    static const QRegularExpression numbered(QStringLiteral("-\\d+$"));
    base.remove(numbered);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = info.dir().filePath(QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix));
        // QFileInfo::exists follows links, so a dangling symbolic link reports false. The
        // isSymLink check keeps such a link from being chosen.
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

QString ChosenJournalText(const QString& commandLine, const QString& settings)
{
    if (!commandLine.isEmpty())
        return commandLine;
    const QString environment = qEnvironmentVariable("TLM_JOURNAL");
    if (!environment.isEmpty())
        return environment;
    if (!settings.isEmpty())
        return settings;
    return DefaultJournalPath();
}

namespace JournalSettings {

QString Location()
{
    return Settings()->value(QStringLiteral("journal/location")).toString();
}

void SetLocation(const QString& text)
{
    // sync writes the change to disk at once, rather than only when the object is destroyed.
    const auto settings = Settings();
    settings->setValue(QStringLiteral("journal/location"), text);
    settings->sync();
}

bool Adding()
{
    // Adding is on unless the setting has been stored as false.
    return Settings()->value(QStringLiteral("journal/adding"), true).toBool();
}

void SetAdding(bool on)
{
    const auto settings = Settings();
    settings->setValue(QStringLiteral("journal/adding"), on);
    settings->sync();
}

} // namespace JournalSettings
