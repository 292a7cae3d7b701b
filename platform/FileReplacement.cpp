#include "platform/FileReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// The file a save must replace: the target itself, or, through any chain of
// symbolic links, the file the last one names (which need not exist yet).
QString FileBehindLinks(const QString& target)
{
    QString path = QFileInfo(target).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            return path;
        const QString next = info.symLinkTarget();
        if (next.isEmpty())
            return path;
        path = QFileInfo(next).absoluteFilePath();
    }
    return path;
}

// The permission bits the saved file takes: the old file's, or for a new
// file what a plain create would give under the current umask.
mode_t ModeFor(const QString& path)
{
    struct stat existing {};
    if (::stat(Native(path).constData(), &existing) == 0)
        return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// An empty temporary file beside path, private until it is complete.
int CreateTemporaryBeside(const QString& path, QByteArray& temporary)
{
    const QFileInfo info(path);
    temporary = Native(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

class TemporaryFile {
public:
    explicit TemporaryFile(QByteArray path) : path_(std::move(path)) {}
    ~TemporaryFile()
    {
        if (!kept_)
            ::unlink(path_.constData());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    void Keep() { kept_ = true; }

private:
    QByteArray path_;
    bool kept_ = false;
};

} // namespace

int ReplaceFile(const QString& target, const ContentWriter& write)
{
    const QString file = FileBehindLinks(target);
    const mode_t mode = ModeFor(file);
    QByteArray temporaryPath;
    if (const int error = CreateTemporaryBeside(file, temporaryPath))
        return error;
    TemporaryFile temporary(temporaryPath);
    if (const int error = write(QFile::decodeName(temporaryPath)))
        return error;
    if (::chmod(temporaryPath.constData(), mode) != 0)
        return errno;
    if (std::rename(temporaryPath.constData(), Native(file).constData()) != 0)
        return errno;
    temporary.Keep();
    return 0;
}

int WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(Native(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : EIO;
            ::close(fd);
            return error;
        }
        at += written;
        left -= written;
    }
    // A full disk may show only when the data reach it.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    return ::close(fd) == 0 ? 0 : errno;
}

QString SystemErrorText(int error, bool russian)
{
    // The C library's messages in the language asked for, not the desktop's:
    // the interface can be switched to English on a Russian desktop.
    static const locale_t russianMessages = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "ru_RU.UTF-8", locale_t{});
    static const locale_t englishMessages = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    const locale_t wanted = russian ? russianMessages : englishMessages;
    if (wanted)
        return QString::fromUtf8(strerror_l(error, wanted));
    return QString::fromLocal8Bit(std::strerror(error));
}
