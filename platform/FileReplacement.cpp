/*
 * Replaces a file's contents so that a failed save leaves the old file as it was. ReplaceFile
 * follows symbolic links to the final file, refuses anything but a regular file, and refuses a
 * read-only one unless consent names it. Only then does it run the caller's writer into a memory
 * file. The result goes into a sibling file that is renamed over the target, or, for a hard-linked
 * file or a folder the user may not write, is written in place with the old bytes kept for
 * rollback. ReplacementConsent asks the user beforehand, and the name helpers carry bytes that are
 * no UTF-8 through QString as U+DC80..U+DCFF.
 */
#include "platform/FileReplacement.h"

#include "platform/PlatformServices.h"
#include "texts/Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <locale.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray FolderOf(const QByteArray& path)
{
    // Callers pass absolute paths: "/a/b" gives "/a", and "/a" gives "/" because its only slash is
    // at position 0.
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray& path)
{
    // With no slash, lastIndexOf gives -1, so the whole path comes back.
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray AbsolutePath(const QString& target)
{
    // The path is made absolute against the working directory, so FolderOf and link resolution
    // always see a leading slash. If getcwd fails, the relative bytes are returned unchanged.
    const QByteArray path = FileNameBytes(target);
    if (path.startsWith('/'))
        return path;
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof folder))
        return path;
    return QByteArray(folder) + '/' + path;
}

// Closes the descriptor and passes the error through, so a failure path can return in one
// statement. ReplaceInPlace also ends through it with 0 on success.
int Fail(int fd, int error)
{
    ::close(fd);
    return error;
}

// The file a save replaces: the target itself or, through any chain of
// symbolic links, the file the last one names (which need not exist yet).
struct Target {
    // The absolute path of the final, non-link file.
    QByteArray path;
    // False when the last link, or the target itself, names nothing yet, so the save creates a new
    // file.
    bool exists = false;
    // The lstat result, filled only when the file exists.
    struct stat info {};
};

// Follows links one hop at a time with lstat and readlink, so each relative link is taken against
// its own link's folder: "/d/a" pointing to "b" becomes "/d/b".
int Resolve(const QString& target, Target& resolved)
{
    QByteArray path = AbsolutePath(target);
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0) {
            // Only a missing name counts as a new file; any other lstat error ends the save.
            if (errno != ENOENT)
                return errno;
            resolved = {path, false, {}};
            return 0;
        }
        if (!S_ISLNK(info.st_mode)) {
            if (!S_ISREG(info.st_mode))
                return kNotARegularFile;
            resolved = {path, true, info};
            return 0;
        }
        // Forty links have been followed by now, so the next one stops the walk with ELOOP.
        if (hops == 40)
            return ELOOP;
        char next[PATH_MAX];
        const ssize_t length = ::readlink(path.constData(), next, sizeof next);
        if (length < 0)
            return errno;
        // readlink writes no terminating zero, so the link text is built from the returned length.
        const QByteArray link(next, length);
        path = link.startsWith('/') ? link : FolderOf(path) + '/' + link;
    }
}

bool IsReadOnly(const Target& target)
{
    // A file that does not exist yet is never read-only.
    if (!target.exists)
        return false;
    // Root may write any file: the missing write bits still say read-only.
    if ((target.info.st_mode & 0222) == 0)
        return true;
    // Only EACCES counts; any other access failure is left for the write itself to report.
    return ::access(target.path.constData(), W_OK) != 0 && errno == EACCES;
}

bool AllowedFor(const ReadOnlyReplacementAllowed& allowed, const Target& target)
{
    Target agreed;
    // Consent names the path as the user gave it, so that path is resolved the same way and the
    // final paths are compared. This lets consent given for a link cover the file it points to,
    // while an empty consent allows nothing.
    return !allowed.Target().isEmpty() && Resolve(allowed.Target(), agreed) == 0 && agreed.path == target.path;
}

int WriteAll(int fd, const QByteArray& bytes, off_t offset)
{
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    // Short writes continue at the advanced offset, and EINTR retries. A write of zero bytes
    // becomes EIO so the loop cannot spin. Example: 10 bytes written as 6 then 4 use offsets 0 and
    // 6.
    while (left > 0) {
        const ssize_t written = ::pwrite(fd, at, static_cast<size_t>(left), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        at += written;
        offset += written;
        left -= written;
    }
    return 0;
}

int ReadAll(int fd, QByteArray& bytes)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno;
    // The buffer is sized from fstat and filled by offset from 0, whatever the descriptor's
    // position. A file that ends early gives EIO rather than a short buffer.
    bytes.resize(info.st_size);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : EIO;
        done += got;
    }
    return 0;
}

