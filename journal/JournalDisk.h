#pragma once
// What a failed write of an SQLite journal most likely met. SQLite says
// "database or disk is full" only where a write itself fails; on a full disk
// opening the journal fails first (its shared-memory and write-ahead files
// cannot be made) with a bare "disk I/O error". The folder's free space tells
// the user the cause.

#include "journal/JournalLocation.h"

#include <QString>

// The database's cause, led by "на диске нет места" / "no space left on the
// disk" when the SQLite journal's disk has (almost) none left; as it is
// otherwise and for a server.
QString CauseOnDisk(const JournalLocation& location, const QString& cause);
