#pragma once
// "Проверки по эталонам" / "Reference checks": every check of the journal's
// meters on its reference materials, of one meter or one reference if chosen,
// in the order they were done, each with its n, mean, U_lab, the reference's
// certified value and U, E_n and whether it passed; above them what the
// meters of the register need today (a verification run out, a last check
// failed or too long ago). From here the control chart of a meter on a
// reference opens, and the reference materials' window. It follows the
// journal's notifier: a check or a reference material made elsewhere shows
// here once done.

#include "journal/JournalChanges.h"
#include "journal/JournalChecks.h"

#include <QDialog>
#include <QPointer>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class PlatformServices;
class TControlChartWindow;
class TReferenceMaterialsWindow;

class TChecksWindow : public QDialog {
    Q_OBJECT
public:
    // The journal is the journal window's, which outlives this window (its
    // child); `changes` may be none.
    TChecksWindow(PlatformServices& services, Journal& journal, JournalChanges* changes, QWidget* parent = nullptr);
    ~TChecksWindow() override;

    QLabel* WarningsLabel;
    // "все" / "all", then the register's meters and the reference materials.
    QComboBox* MeterBox;
    QComboBox* ReferenceBox;
    QTableWidget* Table;
    QPushButton* ChartButton;
    QPushButton* ReferencesButton;
    QPushButton* CloseButton;

    const std::vector<CheckRun>& Checks() const { return checks_; }
    // The checks of the meter and reference chosen, read again.
    void Fill();
    // The control chart of the meter and reference chosen, or of the
    // selected check's; a box says what to choose where neither names both.
    TControlChartWindow* ChartClick();
    TReferenceMaterialsWindow* ReferencesClick();

private:
    PlatformServices& services_;
    void FillChoices();
    void FollowChange(const JournalChange& change);

    Journal& journal_;
    QPointer<JournalChanges> changes_;
    std::vector<CheckRun> checks_;
};
