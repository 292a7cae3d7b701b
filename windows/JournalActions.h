#pragma once
// What the journal window does with the measurements of a selection: the
// statistics and chart windows beside it, the clipboard, the workbook, CSV
// and project files, the print preview, and a sample's test protocol as PDF.
// Each works on the selection as an archive table and its typed archive
// (journal/JournalArchive.h), so it gives what the main window gives for the
// same rows.

#include "platform/GridData.h"
#include "tables/Archive.h"

class Journal;
class PlatformServices;
class QWidget;
class TFileDialog;

// Windows of their own beside `parent`, going when closed or with it: the
// archive, shown by the table; the chart's save dialogs and boxes, and the
// print's, are services'.
void ShowStatisticsOf(PlatformServices& services, const Archive& archive, const GridData& table, QWidget* parent);
void ShowChartOf(PlatformServices& services, const Archive& archive, const GridData& table, QWidget* parent);

// The table's cells, row tags and shape into `target`, whose listener (a grid
// widget's model) stays its own.
void CopyCells(const GridData& table, GridData& target);

// "Create Project" for these rows: the dialog, the replace question, the
// checked save; a file that cannot be written says why (boxes and questions
// through the dialog's services). True once saved.
bool SaveTableAsProject(TFileDialog& dialog, const GridData& table);

// The project file dialog's types and proposed name.
void PrepareProjectDialog(TFileDialog& dialog);

// "Проверить" / "Verify": the journal checked against its history, the
// summary in a box (what does not match, named); false when something does
// not match or the journal cannot be read (said in the box too).
bool VerifyJournalShown(PlatformServices& services, const Journal& journal);
