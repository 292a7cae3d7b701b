#pragma once
// An archive table out of tlm-cli: into a file by its extension, or as
// tab-separated text for standard output.

#include "cli/CliOutput.h"
#include "platform/GridData.h"
#include "tables/MeasurementReading.h"

#include <QByteArray>
#include <QString>

// The table written where fileName's extension says: project file, workbook
// (as "Save to Excel" writes it, sheets titled in the current language) or
// CSV (its measured cells in the given form); what went wrong said, ceBadFile.
CliExit WriteTableFile(const GridData& table, const QString& fileName, MeasuredTextForm form, CliOutput& out);

// The table as tab-separated lines (LF), header included.
QByteArray TabSeparatedText(const GridData& table);