// The new contents, made complete in memory before anything on the disk is
// touched: the writer gets the memory file's name.
int WriteContents(const ContentWriter& write, QByteArray& contents)
{
    // The memory file lives only in memory, so nothing on the disk changes while the writer runs.
    const int fd = ::memfd_create("tlm-save", MFD_CLOEXEC);
    if (fd < 0)
        return errno;
    // Opening this path opens the same memory file, which gives the writer an ordinary file name.
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    int error = 0;
    // On a throw, the descriptor is closed before the exception goes on; the disk has not been
    // touched.
    try {
        error = write(path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // The contents are read back only when the writer reported success.
    if (error == 0)
        error = ReadAll(fd, contents);
    ::close(fd);
    return error;
}

// A name in folder no longer than the target's, free at the moment asked:
// a dot and letters, or one letter for a one-letter target.
QByteArray TemporaryName(const QByteArray& folder, qsizetype targetLength)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // "notes.txt" (9 characters) gives "." and 8 random letters. A one-character name gives a
    // single letter without the dot. Long names are capped at 12 characters.
    const qsizetype length = std::min<qsizetype>(targetLength, 12);
    QByteArray name = length > 1 ? QByteArray(".") : QByteArray();
    while (name.size() < length)
        name += letters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof letters - 1))];
    return folder + '/' + name;
}

void KeepOwnerAndMode(int fd, const Target& target)
{
    // A new file is left as the open made it: 0666 less the umask.
    if (!target.exists)
        return;
    // Where the process may: root keeps a user's file the user's; a user
    // keeps at least the group when a member of it.
    if (::fchown(fd, target.info.st_uid, target.info.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), target.info.st_gid);
    ::fchmod(fd, target.info.st_mode & 07777);
}

// The contents into a new file beside the target, then into its place: an
// unnamed file linked under a short name, or, where the file system has no
// unnamed files, a short-named one from the start.
int ReplaceBeside(const Target& target, const QByteArray& contents)
{
    const QByteArray folder = FolderOf(target.path);
    const qsizetype nameLength = NameOf(target.path).size();
    QByteArray temporary;
    // O_TMPFILE creates a file with no name in the target's folder, so a crash before linking
    // leaves nothing behind.
    int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    const bool unnamed = fd >= 0;
    if (!unnamed) {
        // These errors mean the kernel or file system cannot make unnamed files. Any other error,
        // such as EACCES, ends the save.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
        // O_EXCL never opens an existing file, so EEXIST only draws another name, up to 100 times.
        for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            temporary = TemporaryName(folder, nameLength);
            fd = ::open(temporary.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                return errno;
        }
        if (fd < 0)
            return EEXIST;
    }
    // Deletes only a name this call created or linked; an unnamed file disappears when closed.
    auto removeTemporary = [&] {
        if (!temporary.isEmpty())
            ::unlink(temporary.constData());
    };
    KeepOwnerAndMode(fd, target);
    int error = WriteAll(fd, contents, 0);
    // A full disk may show only when the data reach it.
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (error != 0) {
        removeTemporary();
        return Fail(fd, error);
    }
    if (unnamed) {
        // linkat with AT_SYMLINK_FOLLOW on the descriptor's /proc path gives the unnamed file a
        // name. EEXIST retries with a fresh name.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        int linked = -1;
        for (int attempt = 0; linked != 0 && attempt < 100; ++attempt) {
            temporary = TemporaryName(folder, nameLength);
            linked = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temporary.constData(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno != EEXIST)
                return Fail(fd, errno);
        }
        if (linked != 0)
            return Fail(fd, EEXIST);
    }
    ::close(fd);
    // The temporary sits in the target's folder, so rename stays on one file system and replaces
    // the final file, not the link that led to it. A reader sees either the old file or the new
    // one.
    if (std::rename(temporary.constData(), target.path.constData()) != 0) {
        const int renameError = errno;
        removeTemporary();
        return renameError;
    }
    return 0;
}

