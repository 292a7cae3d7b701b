#pragma once
// The spreadsheet export as the main window runs it: the save dialog
// SaveDialog1, which keeps its proposed file name for the program's life, and
// the two handlers behind "Save to Excel" and the dialog's file-type choice.

#include "SpreadsheetExport.h"

#include <QFileDialog>

// Qt's own file dialog rather than the desktop's, so that picking a file type
// is seen while the dialog is open.
class TExportSaveDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TExportSaveDialog(QWidget* parent = nullptr);

    // Proposed when the dialog opens; after a confirmed Execute, the chosen path.
    QString FileName;

    // Shows the dialog modally; true when the user confirmed a name.
    bool Execute();
    // The file type in force, 1-based as the filter lists them.
    int FilterIndex() const;
    // What the user has entered so far: the folder plus the typed name.
    QString EnteredPath() const;

signals:
    // Each time the user picks another file type; typeIndex is 1-based.
    void TypeChange(int typeIndex);
};

// Error boxes through MessageBox and the process-wide server factory.
ExportServices DefaultExportServices();

// ExportGridToExcel with the default services.
bool ExportGridToExcel(const GridData& grid, const QString& title, const QString& path);

// "Save to Excel": the dialog, then the empty-archive check, then the export.
// After a successful export the dialog proposes no name any more.
void SaveArchiveToExcel(TExportSaveDialog& SaveDialog1, const GridData& grid);

// The file-type change: the entered path gains the type's extension unless it
// already holds it. Only the stored name changes, not the open dialog's field.
void ExportDialogTypeChanged(TExportSaveDialog& SaveDialog1, int typeIndex);
