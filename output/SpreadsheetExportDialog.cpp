/*
 * Wraps a Qt save dialog for exporting the grid to a spreadsheet file and connects it to the
 * export functions with default services. Filter positions serve as 1-based type indexes, which
 * ExtensionForFileType maps to extensions. Choosing a filter updates the default suffix and emits
 * TypeChange, and ExportDialogTypeChanged rewrites FileName from the path being typed. FileName
 * carries the name between openings: Execute preselects it and stores the choice.
 */
#include "SpreadsheetExportDialog.h"

#include "MessageBox.h"

#include <QLineEdit>

TExportSaveDialog::TExportSaveDialog(QWidget* parent) : QFileDialog(parent), FileName(kExportDialogInitialName)
{
    // EnteredPath reads the Qt dialog's own file name line edit, which only the non-native dialog
    // provides.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(kExportDialogFilter);
    // mid(1) drops the extension's first character, since setDefaultSuffix takes a suffix without
    // its dot.
    setDefaultSuffix(ExtensionForFileType(1).mid(1));
    connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
        // A filter not in the list gives indexOf -1, so type index 0.
        const int typeIndex = static_cast<int>(nameFilters().indexOf(filter)) + 1;
        // A name typed without an extension gets the chosen type's one.
        setDefaultSuffix(ExtensionForFileType(typeIndex).mid(1));
        emit TypeChange(typeIndex);
    });
}

bool TExportSaveDialog::Execute()
{
    selectFile(FileName);
    if (exec() != QDialog::Accepted || selectedFiles().isEmpty())
        return false;
    FileName = selectedFiles().constFirst();
    return true;
}

int TExportSaveDialog::FilterIndex() const
{
    return static_cast<int>(nameFilters().indexOf(selectedNameFilter())) + 1;
}

QString TExportSaveDialog::EnteredPath() const
{
    const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // Falls back to FileName when the line edit is not found.
    const QString typed = edit ? edit->text() : FileName;
    // Empty text gives the directory with a trailing slash.
    return typed.isEmpty() ? directory().absolutePath() + QLatin1Char('/') : directory().absoluteFilePath(typed);
}

ExportServices DefaultExportServices()
{
    return {&SpreadsheetServerFactory(),
            [](const QString& text, const QString& caption) { MessageBox(text, caption, MessageIcon::Error); }};
}

bool ExportGridToExcel(const GridData& grid, const QString& title, const QString& path)
{
    return ExportGridToExcel(grid, title, path, DefaultExportServices());
}

void SaveArchiveToExcel(TExportSaveDialog& SaveDialog1, const GridData& grid)
{
    if (!SaveDialog1.Execute())
        return;
    // FileName is cleared only after a successful export; after a failure the next opening offers
    // the same name again.
    if (ExportArchive(grid, SaveDialog1.FileName, DefaultExportServices()))
        SaveDialog1.FileName.clear();
}

void ExportDialogTypeChanged(TExportSaveDialog& SaveDialog1, int typeIndex)
{
    // FileName is replaced only when FileNameAfterTypeChange returns a name.
    if (auto name = FileNameAfterTypeChange(typeIndex, SaveDialog1.EnteredPath()))
        SaveDialog1.FileName = *name;
}
