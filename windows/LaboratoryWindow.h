#pragma once
// "Лаборатория" / "Laboratory": the laboratory's details its reports carry
// (name, address, accreditation, the names under "checked by" and "head of
// laboratory", the default method of a new sample, how often the meters are
// checked on a reference) and its register of meters. Kept in the journal, so
// every PC of a lab's shared journal prints the same header; each change
// with its history entry, announced on the journal's notifier.

#include "journal/Journal.h"
#include "journal/JournalChanges.h"
#include "journal/JournalLaboratory.h"
#include "journal/JournalRights.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TMeterWindow;

class TLaboratoryWindow : public QDialog {
    Q_OBJECT
public:
    // On a journal another window keeps open, or on one of its own.
    TLaboratoryWindow(Journal& journal, JournalChanges* changes, QWidget* parent = nullptr);
    TLaboratoryWindow(std::unique_ptr<Journal> journal, JournalChanges* changes, QWidget* parent = nullptr);

    QLineEdit* NameEdit;
    QLineEdit* AddressEdit;
    QLineEdit* AccreditationEdit;
    QLineEdit* CheckedByEdit;
    QLineEdit* HeadEdit;
    QLineEdit* MethodEdit;
    QSpinBox* IntervalEdit; // days between reference checks
    // The register: version, serial number, certificate, valid until, error limit.
    QTableWidget* MetersTable;
    QPushButton* AddMeterButton;
    QPushButton* ChangeMeterButton;
    QPushButton* SaveButton;
    QLabel* ProblemLabel;

    const std::vector<RegisteredMeter>& Meters() const { return meters_; }
    // The form of a new meter, or of the one chosen in the register; the
    // register shows it once saved. Opened, not waited for.
    TMeterWindow* AddMeterClick();
    TMeterWindow* ChangeMeterClick();
    // Keeps the details (where they changed) and closes; what the journal
    // refuses is said and the window stays.
    void accept() override;

private:
    void FillMeters();
    TMeterWindow* OpenMeter(const std::optional<RegisteredMeter>& meter);
    void Announce();

    std::unique_ptr<Journal> owned_;
    Journal* journal_;
    QPointer<JournalChanges> changes_;
    LaboratoryDetails details_;
    // The details and the register are the head of laboratory's to change.
    JournalPermission may_;
    std::vector<RegisteredMeter> meters_;
};
