#include "journal/JournalDisk.h"

#include "texts/Language.h"

#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace {

// Less than this free is a full disk for a journal: not one more page of
// its write-ahead file fits.
constexpr unsigned long long kNearlyFullBytes = 64 * 1024;

const TextPair NoSpace = {QStringLiteral("на диске нет места (%1)"), QStringLiteral("no space left on the disk (%1)")};

bool DiskIsFull(const QString& file)
{
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &disk) != 0)
        return false;
    return static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < kNearlyFullBytes;
}

} // namespace

QString CauseOnDisk(const JournalLocation& location, const QString& cause)
{
    if (location.Kind != JournalKind::Sqlite || !DiskIsFull(location.Path))
        return cause;
    return Tr(NoSpace).arg(cause);
}
