#pragma once
// A meter of the laboratory's register ("Прибор" / "Meter"): its version
// text as the meter reports it (the versions the journal's measurements name
// are offered), the lab's serial number, the verification certificate, the
// day it is valid until and the stated error limit in % of the value (a comma
// or a point). Stored in the journal, with its history entry, when saved; what
// the journal refuses is said in the window, which stays open.

#include "journal/Journal.h"
#include "journal/JournalLaboratory.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

class TMeterWindow : public QDialog {
    Q_OBJECT
public:
    // A new meter (none) or the register's meter to change, whose version
    // text stays as it is.
    TMeterWindow(const Journal& journal, const std::optional<RegisteredMeter>& meter, QWidget* parent = nullptr);

    QComboBox* VersionBox; // editable
    QLineEdit* SerialEdit;
    QLineEdit* CertificateEdit;
    QDateEdit* ValidUntilEdit; // at its lowest date: "не указана" / "not given"
    QLineEdit* ErrorLimitEdit;
    QLabel* ProblemLabel;

    // The meter as stored, after a save.
    const RegisteredMeter& Meter() const { return meter_; }
    void accept() override;

private:
    const Journal& journal_;
    RegisteredMeter meter_;
};
