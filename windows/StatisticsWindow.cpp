/*
 * Shows per-material statistics of the archive's taken measurements in a read-only table with
 * notes beneath, and lets them be copied as text or printed. The constructor computes the
 * statistics for the whole archive. When the grid has selected rows, it also computes them for
 * those rows' measurements, and the check box switches the display between the two sets.
 * ShowStatistics stores the shown set in statistics_, which FillTable, the notes, Copy and Print
 * all read, so they act on the set on screen.
 */
#include "windows/StatisticsWindow.h"

#include "output/report/ReportPreview.h"
#include "output/statistics/StatisticsReport.h"
#include "output/statistics/StatisticsText.h"
#include "platform/GridData.h"
#include "tables/Archive.h"
#include "texts/StatisticsTexts.h"
#include "windows/HelpWindow.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

const TStatisticsWindowTexts StatisticsWindowTexts{
    {QStringLiteral("Статистика по материалам"), QStringLiteral("Statistics by material")},
    {QStringLiteral("Копировать в буфер"), QStringLiteral("Copy to clipboard")},
    {QStringLiteral("Печать..."), QStringLiteral("Print...")},
    {QStringLiteral("Закрыть"), QStringLiteral("Close")},
    {QStringLiteral("Только выделенные строки"), QStringLiteral("Only the selected rows")},
};

namespace {

const QSize kStartSize{900, 420};

// The name reads from the left, the figures and dates line up on the right.
Qt::Alignment CellAlignment(int column)
{
    return (column == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
}

} // namespace

// wholeTable_ is copied from statistics_ in the initialiser list, so the whole-archive figures
// stay available after ShowStatistics replaces statistics_ with the selected rows' set.
TStatisticsWindow::TStatisticsWindow(PlatformServices& services, const Archive& archive, const GridData& table,
                                     QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      services_(services), statistics_(ComputeArchiveStatistics(archive.Taken)), wholeTable_(statistics_)
{
    GiveHelpPage(this, QStringLiteral("statistics.html"));
    const RowSpan rows = StatusRows(table);
    // Without selected rows, selectedRows_ is never computed and the check box stays disabled, so
    // its empty value cannot be chosen for display.
    if (rows.Selected)
        selectedRows_ = ComputeArchiveStatistics(MeasurementsOfRows(archive.Taken, table, rows));
    setObjectName(QStringLiteral("StatisticsWindow"));
    setWindowTitle(Tr(StatisticsWindowTexts.Caption));
    Table = new QTableWidget(this);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setAccessibleName(windowTitle());
    // Cells are read-only, and the selection is one contiguous block.
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionMode(QAbstractItemView::ContiguousSelection);
    Table->verticalHeader()->hide();
    Notes = new QLabel(this);
    Notes->setObjectName(QStringLiteral("Notes"));
    Notes->setWordWrap(true);
    Notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CopyButton = new QPushButton(Tr(StatisticsWindowTexts.Copy), this);
    PrintButton = new QPushButton(Tr(StatisticsWindowTexts.Print), this);
    CloseButton = new QPushButton(Tr(StatisticsWindowTexts.Close), this);
    SelectedOnlyBox = new QCheckBox(Tr(StatisticsWindowTexts.SelectedOnly), this);
    SelectedOnlyBox->setObjectName(QStringLiteral("SelectedOnlyBox"));
    SelectedOnlyBox->setEnabled(rows.Selected);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SelectedOnlyBox);
    buttons->addWidget(CopyButton);
    buttons->addWidget(PrintButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Table, 1);
    layout->addWidget(Notes);
    layout->addLayout(buttons);

    // The whole archive is shown first, matching the check box's unticked state.
    ShowStatistics(wholeTable_);
    connect(SelectedOnlyBox, &QCheckBox::toggled, this,
            [this](bool only) { ShowStatistics(only ? selectedRows_ : wholeTable_); });

    connect(CopyButton, &QPushButton::clicked, this, [this] { CopyClick(); });
    connect(PrintButton, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    resize(kStartSize);
}

void TStatisticsWindow::ShowStatistics(const ArchiveStatistics& statistics)
{
    statistics_ = statistics;
    // clearContents empties the cells but keeps the counts and headers, which FillTable then sets
    // afresh for the new set.
    Table->clearContents();
    FillTable();
    Notes->setText(StatisticsNotes(statistics_).join(QLatin1Char('\n')));
    // With no materials there is nothing to copy; Print stays enabled.
    CopyButton->setEnabled(!statistics_.Materials.empty());
}

void TStatisticsWindow::FillTable()
{
    const QStringList headers = MaterialStatisticsHeaders();
    const std::vector<QStringList> rows = MaterialStatisticsRows(statistics_);
    Table->setColumnCount(static_cast<int>(headers.size()));
    Table->setHorizontalHeaderLabels(headers);
    Table->setRowCount(static_cast<int>(rows.size()));
    // MaterialStatisticsRows may add an overall row after the materials, recognised by there being
    // more rows than materials. For example, 3 materials and 4 rows make row 3 the bold overall
    // row.
    const bool overallRow = rows.size() > statistics_.Materials.size();
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const QStringList& cells = rows[static_cast<std::size_t>(row)];
        for (int col = 0; col < cells.size(); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            item->setTextAlignment(CellAlignment(col));
            if (overallRow && row == static_cast<int>(rows.size()) - 1) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            Table->setItem(row, col, item);
        }
    }
    // Column widths follow the new texts each time a set is shown.
    Table->resizeColumnsToContents();
}

void TStatisticsWindow::CopyClick()
{
    // The clipboard takes ownership of the QMimeData, so it is made with new and not deleted here.
    auto* data = new QMimeData;
    data->setText(MaterialStatisticsClipboardText(statistics_));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void TStatisticsWindow::PrintClick()
{
    // The report is built from the set on screen and opened in the preview.
    TStatisticsReport report(statistics_);
    PreviewReport(report.QuickRep, services_, this);
}
