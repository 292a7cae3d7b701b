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
// archive, shown by the table; the chart's save dialogs and boxes are
// services'.
void ShowStatisticsOf(const Archive& archive, const GridData& table, QWidget* parent);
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

// The protocol dialog: PDF, its language chosen by the file type (Russian
// first, English second), the interface's language proposed.
void PrepareProtocolDialog(TFileDialog& dialog);

// The protocol of the sample of this name: the dialog, the replace question,
// the PDF in the language of the chosen type, with the laboratory of the
// settings; what fails says why in a box. True once written.
bool SaveSampleProtocol(TFileDialog& dialog, const Journal& journal, const QString& sampleName);
