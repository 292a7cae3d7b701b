#pragma once
// The statistics window: each material of the archive table with its n, mean,
// sample standard deviation, coefficient of variation, minimum, maximum and
// first and last date, and the whole table below them; the rows left out are
// named under the table. The figures are those of the archive when the window
// was opened, taken from its typed measurements (tables/Archive.h); it copies
// them to the clipboard and prints them.

#include "tables/ArchiveStatistics.h"
#include "texts/Language.h"

#include <QDialog>

struct Archive;

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

struct TStatisticsWindowTexts {
    TextPair Caption;
    TextPair Copy;
    TextPair Print;
    TextPair Close;
    TextPair SelectedOnly;
};
extern const TStatisticsWindowTexts StatisticsWindowTexts;

class TStatisticsWindow : public QDialog {
    Q_OBJECT

public:
    // The archive and the table that shows it: its selected rows, by their
    // tags, give the figures of "Only the selected rows".
    TStatisticsWindow(const Archive& archive, const GridData& table, QWidget* parent = nullptr);

    const ArchiveStatistics& Statistics() const { return statistics_; }

    QTableWidget* Table;
    QLabel* Notes;
    QPushButton* CopyButton;
    QPushButton* PrintButton;
    QPushButton* CloseButton;
    // "Only the selected rows": the figures of the rows selected in the table
    // when the window was opened; offered only when rows were selected.
    QCheckBox* SelectedOnlyBox;

    // The table as tab-separated lines on the system clipboard.
    void CopyClick();
    // The report in the preview, from which it is printed or saved as PDF.
    void PrintClick();

private:
    void FillTable();
    void ShowStatistics(const ArchiveStatistics& statistics);
    ArchiveStatistics statistics_;
    ArchiveStatistics wholeTable_;
    ArchiveStatistics selectedRows_;
};
