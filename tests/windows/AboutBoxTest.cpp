#include "windows/AboutBox.h"

#include "platform/Shell.h"
#include "platform/VersionBlock.h"

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "tests/support/QuestionScript.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// String-table key for the pair that BlockWith adds: the hex digits of 0x0419 and 0x04E3 side by
// side, as "040904B0" is for 0x0409 and 0x04B0 below.
const QString kRussianKey = QStringLiteral("041904E3");
// Contacts such as a build may be given; .invalid and .test never resolve.
const MakerContacts kContacts = {QStringLiteral("1-23-45, 1-23-46"), QStringLiteral("maker@tlm.invalid"),
                                 QStringLiteral("www.tlm.test")};

// A block with one translation and FileVersion and LegalCopyright strings under that translation's
// key; most tests start from it and change the date or contacts.
QByteArray BlockWith(const QString& version, const QString& copyright)
{
    return VersionBlockBuilder()
        .AddTranslation(0x0419, 0x04E3)
        .AddString(StringFileInfoPath(kRussianKey, u"FileVersion"), version)
        .AddString(StringFileInfoPath(kRussianKey, u"LegalCopyright"), copyright)
        .Build();
}

class AboutBoxTest : public ::testing::Test {
protected:
    // Lang and the application display name are process-wide, and tests set Lang to 1 or change
    // the title; without this reset, later tests would read English texts or an old mail subject.
    void TearDown() override
    {
        Lang = 0;
        QGuiApplication::setApplicationDisplayName(QString());
    }

    // The block is captured by value, so every read returns the same bytes; calling UseBlock again
    // replaces the source, which the loop in MissingOrShortTranslationKeepsVersionAndCopyright
    // relies on.
    void UseBlock(const QByteArray& block)
    {
        services.SetVersionBlockSource([block] { return block; });
    }

    // The texts of the labels that the start-up steps may leave as designed.
    static void ExpectDesignTexts(const TAboutBox& box, bool contactsSet)
    {
        EXPECT_EQ(box.Version->text(), QStringLiteral("Version"));
        EXPECT_EQ(box.txtCopyright->text(), QStringLiteral("Copyright"));
        // Of these four labels the contacts step rewrites only Comments and Label2, for example
        // "тел./факс." becomes "тел./факс. " with a trailing blank, so contactsSet tells whether
        // start-up reached that step while Version and txtCopyright stayed as designed.
        EXPECT_EQ(box.Comments->text(), contactsSet ? QStringLiteral("тел./факс. ") : QStringLiteral("тел./факс."));
        EXPECT_EQ(box.Label2->text(),
                  contactsSet ? QStringLiteral(" многоканальный ") : QStringLiteral("(многоканальный)"));
    }

    // What the About windows of the test are made with.
    TestServices services;
    // URLs in the order the box asked to open them; tests that click in a loop clear it between
    // rounds.
    std::vector<QUrl> opened_;
    // The handler captures the fixture, appends each URL and returns true as success.
    void RecordShellOpens()
    {
        services.SetShellOpenHandler([this](const QUrl& url) {
            opened_.push_back(url);
            return true;
        });
    }
};

// lang is the value put into Lang before the date text is made.
struct DateCase {
    const char* buildDate;
    int lang;
    const char* dateText;
};

class BuildDateTextTest : public ::testing::TestWithParam<DateCase> {
protected:
    void TearDown() override { Lang = 0; }
};
} // namespace

// Lang is set before BuildDateText because the month names and the joining word follow it.
TEST_P(BuildDateTextTest, FollowsTheMonthTableAndTheLanguage)
{
    const DateCase& c = GetParam();
    Lang = static_cast<std::int8_t>(c.lang);
    const auto fields = SplitBuildDate(QString::fromUtf8(c.buildDate));
    ASSERT_TRUE(fields);
    EXPECT_EQ(BuildDateText(*fields), QString::fromUtf8(c.dateText));
}

