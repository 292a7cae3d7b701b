#pragma once
// The spreadsheet export as the main window runs it: "Save to Excel" through
// the save dialog SaveDialog1, and the dialog's file-type choice.

#include "output/spreadsheet/SpreadsheetExport.h"

class TFileDialog;

// Gives SaveDialog1 the export's file types, default extension and the
// overwrite question; the first time, also the xlsx type and the proposed
// name "Arhive.xlsx". A name typed without an extension gets the chosen type's.
void PrepareExportDialog(TFileDialog& SaveDialog1);

// "Save to Excel": the dialog, then the empty-archive check, then the export.
// After a successful export the dialog proposes no name any more. Boxes and
// the question before a read-only file is replaced go through the dialog's
// services; server is the spreadsheet's factory (none: our own workbook
// server).
void SaveArchiveToExcel(TFileDialog& SaveDialog1, const GridData& grid, AutomationServerFactory* server = nullptr);

// The file-type change, while the dialog is open: the name the dialog now
// shows (the entered path with the chosen type's extension in place of its
// own) is stored, and proposed again after a cancel.
void ExportDialogTypeChanged(TFileDialog& SaveDialog1);

// What the user has entered in the open file dialog: its folder plus the typed
// name, nothing while no name is typed; the stored name when no dialog of ours
// is open.
QString EnteredPath(const TFileDialog& dialog);
