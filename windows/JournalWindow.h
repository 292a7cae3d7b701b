#pragma once
// "Журнал" / "Journal": every measurement of the journal in a table that
// fetches as it scrolls, with the material, days and values to filter by,
// and a sample made from the selected rows.

#include "journal/Journal.h"

#include <QDialog>

#include <memory>

class JournalModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class TJournalWindow : public QDialog {
    Q_OBJECT
public:
    // The window keeps the journal open while it is shown.
    TJournalWindow(std::unique_ptr<Journal> journal, QWidget* parent = nullptr);
    ~TJournalWindow() override;

    QLineEdit* MaterialEdit;
    QLineEdit* MinEdit;
    QLineEdit* MaxEdit;
    QTableView* Table;
    QLabel* CountLabel;
    QPushButton* SampleButton;

    JournalModel& Model() { return *model_; }
    // The filter of the edits, applied to the table.
    void ApplyFilter();
    // A sample of the selected rows under `name`; the number of its members.
    int SampleOfSelection(const QString& name);

private:
    std::unique_ptr<Journal> journal_;
    JournalModel* model_;
};
