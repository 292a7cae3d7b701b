#include "windows/AboutBox.h"

#include "platform/PlatformServices.h"
#include "platform/VersionBlock.h"
#include "windows/HelpWindow.h"
#include "windows/MakerContacts.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

// Shown only on the licence line, with the licence's identifier as its tooltip.
const TextPair LicenceText = {QStringLiteral("Лицензия: GNU GPL версии 3 или новее"),
                              QStringLiteral("Licence: GNU GPL version 3 or later")};

// Turns the build-configured UTF-8 constants into strings; an empty one later hides its line and
// its click.
MakerContacts BuildMakerContacts()
{
    return {QString::fromUtf8(maker_contacts::kPhones), QString::fromUtf8(maker_contacts::kEMail),
            QString::fromUtf8(maker_contacts::kWeb)};
}

// Each pair is Russian then English; Tr picks one by the language current when FormCreate runs.
const TAboutTexts AboutTexts = {
    .Caption = {QStringLiteral(" О программе "), QStringLiteral(" About ")},
    .VersionPrefix = {QStringLiteral("Версия "), QStringLiteral("Version ")},
    .DatePrefix = {QStringLiteral(" от "), QStringLiteral(" of ")},
    .ProductName = {QStringLiteral("Измеритель теплопроводности"), QStringLiteral("Measuring of heat conductivity")},
    .Contacts = {QStringLiteral("тел./факс. "), QStringLiteral("tel./fax")},
    .PhoneNote = {QStringLiteral(" многоканальный "), QStringLiteral(" multichannel ")},
};

namespace {
// One month: the compiler's three-letter abbreviation and the name put between the day and the
// year.
struct MonthEntry {
    const char* abbreviation;
    TextPair name;
};

// The English April has always read " apri "; it is kept as users know it.
const std::array<MonthEntry, 12> kMonths = {{
    {"Jan", {QStringLiteral(" января "), QStringLiteral(" january ")}},
    {"Feb", {QStringLiteral(" февраля "), QStringLiteral(" february ")}},
    {"Mar", {QStringLiteral(" марта "), QStringLiteral(" march ")}},
    {"Apr", {QStringLiteral(" апреля "), QStringLiteral(" apri ")}},
    {"May", {QStringLiteral(" мая "), QStringLiteral(" may ")}},
    {"Jun", {QStringLiteral(" июня "), QStringLiteral(" june ")}},
    {"Jul", {QStringLiteral(" июля "), QStringLiteral(" july ")}},
    {"Aug", {QStringLiteral(" августа "), QStringLiteral(" august ")}},
    {"Sep", {QStringLiteral(" сентября "), QStringLiteral(" september ")}},
    {"Oct", {QStringLiteral(" октября "), QStringLiteral(" october ")}},
    {"Nov", {QStringLiteral(" ноября "), QStringLiteral(" november ")}},
    {"Dec", {QStringLiteral(" декабря "), QStringLiteral(" december ")}},
}};

// Appended after the year in both languages.
const QString kYearSuffix = QStringLiteral(" г.");

const QString kWebHint = QStringLiteral("Перейти на сайт производителя");
const QString kEMailHint = QStringLiteral("Написать письмо");

// Every label here is placed by hand in its parent's coordinates; there is no layout.
QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

// Only the look of a link: the click itself comes from the event filter installed in
// CreateControls.
void MakeLink(QLabel* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setCursor(Qt::PointingHandCursor);
}
} // namespace

std::optional<BuildDateFields> SplitBuildDate(const QString& buildDate)
{
    // The compiler's date is plain ASCII; sscanf gives exactly the splitting
    // rule of the format, blank skipping included.
    const QByteArray bytes = buildDate.toUtf8();
    // Each buffer holds its field's width plus the terminating zero, so "%3s" fills at most
    // month[0..2].
    char month[4] = {};
    char day[3] = {};
    char year[5] = {};
    // Fewer than three fields, as with an empty or one-word date, gives no result, and FormCreate
    // then leaves the version line alone.
    if (std::sscanf(bytes.constData(), "%3s %2s %4s", month, day, year) != 3)
        return std::nullopt;
    return BuildDateFields{QString::fromUtf8(month), QString::fromUtf8(day), QString::fromUtf8(year)};
}

const QString& MonthName(const QString& abbreviation)
{
    // The comparison is exact and case-sensitive: "Dec" matches the twelfth entry, while "dec"
    // falls through to January.
    for (const MonthEntry& month : kMonths)
        if (abbreviation == QLatin1String(month.abbreviation))
            return Tr(month.name);
    return Tr(kMonths.front().name);
}

