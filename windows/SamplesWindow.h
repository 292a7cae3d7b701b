#pragma once
// "Образцы" / "Samples": every sample of the journal with its fields and
// figures, and the chosen one's in full: n, mean, s, CV, minimum, maximum,
// u_A, u_B (or "no error limit registered"), u_c, ν_eff, k, U, the result
// statement, the meter, Grubbs' test and the measurements excluded from its
// figures with their reasons. Its fields are changed in the sample's form;
// "Показать в журнале" / "Show in the journal" picks the sample in the journal
// window's filter. It follows the journal's notifier: what changes samples,
// measurements or the register beside it shows here.

#include "journal/Journal.h"
#include "journal/JournalChanges.h"
#include "journal/JournalRights.h"
#include "journal/SampleResults.h"

#include <QDialog>
#include <QPointer>

#include <vector>

class PlatformServices;
class QLabel;
class QPushButton;
class QTableWidget;
class TSampleWindow;

class TSamplesWindow : public QDialog {
    Q_OBJECT
public:
    enum Column {
        NameColumn,
        SampleIdColumn,
        MaterialColumn,
        ReceivedColumn,
        TestedColumn,
        CountColumn,
        MeanColumn,
        ExpandedColumn,
        MarksColumn,
        ColumnCount
    };

    // On the journal the journal window keeps open; its boxes are services'.
    TSamplesWindow(PlatformServices& services, Journal& journal, JournalChanges* changes, QWidget* parent = nullptr);

    QTableWidget* SamplesTable;
    // The chosen sample's figures: label and value.
    QTableWidget* FiguresTable;
    QLabel* StatementLabel;
    QLabel* MeterLabel;
    QLabel* GrubbsLabel;
    QLabel* ExclusionsLabel;
    QPushButton* EditButton;
    QPushButton* ShowButton;

    const std::vector<SampleResult>& Results() const { return results_; }
    // The samples and figures read again, the chosen one kept.
    void Fill();
    void Choose(const QString& name);
    QString ChosenName() const;
    // The chosen sample's form, opened, not waited for.
    TSampleWindow* EditClick();

signals:
    void ShowInJournal(const QString& name);

private:
    void ShowChosen();
    void FollowChange(const JournalChange& change);

    PlatformServices& services_;
    Journal& journal_;
    QPointer<JournalChanges> changes_;
    QString place_;
    std::vector<SampleResult> results_;
    JournalPermission may_; // to change a sample's fields
};