// A one-digit day padded with a blank, as in "Dec  5", gives "5". "Xyz" and lower-case "may" are
// not found in the month table and give the first month's name, so the lookup is case-sensitive.
INSTANTIATE_TEST_SUITE_P(Dates, BuildDateTextTest,
                         ::testing::Values(DateCase{"Dec  5 2018", 0, " от 5 декабря 2018 г."},
                                           DateCase{"May 17 2017", 0, " от 17 мая 2017 г."},
                                           DateCase{"May 17 2017", 1, " of 17 may 2017 г."},
                                           DateCase{"Apr  1 2020", 1, " of 1 apri 2020 г."},
                                           DateCase{"Sep 30 2024", 0, " от 30 сентября 2024 г."},
                                           DateCase{"Xyz  3 2019", 0, " от 3 января 2019 г."},
                                           DateCase{"may 17 2017", 1, " of 17 january 2017 г."}));

// Leading blanks are skipped, then the month takes at most three characters. Tracing "December 5
// 2018": "Dec", then "em" for the two-character day, then "ber", which stops at the blank; " 5
// 2018" is ignored.
TEST(SplitBuildDate, FieldsTakeAtMostTheirWidthAfterSkippingBlanks)
{
    const auto padded = SplitBuildDate(QStringLiteral("  Dec  5 2018"));
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->month, QStringLiteral("Dec"));
    EXPECT_EQ(padded->day, QStringLiteral("5"));
    EXPECT_EQ(padded->year, QStringLiteral("2018"));

    const auto longWords = SplitBuildDate(QStringLiteral("December 5 2018"));
    ASSERT_TRUE(longWords);
    EXPECT_EQ(longWords->month, QStringLiteral("Dec"));
    EXPECT_EQ(longWords->day, QStringLiteral("em"));
    EXPECT_EQ(longWords->year, QStringLiteral("ber"));
}

// Trailing blanks do not make a third field: "May 17   " still has only two.
TEST(SplitBuildDate, FewerThanThreeFieldsGiveNothing)
{
    for (const char* date : {"", "   ", "May", "May 17", "May 17   "})
        EXPECT_FALSE(SplitBuildDate(QString::fromUtf8(date))) << date;
}

// The version line is "Версия " or "Version " plus FileVersion plus the date text; the English box
// reads the same block, and only its labels change language.
TEST_F(AboutBoxTest, FullVersionLineInBothLanguages)
{
    UseBlock(BlockWith(QStringLiteral("1.1.0"), QStringLiteral("© test")));
    const TAboutBox russian(services, nullptr, QStringLiteral("May 17 2017"));
    EXPECT_EQ(russian.windowTitle(), QStringLiteral(" О программе "));
    EXPECT_EQ(russian.ProductName->text(), QStringLiteral("Измеритель теплопроводности"));
    EXPECT_EQ(russian.Version->text(), QStringLiteral("Версия 1.1.0 от 17 мая 2017 г."));
    EXPECT_EQ(russian.txtCopyright->text(), QStringLiteral("© test"));
    EXPECT_EQ(russian.Comments->text(), QStringLiteral("тел./факс. "));
    EXPECT_EQ(russian.Label2->text(), QStringLiteral(" многоканальный "));

    Lang = 1;
    const TAboutBox english(services, nullptr, QStringLiteral("May 17 2017"));
    EXPECT_EQ(english.windowTitle(), QStringLiteral(" About "));
    EXPECT_EQ(english.ProductName->text(), QStringLiteral("Measuring of heat conductivity"));
    EXPECT_EQ(english.Version->text(), QStringLiteral("Version 1.1.0 of 17 may 2017 г."));
    EXPECT_EQ(english.Comments->text(), QStringLiteral("tel./fax"));
    EXPECT_EQ(english.Label2->text(), QStringLiteral(" multichannel "));
}

TEST_F(AboutBoxTest, ProgramsOwnBlockAndBuildDateGiveTheBuiltVersion)
{
    const TAboutBox box(services);
    const auto date = SplitBuildDate(ProgramBuildDate());
    ASSERT_TRUE(date);
    EXPECT_EQ(box.Version->text(), QStringLiteral("Версия " TLM_PROJECT_VERSION) + BuildDateText(*date));
    EXPECT_NE(box.txtCopyright->text(), QStringLiteral("Copyright"));
}

