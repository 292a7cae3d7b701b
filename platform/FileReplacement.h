#pragma once
// Saving a file the way a user expects of it, for every file the program
// writes: the new contents are made complete first (in memory), then replace
// the target, so a failed save leaves the old file as it was. A target that
// is a symbolic link is followed and the file it points to is replaced, the
// link stays; a target that is no regular file (a folder, a pipe, a device)
// is refused, and so is a read-only file unless the user agreed. The saved
// file keeps the old one's permissions and, where the process may, its owner
// and group; a new one gets what the user's umask gives. Normally an unnamed
// file beside the target is filled and put in its place under a name no
// longer than the target's; a file with other hard links, or one in a folder
// the user may not write, is written in place instead, its old contents put
// back should that fail.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

class PlatformServices;

// Writes the contents into the file at temporaryPath, which exists and is
// empty. Returns 0, or the system's error number (errno) of what failed, or
// one of the codes below. May throw; nothing is touched then and the
// exception goes on.
using ContentWriter = std::function<int(const QString& temporaryPath)>;

// Codes beside the system's error numbers, which SystemErrorText explains.
inline constexpr int kNotARegularFile = -1001; // a folder, a pipe, a device
inline constexpr int kReadOnlyFile = -1002;    // replaced only after the user agreed
inline constexpr int kDamagedContents = -1003; // the written file failed its check

// A save's leave to replace the read-only file at one target: the user agreed
// (ReplacementConsent) or asked for it (tlm-cli --force). A save of another
// file takes nothing from it; made empty, it allows nothing.
class ReadOnlyReplacementAllowed {
public:
    ReadOnlyReplacementAllowed() = default;
    explicit ReadOnlyReplacementAllowed(QString target) : target_(std::move(target)) {}
    const QString& Target() const { return target_; }

private:
    QString target_;
};

// 0 when the target now holds what write wrote, else the system's error
// number of the step that failed or a code above; the target is then
// untouched. A read-only file is replaced only where allowed names it.
int ReplaceFile(const QString& target, const ContentWriter& write, const ReadOnlyReplacementAllowed& allowed = {});

// A ContentWriter step: the bytes into the file, flushed to the disk.
int WriteWholeFile(const QString& path, const QByteArray& bytes);

// Whether the file a save to target would replace is there and read-only
// (no write permission for this user, or none at all): the user is asked, or
// a script must say so, before it is replaced.
bool IsReadOnlyTarget(const QString& target);

// Before a save the user started: when target is a read-only file, the user
// is asked (through services) whether to replace it; a no means the save must
// not start, a yes is the leave Allowed() hands to the save.
class ReplacementConsent {
public:
    ReplacementConsent(PlatformServices& services, const QString& target);
    bool Refused() const { return refused_; }
    const ReadOnlyReplacementAllowed& Allowed() const { return allowed_; }

private:
    ReadOnlyReplacementAllowed allowed_;
    bool refused_ = false;
};

// The system's text for an error number, in Russian or in English whatever
// the desktop's language ("No space left on device" / "На устройстве не
// осталось свободного места"), and ours for the codes above.
QString SystemErrorText(int error, bool russian);

// A file name's bytes as the system keeps them, and back. Bytes that are no
// UTF-8 (a name made on another system) travel inside the text as the
// characters U+DC80..U+DCFF, one per byte, so every name comes back to the
// same bytes; Qt's own conversion would turn them into U+FFFD.
QByteArray FileNameBytes(const QString& name);
QString FileNameText(const QByteArray& bytes);

// A name Qt's own parts gave (its file dialog, a dropped file's URL read by
// Qt) for a file that is there. Qt decodes every byte of a name that is no
// UTF-8 as U+FFFD, so another file would be opened or written under that
// text; each part that holds one is looked up among its folder's entries
// and taken as that entry's own bytes (in the form of FileNameText). A name
// without U+FFFD comes back as it is. Nothing when such a part matches no
// entry, or more than one (names that differ only in such bytes).
std::optional<QString> ExistingFileNameOf(const QString& qtName);

// The local file a "file:" URL names (a dropped file), its name's bytes
// taken from the URL's own percent-encoding (in the form of FileNameText),
// where QUrl::toLocalFile would make U+FFFD of bytes that are no UTF-8.
QString LocalFileNameOf(const QUrl& url);
