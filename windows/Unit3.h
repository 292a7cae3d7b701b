#pragma once
// The material settings window: the meter's material table in an editable
// grid, filled by a materials read and written back with "Load into the
// device". The exchanges themselves are the worker's.

#include "MainTexts.h"

#include <QDialog>
#include <QPointer>

class BMTreadUSB;
class QLabel;
class QProgressBar;
class QPushButton;
class TStringGrid;

struct TMaterialTexts {
    TextPair MaterialHeader;
    TextPair RangeMinHeader;
    TextPair RangeMaxHeader;
    TextPair PowerHeader;
    TextPair RangeMessage;
    TextPair OrderMessage;
    TextPair DigitsMessage;
    TextPair LoadButton;
    TextPair Caption;
};
extern const TMaterialTexts MaterialTexts;

class TForm3 : public QDialog {
    Q_OBJECT

public:
    explicit TForm3(QWidget* parent = nullptr);

    TStringGrid* StringGrid1;
    QProgressBar* CGauge1;
    QPushButton* Button1;
    QLabel* Label1;

    void FormCreate(QObject* Sender);
    void Button1Click(QObject* Sender);

    // Starts a worker on this window's gauge, label and grid.
    BMTreadUSB* StartExchange(int operation);

private:
    // Old generation: every row's maximum must lie above its minimum; the
    // first row that fails is emptied and reported.
    bool RangesAreOrdered();
};