// The contents over the file itself, which keeps its other names, owner and
// mode: the space is claimed first, and the old contents go back should the
// write fail half way.
int ReplaceInPlace(const Target& target, const QByteArray& contents)
{
    // The path is already resolved. If it has become a link since, O_NOFOLLOW makes the open fail.
    const int fd = ::open(target.path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    QByteArray old;
    if (const int error = ReadAll(fd, old))
        return Fail(fd, error);
    // Reserving blocks without changing the size makes ENOSPC show before any byte of the old
    // contents is overwritten. File systems without fallocate skip this step.
    if (contents.size() > old.size()) {
        const int claimed = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, contents.size());
        if (claimed != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
            return Fail(fd, errno);
    }
    int error = WriteAll(fd, contents, 0);
    // When the new contents are shorter, the old tail is cut: old 100 bytes and new 60 leave bytes
    // 60..99 removed.
    if (error == 0 && ::ftruncate(fd, contents.size()) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    // The rollback is best effort and its results are ignored; the first failure is what gets
    // returned.
    if (error != 0) {
        (void)WriteAll(fd, old, 0);
        (void)::ftruncate(fd, old.size());
        (void)::fsync(fd);
    }
    return Fail(fd, error);
}

bool NeedsWritingInPlace(const Target& target)
{
    // Rename would give the target a new file, separating it from its other hard links, and needs
    // write permission on the folder. A file that does not exist yet always goes beside.
    return target.exists && (target.info.st_nlink > 1 || ::access(FolderOf(target.path).constData(), W_OK) != 0);
}

} // namespace

int ReplaceFile(const QString& target, const ContentWriter& write, const ReadOnlyReplacementAllowed& allowed)
{
    Target resolved;
    // The checks run before the writer, so a refused target never costs a write.
    if (const int error = Resolve(target, resolved))
        return error;
    if (IsReadOnly(resolved) && !AllowedFor(allowed, resolved))
        return kReadOnlyFile;
    QByteArray contents;
    if (const int error = WriteContents(write, contents))
        return error;
    return NeedsWritingInPlace(resolved) ? ReplaceInPlace(resolved, contents) : ReplaceBeside(resolved, contents);
}

int WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    // The file is opened without O_CREAT, because the writer's temporary file already exists, and
    // it is truncated.
    const int fd = ::open(FileNameBytes(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = WriteAll(fd, bytes, 0);
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    // A deferred write error may surface only at close, so it is reported when nothing earlier
    // failed.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

bool IsReadOnlyTarget(const QString& target)
{
    Target resolved;
    // Any resolution error, including a non-regular file, gives false; a missing file resolves as
    // not read-only.
    return Resolve(target, resolved) == 0 && IsReadOnly(resolved);
}

ReplacementConsent::ReplacementConsent(PlatformServices& services, const QString& target)
{
    // An empty or writable target leaves the consent empty and not refused.
    if (target.isEmpty() || !IsReadOnlyTarget(target))
        return;
    static const TextPair question = {QStringLiteral("Файл \"%1\" только для чтения. Заменить его?"),
                                      QStringLiteral("The file \"%1\" is read-only. Replace it?")};
    static const TextPair caption = {QStringLiteral("Внимание"), QStringLiteral("Warning")};
    if (services.AskYesNo(Tr(question).arg(QDir::toNativeSeparators(target)), Tr(caption)))
        allowed_ = ReadOnlyReplacementAllowed(target);
    else
        refused_ = true;
}

QString SystemErrorText(int error, bool russian)
{
    switch (error) {
    case kNotARegularFile:
        return russian ? QStringLiteral("это не обычный файл (папка, канал или устройство)")
                       : QStringLiteral("not a regular file (a folder, a pipe or a device)");
    case kReadOnlyFile:
        return russian ? QStringLiteral("файл только для чтения") : QStringLiteral("the file is read-only");
    case kDamagedContents:
        return russian ? QStringLiteral("записанный файл не прошёл проверку")
                       : QStringLiteral("the written file failed its check");
    default:
        break;
    }
    // The C library's messages in the language asked for, not the desktop's:
    // the interface can be switched to English on a Russian desktop.
    static const locale_t russianMessages = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "ru_RU.UTF-8", locale_t{});
    static const locale_t englishMessages = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    const locale_t wanted = russian ? russianMessages : englishMessages;
    if (wanted)
        return QString::fromUtf8(strerror_l(error, wanted));
    return QString::fromLocal8Bit(std::strerror(error));
}

namespace {

// The length of the well-formed UTF-8 sequence at bytes[i], or 0.
int Utf8SequenceAt(const QByteArray& bytes, qsizetype i)
{
    // Positions past the end read as 0, which is no continuation byte, so a sequence cut off at
    // the end gives 0.
    const auto byte = [&](qsizetype k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u; };
    const unsigned lead = byte(i);
    const auto continuation = [&](qsizetype k) { return (byte(k) & 0xC0) == 0x80; };
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out because they could only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(i + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned second = byte(i + 1);
        // E0 followed by a byte below A0 is overlong, and ED followed by A0 or above would encode
        // a surrogate.
        const bool overlong = lead == 0xE0 && second < 0xA0;
        const bool surrogate = lead == 0xED && second >= 0xA0;
        return continuation(i + 1) && continuation(i + 2) && !overlong && !surrogate ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned second = byte(i + 1);
        // F0 followed by a byte below 90 is overlong, and F4 followed by 90 or above lies beyond
        // U+10FFFF. Lead bytes 80..BF and F5..FF fall through to 0.
        const bool overlong = lead == 0xF0 && second < 0x90;
        const bool beyond = lead == 0xF4 && second >= 0x90;
        return continuation(i + 1) && continuation(i + 2) && continuation(i + 3) && !overlong && !beyond ? 4 : 0;
    }
    return 0;
}

// A byte b is carried as U+DC00 + b. Only bytes from 0x80 up can be invalid, so 0xE9 becomes
// U+DCE9.
constexpr char16_t kEscapedByteBase = 0xDC00;

bool IsEscapedByte(const QString& name, qsizetype i)
{
    const char16_t u = name.at(i).unicode();
    // A low surrogate right after a high one is half of a real pair, not an escaped byte.
    return u >= 0xDC80 && u <= 0xDCFF && (i == 0 || !name.at(i - 1).isHighSurrogate());
}

} // namespace

// Runs of ordinary text go out as UTF-8, and each escaped character becomes its single byte: "a",
// U+DCE9, "b" gives 'a', 0xE9, 'b'.
QByteArray FileNameBytes(const QString& name)
{
    QByteArray bytes;
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!IsEscapedByte(name, i))
            continue;
        bytes += QStringView(name).mid(start, i - start).toUtf8();
        bytes += static_cast<char>(name.at(i).unicode() - kEscapedByteBase);
        start = i + 1;
    }
    bytes += QStringView(name).mid(start).toUtf8();
    return bytes;
}

