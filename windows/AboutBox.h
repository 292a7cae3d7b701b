#pragma once
// The About window: product name, version with the build date, the copyright
// line of the program's version block, and the maker's contacts, two of which
// are links (a new mail message, the web page).

#include "texts/MainTexts.h"

#include <QDialog>
#include <QString>

#include <optional>

class QFrame;
class QLabel;
class QPushButton;

// The three fields of a build date such as "May 17 2017".
struct BuildDateFields {
    QString month;
    QString day;
    QString year;
};

// Splits a build date as sscanf's "%3s %2s %4s" does: each field skips leading
// blanks and takes at most that many non-blank characters, so "Dec  5 2018"
// gives "Dec", "5", "2018". Nothing unless all three fields are found.
std::optional<BuildDateFields> SplitBuildDate(const QString& buildDate);
// The month's name in the current language, blank on either side; an
// abbreviation other than "Jan" ... "Dec" gives January's.
const QString& MonthName(const QString& abbreviation);
// " от 17 мая 2017 г." / " of 17 may 2017 г.".
QString BuildDateText(const BuildDateFields& date);
// The address handed to the mail program, the title passed as it is.
QString MailToText(const QString& address, const QString& subject);
// The date the compiler stamped on this unit, "Mmm dd yyyy".
QString ProgramBuildDate();

// The maker's contact details; an empty one leaves its line out of the window.
struct MakerContacts {
    QString Phones;
    QString EMail;
    QString Web;
};
// The details the build was configured with (empty unless given).
MakerContacts BuildMakerContacts();

// The licence line, in the interface language.
extern const TextPair LicenceText;

struct TAboutTexts {
    TextPair Caption;
    TextPair VersionPrefix;
    TextPair DatePrefix;
    TextPair ProductName;
    TextPair Contacts;
    TextPair PhoneNote;
};
extern const TAboutTexts AboutTexts;

class PlatformServices;

// TAboutBox — the About window: version, maker, contacts.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    // buildDate and contacts replace the program's own build date and the
    // build's contact details (tests); the version block and the links'
    // opener are services'.
    explicit TAboutBox(PlatformServices& services, QWidget* parent = nullptr,
                       std::optional<QString> buildDate = std::nullopt,
                       std::optional<MakerContacts> contacts = std::nullopt);

    QFrame* Panel1;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* txtCopyright;
    QLabel* Comments;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* LabelEMail;
    QLabel* LabelWWW;
    QLabel* LabelLicence;
    QPushButton* OKButton;

    void FormCreate();
    void LabelEMailClick();
    void LabelWWWClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void LayOutLines();
    void SetVersionTexts(const QString& dateText);
    void CentreOnMainWindow();

    PlatformServices& services_;
    QString buildDate_;
    MakerContacts contacts_;
};
