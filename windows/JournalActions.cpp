#include "windows/JournalActions.h"

#include "journal/Journal.h"
#include "journal/JournalVerify.h"
#include "platform/FileDialog.h"
#include "platform/FileReplacement.h"
#include "platform/PlatformServices.h"
#include "platform/StringGrid.h"
#include "tables/ProjectFile.h"
#include "texts/MainTexts.h"
#include "windows/ChartWindow.h"
#include "windows/StatisticsWindow.h"

#include <QApplication>

namespace {

const QString kProjectFilter = QStringLiteral("TLM 1.1 (*.tl);;All Files (*)");
const TextPair VerifyTitle = {QStringLiteral("Проверка журнала"), QStringLiteral("Journal check")};

void ShowBeside(QWidget* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void ShowError(PlatformServices& services, const QString& text)
{
    services.MessageBox(text, Tr(MainTexts.Error), MessageIcon::Error);
}

} // namespace

void ShowStatisticsOf(PlatformServices& services, const Archive& archive, const GridData& table, QWidget* parent)
{
    ShowBeside(new TStatisticsWindow(services, archive, table, parent));
}

// The chart selects the row of a clicked point in its table: here a table of
// its own, hidden, that goes with the chart window (after it, as its last child).
void ShowChartOf(PlatformServices& services, const Archive& archive, const GridData& table, QWidget* parent)
{
    auto* grid = new TStringGrid;
    grid->hide();
    CopyCells(table, grid->Data());
    auto* chart = new TChartWindow(services, *grid, archive, parent);
    grid->setParent(chart);
    grid->hide();
    ShowBeside(chart);
}

void CopyCells(const GridData& table, GridData& target)
{
    target.SetColCount(table.ColCount());
    target.SetRowCount(table.RowCount());
    for (int row = 0; row < table.RowCount(); ++row) {
        for (int col = 0; col < table.ColCount(); ++col)
            target.SetCell(col, row, table.Cell(col, row));
        target.SetRowTag(row, table.RowTag(row));
    }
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
    PlatformServices& services = dialog.Services();
    if (ArchiveIsEmpty(table)) {
        ShowError(services, Tr(MainTexts.ArchiveNotRead));
        return false;
    }
    const ReplacementConsent consent(services, dialog.FileName);
    if (consent.Refused())
        return false;
    try {
        SaveProject(table, dialog.FileName, consent.Allowed());
        return true;
    } catch (const ProjectFileError& error) {
        ShowError(services, error.Message());
        return false;
    }
}

bool VerifyJournalShown(PlatformServices& services, const Journal& journal)
{
    try {
        const JournalVerification verification = VerifyJournal(journal);
        services.MessageBox(VerificationSummary(verification), Tr(VerifyTitle),
                            verification.Good() ? MessageIcon::Information : MessageIcon::Error);
        return verification.Good();
    } catch (const JournalError& error) {
        ShowError(services, error.Message());
        return false;
    }
}
