#pragma once
// The archive read's progress window: a gauge, the worker's status label and
// a cancel button. The read's progress drives its caption, its outcome
// closes it.

#include <QDialog>
#include <QPointer>

class BMTreadUSB;
class QLabel;
class QProgressBar;
class QPushButton;

// TForm2 — the progress window of an archive read: gauge, status, cancel.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);

    QProgressBar* CGauge1;
    QLabel* Label1;
    QPushButton* Button1;

    // The read the cancel button cancels.
    void Follow(BMTreadUSB* worker);

    void Button1Click();

private:
    QPointer<BMTreadUSB> worker_;
};