// Valid sequences are skipped and converted in runs. Each byte that starts no valid sequence
// becomes one escaped character, and the next byte is examined afresh: "caf" then 0xE9 gives "caf"
// + U+DCE9.
QString FileNameText(const QByteArray& bytes)
{
    QString text;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int length = Utf8SequenceAt(bytes, i);
        if (length > 0) {
            i += length;
            continue;
        }
        text += QString::fromUtf8(bytes.constData() + start, i - start);
        text += QChar(static_cast<char16_t>(kEscapedByteBase + static_cast<unsigned char>(bytes[i])));
        start = ++i;
    }
    text += QString::fromUtf8(bytes.constData() + start, bytes.size() - start);
    return text;
}

namespace {

// The entry of folder whose name Qt shows as shown; nothing when none or
// more than one is.
std::optional<QByteArray> EntryShownAs(const QByteArray& folder, const QString& shown)
{
    // Paths are built as "/" + part, so an empty folder means the root.
    DIR* listing = ::opendir(folder.isEmpty() ? "/" : folder.constData());
    if (!listing)
        return std::nullopt;
    std::optional<QByteArray> found;
    int matches = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (QFile::decodeName(name) == shown) {
            found = name;
            ++matches;
        }
    }
    ::closedir(listing);
    // No match or several matches both give nothing, so no file is picked by guess.
    if (matches != 1)
        return std::nullopt;
    return found;
}

} // namespace

std::optional<QString> ExistingFileNameOf(const QString& qtName)
{
    if (!qtName.contains(QChar::ReplacementCharacter))
        return qtName;
    // Parts without U+FFFD are converted straight back to bytes. Each other part is matched
    // against the entries of the folder built so far, one level at a time.
    const QString absolute = QDir::cleanPath(QFileInfo(qtName).absoluteFilePath());
    QByteArray path;
    for (const QString& part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!part.contains(QChar::ReplacementCharacter)) {
            path += '/' + FileNameBytes(part);
            continue;
        }
        const std::optional<QByteArray> entry = EntryShownAs(path, part);
        if (!entry)
            return std::nullopt;
        path += '/' + *entry;
    }
    // Returned in FileNameText form, so FileNameBytes gives back each entry's own bytes.
    return FileNameText(path);
}

QString LocalFileNameOf(const QUrl& url)
{
    // A URL that is not local, or that names a host, is left to QUrl.
    if (!url.isLocalFile() || !url.host().isEmpty())
        return url.toLocalFile();
    // The fully encoded path keeps its %XX escapes, so decoding them recovers the raw bytes: "%E9"
    // becomes 0xE9, then U+DCE9.
    return FileNameText(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}