TEST_F(AboutBoxTest, WithoutABlockOnlyCaptionAndProductNameAreSet)
{
    UseBlock(QByteArray());
    const TAboutBox box(services, nullptr, QStringLiteral("May 17 2017"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral(" О программе "));
    EXPECT_EQ(box.ProductName->text(), QStringLiteral("Измеритель теплопроводности"));
    ExpectDesignTexts(box, false);
}

// "May 17" has no year, so SplitBuildDate fails; the caption is already set, but the contact
// labels keep their design texts.
TEST_F(AboutBoxTest, DateThatDoesNotSplitStopsBeforeTheContacts)
{
    UseBlock(BlockWith(QStringLiteral("1.1.0"), QStringLiteral("© test")));
    const TAboutBox box(services, nullptr, QStringLiteral("May 17"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral(" О программе "));
    ExpectDesignTexts(box, false);
}

TEST_F(AboutBoxTest, MissingOrShortTranslationKeepsVersionAndCopyright)
{
    const QByteArray strings = VersionBlockBuilder()
                                   .AddString(StringFileInfoPath(kRussianKey, u"FileVersion"), QStringLiteral("1.1.0"))
                                   .AddString(StringFileInfoPath(kRussianKey, u"LegalCopyright"), QStringLiteral("©"))
                                   .Build();
    const QByteArray shortTranslation = VersionBlockBuilder()
                                            .AddValue(kTranslationPath.toString(), QByteArray("\x19\x04", 2))
                                            .AddString(StringFileInfoPath(kRussianKey, u"FileVersion"), "1.1.0")
                                            .Build();
    for (const QByteArray& block : {strings, shortTranslation}) {
        UseBlock(block);
        const TAboutBox box(services, nullptr, QStringLiteral("May 17 2017"));
        ExpectDesignTexts(box, true);
    }
}

TEST_F(AboutBoxTest, MissingStringsKeepTheirDesignTexts)
{
    UseBlock(VersionBlockBuilder()
                 .AddTranslation(0x0419, 0x04E3)
                 .AddString(StringFileInfoPath(kRussianKey, u"LegalCopyright"), QStringLiteral("© test"))
                 .Build());
    const TAboutBox noVersion(services, nullptr, QStringLiteral("May 17 2017"));
    EXPECT_EQ(noVersion.Version->text(), QStringLiteral("Version"));
    EXPECT_EQ(noVersion.txtCopyright->text(), QStringLiteral("© test"));

    UseBlock(VersionBlockBuilder()
                 .AddTranslation(0x0419, 0x04E3)
                 .AddString(StringFileInfoPath(kRussianKey, u"FileVersion"), QStringLiteral("1.1.0"))
                 .Build());
    const TAboutBox noCopyright(services, nullptr, QStringLiteral("May 17 2017"));
    EXPECT_EQ(noCopyright.Version->text(), QStringLiteral("Версия 1.1.0 от 17 мая 2017 г."));
    EXPECT_EQ(noCopyright.txtCopyright->text(), QStringLiteral("Copyright"));
}

// The translation chooses the "040904B0" table, so "2.0" is shown rather than the Russian key's
// "9.9"; the date text stays Russian because it follows Lang, not the block.
TEST_F(AboutBoxTest, StringTableIsTheOneTheTranslationNames)
{
    UseBlock(VersionBlockBuilder()
                 .AddTranslation(0x0409, 0x04B0)
                 .AddString(StringFileInfoPath(kRussianKey, u"FileVersion"), QStringLiteral("9.9"))
                 .AddString(StringFileInfoPath(u"040904B0", u"FileVersion"), QStringLiteral("2.0"))
                 .Build());
    const TAboutBox box(services, nullptr, QStringLiteral("Jan  2 2021"));
    EXPECT_EQ(box.Version->text(), QStringLiteral("Версия 2.0 от 2 января 2021 г."));
}

TEST_F(AboutBoxTest, BlockThatCannotBeReadStopsAfterTheContacts)
{
    const QByteArray block = BlockWith(QStringLiteral("1.1.0"), QStringLiteral("© test"));
    // The count is held in a shared_ptr because the source is a copyable function: every copy then
    // shares one counter, and only the first read gets the block.
    auto calls = std::make_shared<int>(0);
    services.SetVersionBlockSource([block, calls] { return ++*calls == 1 ? block : QByteArray(); });
    const TAboutBox box(services, nullptr, QStringLiteral("May 17 2017"));
    ExpectDesignTexts(box, true);
}

// The opened URL must equal "mailto:", the e-mail label's text, "?Subject=" and the application
// display name joined as they are, for a one-letter title and for one with Cyrillic letters and
// blanks.
TEST_F(AboutBoxTest, MailLinkPassesTheTitleUnencoded)
{
    RecordShellOpens();
    TAboutBox box(services, nullptr, QStringLiteral("May 17 2017"), kContacts);
    box.show();
    for (const QString& title : {QStringLiteral("T"), QStringLiteral("ТЛМ program 1.1")}) {
        QGuiApplication::setApplicationDisplayName(title);
        QTest::mouseClick(box.LabelEMail, Qt::LeftButton);
        ASSERT_FALSE(opened_.empty());
        EXPECT_EQ(opened_.back().toString(),
                  QStringLiteral("mailto:") + box.LabelEMail->text() + QStringLiteral("?Subject=") + title);
    }
    EXPECT_EQ(opened_.size(), 2u);
}

// The web label and the picture both open http with the web label's text as host; Label1 is no
// link, so clicking it leaves two URLs.
TEST_F(AboutBoxTest, WebLabelAndPictureOpenTheWebPage)
{
    RecordShellOpens();
    TAboutBox box(services, nullptr, QStringLiteral("May 17 2017"), kContacts);
    box.show();
    QTest::mouseClick(box.LabelWWW, Qt::LeftButton);
    QTest::mouseClick(box.ProgramIcon, Qt::LeftButton);
    ASSERT_EQ(opened_.size(), 2u);
    for (const QUrl& url : opened_) {
        EXPECT_EQ(url.scheme(), QStringLiteral("http"));
        EXPECT_EQ(url.host(), box.LabelWWW->text());
    }
    QTest::mouseClick(box.Label1, Qt::LeftButton);
    EXPECT_EQ(opened_.size(), 2u);
}

// A fixed size of 303 × 226 with an 81 × 65 scaled picture; every label on Panel1 must lie inside
// the panel's rectangle.
TEST_F(AboutBoxTest, DesignedAsAFixedDialogWithLinksAndADefaultButton)
{
    const TAboutBox box(services, nullptr, QStringLiteral("May 17 2017"), kContacts);
    EXPECT_EQ(box.size(), QSize(303, 226));
    EXPECT_EQ(box.ProgramIcon->size(), QSize(81, 65));
    EXPECT_TRUE(box.ProgramIcon->hasScaledContents());
    EXPECT_FALSE(box.ProgramIcon->pixmap().isNull());
    EXPECT_FALSE(box.ProgramIcon->toolTip().isEmpty());
    EXPECT_TRUE(box.Label1->wordWrap());
    EXPECT_EQ(box.LabelEMail->toolTip(), QStringLiteral("Написать письмо"));
    for (const QLabel* link : {box.ProgramIcon, box.LabelEMail, box.LabelWWW})
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    for (const QLabel* link : {box.LabelEMail, box.LabelWWW}) {
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    }
    EXPECT_EQ(box.OKButton->text(), QStringLiteral("OK"));
    EXPECT_TRUE(box.OKButton->isDefault());
    for (const QLabel* label : box.Panel1->findChildren<QLabel*>())
        EXPECT_TRUE(box.Panel1->rect().contains(label->geometry())) << label->text().toStdString();
}

// The contacts come from the build's settings, which are empty unless given.
TEST_F(AboutBoxTest, TheBuildsContactsAreTheConfiguredOnes)
{
    // The macros come from the build's settings, so this test holds whatever contacts a build is
    // given.
    const MakerContacts built = BuildMakerContacts();
    EXPECT_EQ(built.Phones, QStringLiteral(TLM_CONFIGURED_MAKER_PHONES));
    EXPECT_EQ(built.EMail, QStringLiteral(TLM_CONFIGURED_MAKER_EMAIL));
    EXPECT_EQ(built.Web, QStringLiteral(TLM_CONFIGURED_MAKER_WEB));
}

// Without settings no contact line shows, and the picture is no link;
// each contact given brings its own line, stacked without gaps, all inside
// the panel. The licence is always shown.
TEST_F(AboutBoxTest, EachContactLineOnlyWithAValue)
{
    RecordShellOpens();
    UseBlock(BlockWith(QStringLiteral("1.1.0"), QStringLiteral("© test")));
    // given is a bit mask over the three contacts: 1 for phones, 2 for e-mail, 4 for web. For
    // example, 5 shows the phone lines and the web line and hides the e-mail line, and makes the
    // picture a link with a tooltip.
    for (int given = 0; given < 8; ++given) {
        SCOPED_TRACE(given);
        const MakerContacts contacts = {given & 1 ? kContacts.Phones : QString(),
                                        given & 2 ? kContacts.EMail : QString(), given & 4 ? kContacts.Web : QString()};
        TAboutBox box(services, nullptr, QStringLiteral("May 17 2017"), contacts);
        box.show();
        for (QLabel* phoneLine : {box.Comments, box.Label1, box.Label2})
            EXPECT_EQ(phoneLine->isVisible(), bool(given & 1));
        EXPECT_EQ(box.LabelEMail->isVisible(), bool(given & 2));
        EXPECT_EQ(box.LabelWWW->isVisible(), bool(given & 4));
        EXPECT_EQ(box.ProgramIcon->toolTip().isEmpty(), !(given & 4));
        EXPECT_TRUE(box.LabelLicence->isVisible());
        EXPECT_EQ(box.LabelLicence->text(), QStringLiteral("Лицензия: GNU GPL версии 3 или новее"));

        // A QRect's bottom() is y + height − 1, so a line starting at bottom + 1 follows the
        // visible line above it with no gap, counting from the licence line.
        int bottom = box.LabelLicence->geometry().bottom();
        for (QLabel* line : {box.Label1, box.Label2, box.LabelEMail, box.LabelWWW}) {
            if (!line->isVisible())
                continue;
            EXPECT_EQ(line->y(), bottom + 1) << line->text().toStdString();
            EXPECT_TRUE(box.Panel1->rect().contains(line->geometry())) << line->text().toStdString();
            bottom = line->geometry().bottom();
        }
        // The picture opens the web page only when a web address is given; the list is cleared so
        // the next mask starts from zero.
        QTest::mouseClick(box.ProgramIcon, Qt::LeftButton);
        EXPECT_EQ(opened_.size(), size_t(given & 4 ? 1 : 0));
        opened_.clear();
    }
}

TEST_F(AboutBoxTest, TheLicenceInEitherLanguage)
{
    for (int language : {0, 1}) {
        Lang = static_cast<std::int8_t>(language);
        const TAboutBox box(services, nullptr, QStringLiteral("May 17 2017"), MakerContacts{});
        EXPECT_EQ(box.LabelLicence->text(), LicenceText[language]);
        // A width below the size hint would cut the licence text in one of the languages.
        EXPECT_GE(box.LabelLicence->width(), box.LabelLicence->sizeHint().width()) << "the line is not cut";
    }
}

TEST_F(AboutBoxTest, OkButtonAndEnterCloseWithOk)
{
    for (const bool useEnter : {false, true}) {
        TAboutBox box(services, nullptr, QStringLiteral("May 17 2017"));
        // exec() blocks in its own event loop, so the click or Return key is queued with a zero
        // timer and runs once that loop starts; both must end the dialog with Accepted.
        QTimer::singleShot(0, &box, [&box, useEnter] {
            if (useEnter)
                QTest::keyClick(&box, Qt::Key_Return);
            else
                QTest::mouseClick(box.OKButton, Qt::LeftButton);
        });
        EXPECT_EQ(box.exec(), QDialog::Accepted);
    }
}

TEST_F(AboutBoxTest, ShownCentredOnTheMainWindow)
{
    QMainWindow mainWindow;
    mainWindow.setGeometry(200, 150, 684, 400);
    mainWindow.show();
    TAboutBox box(services, &mainWindow, QStringLiteral("May 17 2017"));
    box.show();
    // Centres may differ by up to two pixels in total, allowing for rounding when odd sizes are
    // halved.
    EXPECT_LE((box.frameGeometry().center() - mainWindow.frameGeometry().center()).manhattanLength(), 2);
}
