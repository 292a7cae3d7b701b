#pragma once
// The archive read's progress window: a gauge, the worker's status label and
// a cancel button. The worker drives its caption and closes it at the end.

#include <QDialog>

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

    void Button1Click();
};
