#pragma once
// tlm-cli's commands over the program's own link/, tables/ and output/ code.
// Needs a QCoreApplication (the exchange worker's events); prints results on
// standard output and messages on standard error.

#include "cli/CliArguments.h"
#include "cli/CliExitCodes.h"
#include "platform/GridData.h"
#include "tables/MeasurementReading.h"

#include <QByteArray>
#include <QStringList>

// The whole program after the application object exists: parses the
// arguments (without the program's name), sets the interface language, runs
// the command and returns the exit status.
int RunCli(const QStringList& arguments);

// The table written where fileName's extension says: project file, workbook
// (as "Save to Excel" writes it, sheets titled in the current language) or
// CSV (its measured cells in the given form). A message on standard error and
// ceBadFile when it cannot be written.
int WriteTableFile(const GridData& table, const QString& fileName, MeasuredTextForm form = MeasuredTextForm::Desktop);

// The table as tab-separated lines (LF), header included.
QByteArray TabSeparatedText(const GridData& table);
