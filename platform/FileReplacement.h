#pragma once
// Saving a file the way a user expects of it, for every file the program
// writes: the new contents go to a temporary file beside the target and
// replace the target only when complete, so a failed save leaves the old file
// as it was. A target that is a symbolic link is followed and the file it
// points to is replaced, the link stays; an existing file keeps its
// permissions, a new one gets those the user's umask gives.

#include <QByteArray>
#include <QString>

#include <functional>

// Writes the contents into the file at temporaryPath, which exists and is
// empty. Returns 0, or the system's error number (errno) of what failed. May
// throw; the temporary file is removed then and the exception goes on.
using ContentWriter = std::function<int(const QString& temporaryPath)>;

// 0 when the target now holds what write wrote, else the system's error
// number of the step that failed; the target is then untouched.
int ReplaceFile(const QString& target, const ContentWriter& write);

// A ContentWriter step: the bytes into the file, flushed to the disk.
int WriteWholeFile(const QString& path, const QByteArray& bytes);

// The system's text for an error number, in Russian or in English whatever
// the desktop's language ("No space left on device" / "На устройстве не
// осталось свободного места").
QString SystemErrorText(int error, bool russian);
