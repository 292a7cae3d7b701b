#include "windows/JournalActions.h"

#include "journal/Journal.h"
#include "platform/FileDialog.h"
#include "platform/FileReplacement.h"
#include "platform/MessageBox.h"
#include "platform/StringGrid.h"
#include "tables/ProjectFile.h"
#include "texts/MainTexts.h"
#include "windows/ChartWindow.h"
#include "windows/StatisticsWindow.h"

#include <QApplication>

namespace {

const QString kProjectFilter = QStringLiteral("TLM 1.1 (*.tl);;All Files (*)");

void ShowBeside(QWidget* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void ShowError(const QString& text)
{
    MessageBox(text, Tr(MainTexts.Error), MessageIcon::Error);
}

} // namespace

void ShowStatisticsOf(const GridData& table, QWidget* parent)
{
    ShowBeside(new TStatisticsWindow(table, parent));
}

// The chart selects the row of a clicked point in its table: here a table of
// its own, hidden, that goes with the chart window (after it, as its last child).
void ShowChartOf(const GridData& table, QWidget* parent)
{
    auto* grid = new TStringGrid;
    grid->hide();
    CopyCells(table, grid->Data());
    auto* chart = new TChartWindow(*grid, parent);
    grid->setParent(chart);
    grid->hide();
    ShowBeside(chart);
}

void CopyCells(const GridData& table, GridData& target)
{
    target.SetColCount(table.ColCount());
    target.SetRowCount(table.RowCount());
    for (int row = 0; row < table.RowCount(); ++row)
        for (int col = 0; col < table.ColCount(); ++col)
            target.SetCell(col, row, table.Cell(col, row));
}

void PrepareProjectDialog(TFileDialog& dialog)
{
    dialog.Filter = kProjectFilter;
    dialog.DefaultExt = QStringLiteral("tl");
    dialog.OverwritePrompt = true;
    dialog.FileKind = QStringLiteral("tl");
    if (dialog.FileName.isEmpty())
        dialog.FileName = QStringLiteral("Arhive.tl");
}

bool SaveTableAsProject(TFileDialog& dialog, const GridData& table)
{
    PrepareProjectDialog(dialog);
    if (!dialog.Execute(QApplication::activeWindow()))
        return false;
    if (ArchiveIsEmpty(table)) {
        ShowError(Tr(MainTexts.ArchiveNotRead));
        return false;
    }
    const ReplacementConsent consent(dialog.FileName);
    if (consent.Refused())
        return false;
    try {
        SaveProject(table, dialog.FileName);
        return true;
    } catch (const ProjectFileError& error) {
        ShowError(error.Message());
        return false;
    }
}
