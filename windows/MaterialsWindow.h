#pragma once
// The material settings window: the meter's material table in an editable
// grid, filled by a materials read and written back with "Load into the
// device". Every keystroke is checked; the exchanges themselves are the
// worker's.

#include "link/ExchangeObserver.h"
#include "texts/MainTexts.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <memory>

class BMTreadUSB;
class MeterPort;
class PlatformServices;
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

// TForm3 — the material settings window: the meter's material table read,
// edited with checks on every keystroke and written back.
class TForm3 : public QDialog {
    Q_OBJECT

public:
    // Exchanges go through port, the main window's; without one the window
    // has a port of its own, which pauses as services say. Its boxes and
    // questions are services'.
    explicit TForm3(PlatformServices& services, QWidget* parent = nullptr, MeterPort* port = nullptr);
    ~TForm3() override;

    TStringGrid* StringGrid1;
    QProgressBar* CGauge1;
    QPushButton* Button1;
    QLabel* Label1;

    void FormCreate(QObject* Sender);
    void StringGrid1SetEditText(QObject* Sender, int ACol, int ARow, const QString& Value);
    void StringGrid1KeyPress(QObject* Sender, QChar& Key);
    void Button1Click(QObject* Sender);

    // Starts a worker on this window's gauge, label and grid. "Load into the
    // device" stays disabled until that worker is gone. nullptr when another
    // exchange of the port is running.
    BMTreadUSB* StartExchange(int operation);

    // The table differs from what the meter last sent or was last given.
    bool HasUnwrittenEdits() const;
    // The generation the grid is laid out for: as the last connection set it.
    bool NewGeneration() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Old meter: every row's maximum must lie above its minimum; the first row
    // that fails is emptied and reported.
    bool RangesAreOrdered();
    // Every number the meter is to take must be complete; the first cell that
    // is not is reported and made current.
    bool NumbersAreComplete();
    void EmptyCell(int col, int row);
    void ShowWarning(const TextPair& text);
    void StopWorker();
    // The cells as the meter has them now, after a read or a write.
    QStringList TableCells() const;
    void TableMatchesMeter();
    // Closing with unwritten edits: Write / Discard / Cancel. True when the
    // window may close now.
    bool MayClose();

    PlatformServices& services_;
    std::unique_ptr<MeterPort> ownPort_;
    MeterPort* port_;
    QPointer<BMTreadUSB> worker_;
    QStringList meterCells_;
    bool meterCellsKnown_ = false;
    // What a write builds on: the table and names this window last read.
    MaterialTableBytes lastTable_{};
    MaterialNameTable names_;
};
