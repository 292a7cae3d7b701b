#pragma once
// "Образец" / "Sample": the form of a sample's fields, for a new sample of
// the measurements chosen in the journal window or to change one of the
// samples list. The required fields are marked; numbers are taken with a
// comma or a point whatever the desktop; the moisture is given in % or
// worked out from the masses before and after drying, the formula said
// beside them; the days tested come from the measurements, shown, not typed.
// What the journal refuses is said under the fields, naming each field at
// fault, with the first one focused; the form stays open and nothing is
// stored. A sample stored is announced on the journal's notifier.

#include "journal/Journal.h"
#include "journal/JournalChanges.h"
#include "journal/SampleFields.h"

#include <QDialog>
#include <QPointer>

#include <map>
#include <optional>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

class TSampleWindow : public QDialog {
    Q_OBJECT
public:
    // A new sample of the measurements of `ids` (their material offered when
    // they are all of one; the laboratory's default method).
    TSampleWindow(Journal& journal, std::vector<qint64> ids, JournalChanges* changes, QWidget* parent = nullptr);
    // The sample of that name, to change.
    TSampleWindow(Journal& journal, const JournalSample& sample, JournalChanges* changes, QWidget* parent = nullptr);

    QLineEdit* NameEdit;
    QLineEdit* SampleIdEdit;
    QLineEdit* MaterialEdit;
    QLineEdit* CustomerEdit;
    // At its lowest date it says "не указана" / "not given".
    QDateEdit* ReceivedEdit;
    QLineEdit* OperatorEdit;
    QLabel* TestedLabel; // the days of its measurements
    QLineEdit* DensityEdit;
    QRadioButton* MoistureGivenButton;
    QRadioButton* MoistureByMassButton;
    QLineEdit* MoistureEdit;
    QLineEdit* MassWetEdit;
    QLineEdit* MassDryEdit;
    QLabel* MoistureFormulaLabel;
    QLabel* MoistureResultLabel; // the moisture the masses give, as typed
    QLineEdit* ConditioningEdit;
    QLineEdit* TemperatureEdit;
    QLineEdit* HumidityEdit;
    QLineEdit* MethodEdit;
    QPlainTextEdit* DeviationsEdit;
    QPlainTextEdit* NotesEdit;
    // "по измерениям" / "by its measurements", then the register's meters.
    QComboBox* MeterBox;
    QLabel* ProblemLabel;

    // The field's widget, for the refusal to focus.
    QWidget* EditOf(SampleField field) const;
    // The sample as the fields say; the problems of fields that are no
    // number (or no date) instead where there are any.
    std::optional<JournalSample> SampleOfFields(std::vector<SampleProblem>& problems) const;
    // Stores the sample, or says why not and stays open.
    void accept() override;
    // A new sample's members once stored.
    int SavedMembers() const { return savedMembers_; }

signals:
    // The sample's name once stored.
    void Saved(const QString& name);

private:
    TSampleWindow(Journal& journal, JournalChanges* changes, QWidget* parent);
    void CreateFields();
    void LayOut();
    void Fill(const JournalSample& sample);
    void ShowTestDays(const std::vector<JournalEntry>& members);
    void ShowMoisture();
    void ShowProblems(const std::vector<SampleProblem>& problems);

    Journal& journal_;
    QPointer<JournalChanges> changes_;
    std::vector<qint64> ids_;        // a new sample's members
    std::optional<QString> editing_; // the name of the sample changed
    JournalSample original_;         // its fields as they were (kind, reference kept)
    int savedMembers_ = 0;
};
