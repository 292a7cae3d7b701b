#pragma once
// "Проверка по эталону…" / "Check against a reference…": the measurements
// chosen in the journal window made a check of a meter of the register on a
// reference material, under a name, with who made it and notes. The meter
// offered first is the one the measurements were read from. The check is
// written as a sample of the kind "check" with its history entry; its result
// (mean, uncertainty, E_n, passed or not) is said in a box at once; what the
// journal refuses (a taken name, measurements of another meter) is said in a
// box and the dialog stays open.

#include "journal/JournalChanges.h"
#include "journal/JournalChecks.h"

#include <QDialog>
#include <QPointer>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;

class PlatformServices;
class TCheckDialog : public QDialog {
    Q_OBJECT
public:
    // The measurements are the journal window's choice; the journal is that
    // window's. `changes` (may be none) hears of the new check.
    TCheckDialog(PlatformServices& services, Journal& journal, std::vector<JournalEntry> measurements,
                 JournalChanges* changes, QWidget* parent = nullptr);

    QLineEdit* NameEdit;
    QComboBox* ReferenceBox;
    QComboBox* MeterBox;
    QLineEdit* OperatorEdit;
    QLineEdit* NotesEdit;
    QLabel* MeasurementsLabel;

    // Whether a check can be made at all: the journal has reference
    // materials and a register of meters (else a box has said what to add).
    bool Ready() const { return ready_; }
    // The check made, once accepted.
    const std::optional<CheckRun>& Made() const { return made_; }

    // Makes the check; stays open with a box where the journal refuses it.
    void accept() override;

private:
    PlatformServices& services_;
    Journal& journal_;
    std::vector<JournalEntry> measurements_;
    QPointer<JournalChanges> changes_;
    std::optional<CheckRun> made_;
    bool ready_ = false;
};