QString BuildDateText(const BuildDateFields& date)
{
    // For "Dec", "5", "2018" in English this gives " of 5 december 2018 г.": the prefix, day and
    // month carry their own blanks, so none are added here.
    return Tr(AboutTexts.DatePrefix) + date.day + MonthName(date.month) + date.year + kYearSuffix;
}

QString MailToText(const QString& address, const QString& subject)
{
    // An address X and the title T give "mailto:X?Subject=T"; nothing is percent-encoded here.
    return QStringLiteral("mailto:") + address + QStringLiteral("?Subject=") + subject;
}

QString ProgramBuildDate()
{
    // __DATE__ pads a one-digit day with a blank, "Dec  5 2018", which SplitBuildDate's blank
    // skipping absorbs.
    return QStringLiteral(__DATE__);
}

// The picture lives in a static library, whose resources are registered by
// hand, once, and outside any namespace.
static void RegisterAboutResources()
{
    // A function-local static runs its initialiser once, on the first call, however many boxes are
    // made.
    static const bool registered = [] {
        Q_INIT_RESOURCE(about);
        return true;
    }();
    // The flag exists only to hold the one-time call; this keeps the compiler from warning that it
    // is unused.
    Q_UNUSED(registered);
}

TAboutBox::TAboutBox(PlatformServices& services, QWidget* parent, std::optional<QString> buildDate,
                     std::optional<MakerContacts> contacts)
    : QDialog(parent), services_(services), buildDate_(buildDate.value_or(ProgramBuildDate())),
      contacts_(contacts.value_or(BuildMakerContacts()))
{
    // Steps in order: the labels must exist before LayOutLines moves them, and FormCreate writes
    // texts into them.
    GiveHelpPage(this, services_, QStringLiteral("about.html"));
    CreateControls();
    LayOutLines();
    FormCreate();
}

