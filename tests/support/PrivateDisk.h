#pragma once
// Tests of what a save does when a disk fills: the work runs in a child
// process that has a mount namespace of its own (a user namespace too where
// the test is no root), so it can mount small tmpfs disks and fill them
// without touching the machine. Its findings come back as lines over a pipe.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace privatedisk {

// In the child: a mount namespace of its own, its mounts kept from the
// machine's; false where the system allows none.
inline bool EnterPrivateMounts()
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
    return ownNamespace && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// In the child, after EnterPrivateMounts: the folder becomes a tmpfs of the
// size given ("2m", "64k").
inline bool SmallDiskAt(const QByteArray& folder, const QByteArray& size)
{
    return ::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=" + size) == 0;
}

// A file that takes the disk's every free block.
inline void FillUp(const QString& path)
{
    QFile filler(path);
    filler.open(QIODevice::WriteOnly);
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {}
}

using Say = std::function<void(const QString&)>;

struct ChildFindings {
    bool EndedWell = false; // the child exited with 0
    QStringList Lines;      // one per say, line breaks within shown as '|'
    QByteArray Raw;         // all of it, for a failure's message
    bool Skipped() const { return Lines == QStringList{QStringLiteral("skip")}; }
};

// Runs work in a forked child, which ends with _exit(0) after it; what it
// says comes back. A child that finds no private mounts says "skip".
inline ChildFindings RunInChild(const std::function<void(const Say&)>& work)
{
    ChildFindings findings;
    int report[2];
    if (::pipe(report) != 0)
        return findings;
    const pid_t child = ::fork();
    if (child < 0)
        return findings;
    if (child == 0) {
        ::close(report[0]);
        const Say say = [&](const QString& line) {
            const QByteArray bytes =
                (QString(line).replace(QLatin1Char('\n'), QLatin1Char('|')) + QLatin1Char('\n')).toUtf8();
            (void)!::write(report[1], bytes.constData(), static_cast<size_t>(bytes.size()));
        };
        work(say);
        ::_exit(0);
    }
    ::close(report[1]);
    char buffer[4096];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        findings.Raw.append(buffer, got);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    findings.EndedWell = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    findings.Lines = QString::fromUtf8(findings.Raw).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return findings;
}

} // namespace privatedisk
