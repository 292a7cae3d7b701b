/*
 * Carries out the journal window's actions on a selection: opening the statistics or chart window
 * beside a parent, copying a table's cells, saving the rows as a project, and saving a sample's
 * protocol as PDF. Both save paths follow one order: the Prepare function sets the dialog's
 * filter, extension and proposed name, the dialog runs over the active window, a
 * ReplacementConsent asks before an existing file is replaced, and failures reach the user in an
 * error box of the dialog's services. Each save returns true only once the file is written; a
 * cancelled dialog or a refused replacement returns false with no box.
 */
#include "windows/JournalActions.h"

#include "journal/Journal.h"
#include "output/protocol/TestProtocol.h"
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
const TextPair ProtocolFilter = {QStringLiteral("PDF, по-русски (*.pdf);;PDF, по-английски (*.pdf)"),
                                 QStringLiteral("PDF, Russian (*.pdf);;PDF, English (*.pdf)")};
const TextPair NoSample = {QStringLiteral("В журнале нет образца «%1»."),
                           QStringLiteral("The journal has no sample '%1'.")};
const TextPair CannotWriteProtocol = {QStringLiteral("Не удалось записать протокол %1: %2"),
                                      QStringLiteral("Could not write the protocol %1: %2")};

// The window deletes itself when closed, and show rather than exec leaves it modeless beside its
// parent.
void ShowBeside(QWidget* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void ShowError(PlatformServices& services, const QString& text)
{
    services.MessageBox(text, Tr(MainTexts.Error), MessageIcon::Error);
}

// As tlm-cli numbers a protocol given no number: the sample's own code, else the day.
ProtocolHeader HeaderFor(const JournalSample& sample)
{
    ProtocolHeader header;
    // Laboratory and address are read from the protocol settings at each save, so a protocol
    // carries the values current when it is written.
    header.Laboratory = ProtocolSettings::Laboratory();
    header.Address = ProtocolSettings::Address();
    header.Date = QDate::currentDate();
    // A sample whose code is B-12 gets number B-12; a sample with no code gets today's date as
    // eight digits, year, month and day.
    header.Number = !sample.SampleId.isEmpty() ? sample.SampleId : header.Date.toString(QStringLiteral("yyyyMMdd"));
    return header;
}

} // namespace

void ShowStatisticsOf(const Archive& archive, const GridData& table, QWidget* parent)
{
    ShowBeside(new TStatisticsWindow(archive, table, parent));
}

// The chart selects the row of a clicked point in its table: here a table of
// its own, hidden, that goes with the chart window (after it, as its last child).
void ShowChartOf(PlatformServices& services, const Archive& archive, const GridData& table, QWidget* parent)
{
    // The grid is made with no parent because the chart window takes it in its constructor, so it
    // must exist and hold the cells first.
    auto* grid = new TStringGrid;
    grid->hide();
    CopyCells(table, grid->Data());
    auto* chart = new TChartWindow(services, *grid, archive, parent);
    // Once the chart owns it, the hidden grid is deleted together with the chart window when that
    // window closes.
    grid->setParent(chart);
    grid->hide();
    ShowBeside(chart);
}

void CopyCells(const GridData& table, GridData& target)
{
    // The shape is set before any cell so that every SetCell lands inside the target; each row's
    // tag is copied along with that row's cells.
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
    // A name already in the dialog from an earlier save is kept; only a dialog with no name gets
    // the default proposed.
    if (dialog.FileName.isEmpty())
        dialog.FileName = QStringLiteral("Arhive.tl");
}

bool SaveTableAsProject(TFileDialog& dialog, const GridData& table)
{
    PrepareProjectDialog(dialog);
    if (!dialog.Execute(QApplication::activeWindow()))
        return false;
    PlatformServices& services = dialog.Services();
    // Checked after the dialog, so the user picks a file first and only then hears that the
    // archive was not read; nothing is written.
    if (ArchiveIsEmpty(table)) {
        ShowError(services, Tr(MainTexts.ArchiveNotRead));
        return false;
    }
    // The question is asked once, here; Allowed then tells SaveProject whether it may replace an
    // existing file.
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

void PrepareProtocolDialog(TFileDialog& dialog)
{
    dialog.Filter = Tr(ProtocolFilter);
    dialog.DefaultExt = QStringLiteral("pdf");
    dialog.OverwritePrompt = true;
    dialog.FileKind = QStringLiteral("pdf");
    if (dialog.FileName.isEmpty()) {
        dialog.FileName = QStringLiteral("Protocol.pdf");
        // The filter index counts from 1: with Lang 0 the first, Russian type is proposed, with
        // Lang 1 the second, English one. A name already set keeps the type chosen last time.
        dialog.FilterIndex = Lang + 1;
    }
}

bool SaveSampleProtocol(TFileDialog& dialog, const Journal& journal, const QString& sampleName)
{
    PrepareProtocolDialog(dialog);
    if (!dialog.Execute(QApplication::activeWindow()))
        return false;
    PlatformServices& services = dialog.Services();
    const ReplacementConsent consent(services, dialog.FileName);
    if (consent.Refused())
        return false;
    // The second type gives English (1); the first, or any other index, gives Russian (0).
    const std::int8_t language = dialog.FilterIndex == 2 ? 1 : 0;
    QString error;
    try {
        // A sample missing from the journal is reported by name and returns at once. A
        // JournalError thrown while reading or building the protocol falls to the shared box
        // below, as does a failed write that filled error.
        const auto sample = journal.SampleNamed(sampleName);
        if (!sample) {
            ShowError(services, Tr(NoSample).arg(sampleName));
            return false;
        }
        if (WriteProtocolPdf(ProtocolOf(journal, *sample, HeaderFor(sample->Sample), language), dialog.FileName, error))
            return true;
    } catch (const JournalError& failure) {
        error = failure.Message();
    }
    // Reached when WriteProtocolPdf returns false or a JournalError was caught; the box names the
    // file and gives the reason.
    ShowError(services, Tr(CannotWriteProtocol).arg(dialog.FileName, error));
    return false;
}