void TAboutBox::CreateControls()
{
    RegisterAboutResources();
    // Together with setFixedSize, the window cannot be resized, so the hand-placed geometry below
    // holds.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(303, 226);

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setGeometry(8, 8, 287, 177);

    // The picture keeps its place; the geometries of the text lines below it are provisional until
    // LayOutLines restacks them.
    ProgramIcon = MakeLabel(Panel1, QString(), QRect(8, 8, 81, 65));
    ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/about/product.png")));
    ProgramIcon->setScaledContents(true);
    // The picture is a link only where there is a web page to open.
    if (!contacts_.Web.isEmpty()) {
        ProgramIcon->setCursor(Qt::PointingHandCursor);
        ProgramIcon->setToolTip(kWebHint);
    }

    ProductName = MakeLabel(Panel1, QStringLiteral("Product Name"), QRect(98, 8, 181, 34));
    ProductName->setWordWrap(true);
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    Version = MakeLabel(Panel1, QStringLiteral("Version"), QRect(98, 44, 181, 32));
    Version->setWordWrap(true);
    txtCopyright = MakeLabel(Panel1, QStringLiteral("Copyright"), QRect(8, 80, 271, 16));

    // The constructor texts of Comments and Label2 stay on screen unless FormCreate gets far
    // enough to replace them.
    Comments = MakeLabel(Panel1, QStringLiteral("тел./факс."), QRect(8, 100, 72, 16));
    LabelLicence = MakeLabel(Panel1, Tr(LicenceText), QRect(8, 96, 271, 16));
    LabelLicence->setToolTip(QStringLiteral("GPL-3.0-or-later"));

    Label1 = MakeLabel(Panel1, contacts_.Phones, QRect(80, 100, 199, 18));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2 = MakeLabel(Panel1, QStringLiteral("(многоканальный)"), QRect(80, 118, 199, 16));

    LabelEMail = MakeLabel(Panel1, contacts_.EMail, QRect(8, 138, 271, 16));
    MakeLink(LabelEMail);
    LabelEMail->setToolTip(kEMailHint);
    LabelWWW = MakeLabel(Panel1, contacts_.Web, QRect(8, 156, 271, 16));
    MakeLink(LabelWWW);

    // One filter, this dialog, serves all three clickable labels; eventFilter tells them apart.
    for (QLabel* link : {ProgramIcon, LabelEMail, LabelWWW})
        link->installEventFilter(this);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(114, 193, 75, 25);
    // Enter presses OK, which accepts the dialog.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Below the picture, one line after another: the copyright, the licence, then
// each contact that has a value; a contact without one takes no room.
void TAboutBox::LayOutLines()
{
    constexpr int kLeft = 8;
    constexpr int kValueLeft = 80;
    constexpr int kWidth = 271;
    constexpr int kLine = 16;
    int y = 78;
    auto place = [&y](QLabel* label, int left, int width, int height) {
        label->setGeometry(left, y, width, height);
        y += height;
    };
    place(txtCopyright, kLeft, kWidth, kLine);
    place(LabelLicence, kLeft, kWidth, kLine);

    const bool phones = !contacts_.Phones.isEmpty();
    for (QLabel* label : {Comments, Label1, Label2})
        label->setVisible(phones);
    if (phones) {
        // 8 + 271 − 80 = 199: the value column ends where the full-width lines end.
        const int width = kLeft + kWidth - kValueLeft;
        Comments->setGeometry(kLeft, y, kValueLeft - kLeft, kLine);
        // The caption does not advance y; the phone value does, by its wrapped height but never
        // less than one line.
        place(Label1, kValueLeft, width, std::max(kLine, Label1->heightForWidth(width)));
        place(Label2, kValueLeft, width, kLine);
    }
    for (QLabel* link : {LabelEMail, LabelWWW}) {
        // The text is what BuildMakerContacts or the caller gave, so an empty contact is hidden
        // and takes no room.
        link->setVisible(!link->text().isEmpty());
        if (!link->text().isEmpty())
            place(link, kLeft, kWidth, kLine);
    }
}

void TAboutBox::FormCreate()
{
    setWindowTitle(Tr(AboutTexts.Caption));
    ProductName->setText(Tr(AboutTexts.ProductName));

    const VersionBlockSource source = services_.VersionBlock();
    const std::uint32_t blockSize = ProgramVersionBlockSize(source);
    // Each early return leaves the labels set so far as they stand; after either of the first two,
    // the contact captions keep their constructor texts.
    if (blockSize == 0)
        return;
    const std::optional<BuildDateFields> date = SplitBuildDate(buildDate_);
    if (!date)
        return;
    const QString dateText = BuildDateText(*date);
    Comments->setText(Tr(AboutTexts.Contacts));
    Label2->setText(Tr(AboutTexts.PhoneNote));

    // The block is read into a buffer of the size reported, then queried by the translation its
    // first entry names.
    std::vector<std::byte> block(blockSize);
    if (!ReadProgramVersionBlock(block, source))
        return;
    const std::optional<VersionTranslation> translation = QueryFirstTranslation(block);
    if (!translation)
        return;
    const QString key = StringTableKey(*translation);
    // The version line is written only when FileVersion is found, and then always with the build
    // date after it.
    if (const auto fileVersion = QueryVersionString(block, StringFileInfoPath(key, u"FileVersion")))
        Version->setText(Tr(AboutTexts.VersionPrefix) + *fileVersion + dateText);
    if (const auto copyright = QueryVersionString(block, StringFileInfoPath(key, u"LegalCopyright")))
        txtCopyright->setText(*copyright);
}

void TAboutBox::LabelEMailClick()
{
    // The subject goes out as it stands; tolerant parsing keeps its blanks.
    services_.ShellOpen(
        QUrl(MailToText(LabelEMail->text(), QGuiApplication::applicationDisplayName()), QUrl::TolerantMode));
}

void TAboutBox::LabelWWWClick()
{
    // The desktop's default browser; the address is written without a scheme.
    services_.ShellOpen(QUrl::fromUserInput(LabelWWW->text()));
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* label = qobject_cast<QLabel*>(watched);
        // Acting on release, and only inside the label, lets a press be dragged off the label to
        // cancel it.
        if (mouse->button() == Qt::LeftButton && label && label->rect().contains(mouse->position().toPoint())) {
            // The picture and the web label both open the web page, and only when one is
            // configured.
            if (label == LabelEMail)
                LabelEMailClick();
            else if (!contacts_.Web.isEmpty())
                LabelWWWClick();
            // A handled click is consumed so that the label sees no release.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::showEvent(QShowEvent* event)
{
    // Spontaneous shows come from the window system, such as restoring from minimised; only a show
    // the program asked for recentres.
    if (!event->spontaneous())
        CentreOnMainWindow();
    QDialog::showEvent(event);
}

void TAboutBox::CentreOnMainWindow()
{
    // The parent's top-level window is used first; without a parent, the last visible main window
    // among the top-level widgets.
    QWidget* mainWindow = parentWidget() ? parentWidget()->window() : nullptr;
    if (!mainWindow)
        for (QWidget* candidate : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(candidate) && candidate->isVisible())
                mainWindow = candidate;
    if (!mainWindow)
        return;
    QRect frame = frameGeometry();
    // The frame, not the client area, is centred, so the title bar is counted on both windows.
    frame.moveCenter(mainWindow->frameGeometry().center());
    move(frame.topLeft());
}
