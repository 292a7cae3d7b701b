#pragma once
// TReportWindow, "Протокол" / "Report": a sample's test report. What issuing
// it would give (the next number, or the next revision of its number) and
// what stands in the way (fields missing, the meter's warnings of its
// register entry, verification and reference checks), a draft to
// preview and print or save (marked "ПРОЕКТ" / "DRAFT", no number taken),
// "Выпустить протокол" / "Issue report", and every revision issued, each
// saved again byte for byte as the journal keeps it.

#include "journal/JournalReports.h"

#include <QDialog>

#include <cstdint>

class Journal;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TFileDialog;

class TReportWindow : public QDialog {
    Q_OBJECT

public:
    // The journal and the save dialog stay the caller's and outlive the window.
    TReportWindow(const Journal& journal, const QString& sampleName, TFileDialog& saveDialog, QWidget* parent);

    QComboBox* LanguageBox;
    QLabel* StateLabel;
    QTableWidget* Revisions; // number, revision, issued, by, language, reason
    QPushButton* PreviewButton;
    QPushButton* SaveDraftButton;
    QPushButton* IssueButton;
    QPushButton* SaveRevisionButton;
    QPushButton* CloseButton;

    const QString& SampleName() const { return sampleName_; }
    std::int8_t Language() const;

    // The draft in the print preview, printed from there.
    void PreviewClick();
    // The draft as PDF where the save dialog says; true once written.
    bool SaveDraftClick();
    // Asks what issuing needs (a yes despite warnings, a revision's reason),
    // the file for the copy, issues and writes the copy; true once issued.
    bool IssueClick();
    // The chosen revision as issued; true once written.
    bool SaveRevisionClick();
    // What issuing would give now, and the revisions issued.
    void Refresh();

private:
    const Journal& journal_;
    QString sampleName_;
    TFileDialog& saveDialog_;
    std::vector<IssuedReport> issued_;
};
