// The screenshot window against the simulated meter, through the real binding
// and the real libusb 0.1: reading, rendering, saving and copying.

#include "tests/windows/WindowTestSupport.h"

#include "output/screen/ScreenRender.h"
#include "platform/FileDialog.h"
#include "platform/FileReplacement.h"
#include "sim/Display.h"
#include "sim/SimulatedMeter.h"
#include "tests/support/TemporaryFolder.h"
#include "windows/ScreenshotWindow.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

using tlmsim::Generation;
using tlmsim::SimulatedMeter;

namespace {

// Runs the screenshot window against a simulated meter; each test makes its own SimulatedMeter
// before the window and works through the base fixture's services.
class ScreenshotWindow : public WindowTest {
protected:
    void TearDown() override
    {
        // The file-dialog handler is cleared before the base teardown, since some handlers capture
        // the test's local variables by reference.
        Services().SetFileDialogHandler({});
        WindowTest::TearDown();
    }

    // Presses Update and waits until the window is idle again.
    static bool ReadScreen(TForm5& form)
    {
        // Update disables the button until the worker has finished, so its re-enabling marks the
        // end of a read; RunUntil's result says whether that happened.
        form.Button1->click();
        return RunUntil([&] { return form.Button1->isEnabled(); });
    }

    static std::vector<std::uint8_t> DisplayOf(const SimulatedMeter& sim)
    {
        // A copy of the simulated meter's screen memory, taken through With, to compare the
        // picture with pixel by pixel.
        return sim.Meter().With([](const tlmsim::MeterModel& m) { return m.Screen(); });
    }

    void ChooseFile(const QString& name)
    {
        // Answers the window's file dialog as a user choosing name would; the handler stays set
        // until TearDown.
        Services().SetFileDialogHandler([name](TFileDialog& dialog) {
            dialog.FileName = name;
            return true;
        });
    }
};

QImage Rgb(const QImage& image)
{
    // Both sides are brought to one pixel format so that a picture read back from a file or the
    // clipboard compares by its pixels alone.
    return image.convertToFormat(QImage::Format_RGB32);
}

TEST_F(ScreenshotWindow, TextsAndStateWhenCreated)
{
    for (int lang : {0, 1}) {
        // Lang is set before each window is built, since the texts checked are those the window
        // takes when constructed.
        Lang = static_cast<std::int8_t>(lang);
        TForm5 form(Services());
        EXPECT_EQ(form.windowTitle(), lang ? QStringLiteral("Screenshot") : QStringLiteral("Скриншот"));
        EXPECT_EQ(form.Button1->text(), lang ? QStringLiteral("Update") : QStringLiteral("Обновить"));
        EXPECT_EQ(form.CheckBox1->text(), lang ? QStringLiteral("save to *.bmp") : QStringLiteral("сохранять в *.bmp"));
        EXPECT_EQ(form.CheckBox2->text(),
                  lang ? QStringLiteral("save to clipboard") : QStringLiteral("сохранять в буфер"));
        EXPECT_EQ(form.Label1->text(), lang ? QStringLiteral("pen color") : QStringLiteral("цвет надписи"));
        EXPECT_EQ(form.Label2->text(), lang ? QStringLiteral("background color") : QStringLiteral("цвет фона"));
        EXPECT_EQ(form.ColorBox1->Selected(), QColor(Qt::black));
        EXPECT_EQ(form.ColorBox2->Selected(), QColor(Qt::white));
        EXPECT_EQ(form.ColorBox1->currentText(), lang ? QStringLiteral("Black") : QStringLiteral("Чёрный"));
        EXPECT_EQ(form.ColorBox2->currentText(), lang ? QStringLiteral("White") : QStringLiteral("Белый"));
        EXPECT_EQ(form.OpenPictureDialog1->Filter,
                  lang ? QStringLiteral("Bitmaps (*.bmp)") : QStringLiteral("Рисунки BMP (*.bmp)"));
        EXPECT_EQ(form.OpenPictureDialog1->DefaultExt, QStringLiteral("bmp"));
        EXPECT_FALSE(form.CheckBox1->isChecked());
        EXPECT_FALSE(form.CheckBox2->isChecked());
        EXPECT_FALSE(form.Timer1->isActive());
        // The timer is not running until Update; its interval is 500 ms.
        EXPECT_EQ(form.Timer1->interval(), 500);
        // The gauge is hidden and the picture empty until the first read; the window starts at its
        // minimum size, 215×384.
        EXPECT_TRUE(form.CGauge1->isHidden());
        EXPECT_EQ(form.CGauge1->maximum(), 100);
        EXPECT_TRUE(form.Image1->Picture().isNull());
        EXPECT_EQ(form.size(), QSize(215, 384));
        EXPECT_EQ(form.minimumSize(), QSize(215, 384));
    }
}

// Every colour of the lists is named in the interface language: no name of
// the English lists stands in the Russian ones.
TEST_F(ScreenshotWindow, ColourNamesFollowTheLanguage)
{
    Lang = 1;
    // One box built under each language; Lang is left at 0.
    const TColorBox english;
    Lang = 0;
    const TColorBox russian;
    ASSERT_EQ(russian.count(), english.count());
    for (int i = 0; i < russian.count(); ++i) {
        // Both lists hold the same colours in the same order; only the names differ, and each
        // Russian name has at least one Cyrillic letter.
        EXPECT_EQ(russian.itemData(i), english.itemData(i)) << i;
        EXPECT_NE(russian.itemText(i), english.itemText(i)) << english.itemText(i).toStdString();
        EXPECT_TRUE(russian.itemText(i).contains(QRegularExpression(QStringLiteral("[а-яё]")))) << i;
    }
}

TEST_F(ScreenshotWindow, OldMeterDisplayInItsFrame)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::Old));
    const auto display = DisplayOf(sim);
    TForm5 form(Services());
    ASSERT_TRUE(ReadScreen(form));

    const QImage picture = form.Image1->Picture();
    // The 128×64 display inside a 2-pixel frame on each side: 128 + 4 = 132, 64 + 4 = 68.
    ASSERT_EQ(picture.size(), QSize(132, 68));
    int ink = 0;
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 64; ++y) {
            // Display pixel (x, y) lands at (x + 2, y + 2): pen colour where the meter's screen
            // has ink, background elsewhere.
            const bool pen = tlmsim::OldScreenPixel(display, x, y);
            ink += pen;
            ASSERT_EQ(picture.pixelColor(x + 2, y + 2), pen ? QColor(Qt::black) : QColor(Qt::white)) << x << ',' << y;
        }
    EXPECT_GT(ink, 100) << "the meter's reading screen has text on it";
    // The outer ring of the frame is in the pen colour, the inner ring in the background colour.
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(1, 1), QColor(Qt::white));
    // Reading the old display grows the window from 215×384 to 215×400.
    EXPECT_EQ(form.size(), QSize(215, 400));
    // However the window is sized, the display keeps its proportions.
    for (const QSize size : {QSize(215, 400), QSize(700, 420), QSize(260, 700)}) {
        form.resize(size);
        QCoreApplication::processEvents();
        const QRect shown = form.Image1->PictureRect();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(form.Image1->rect().contains(shown));
        // The shown rectangle keeps the picture's 132:68 ≈ 1.94 ratio within 0.05 and fills either
        // the view's full width or its full height.
        EXPECT_NEAR(double(shown.width()) / shown.height(), 132.0 / 68.0, 0.05) << size.width() << 'x' << size.height();
        EXPECT_TRUE(shown.width() == form.Image1->width() || shown.height() == form.Image1->height());
    }
    EXPECT_TRUE(form.CGauge1->isHidden());
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScreenshotWindow, NewMeterDisplayInColour)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::New));
    const auto display = DisplayOf(sim);
    TForm5 form(Services());
    ASSERT_TRUE(ReadScreen(form));

    const QImage picture = form.Image1->Picture();
    // The 240×320 colour display in the same 2-pixel frame: 244×324.
    ASSERT_EQ(picture.size(), QSize(244, 324));
    // The expected colour of each pixel is the meter's colour put through MyColor2TColor and
    // ColorFromTColor.
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 240; ++x)
            ASSERT_EQ(picture.pixelColor(x + 2, y + 2),
                      ColorFromTColor(MyColor2TColor(tlmsim::NewScreenPixel(display, x, y))))
                << x << ',' << y;
    EXPECT_EQ(picture.pixelColor(243, 323), QColor(Qt::black));
    // The colour display makes the window 300×600.
    EXPECT_EQ(form.size(), QSize(300, 600));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScreenshotWindow, AStale100IsNotTakenForTheEnd)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::Old));
    TForm5 form(Services());
    // A gauge left at 100 must not end the new read: Update resets it to 0, and a timer tick made
    // by hand before the worker has reported renders nothing.
    form.CGauge1->setValue(100);
    form.Button1->click();
    EXPECT_EQ(form.CGauge1->value(), 0);
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_FALSE(form.Button1->isEnabled());
    // The gauge is checked for visibility only when the window itself is shown.
    EXPECT_TRUE(form.CGauge1->isVisible() || !form.isVisible());
    form.Timer1Timer(form.Timer1);
    EXPECT_TRUE(form.Image1->Picture().isNull()) << "nothing rendered before the worker reported";
    ASSERT_TRUE(RunUntil([&] { return form.Button1->isEnabled(); }));
    EXPECT_FALSE(form.Image1->Picture().isNull());
}

TEST_F(ScreenshotWindow, ANewInkColourWaitsForTheNextUpdate)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::Old));
    TForm5 form(Services());
    ASSERT_TRUE(ReadScreen(form));
    const QImage before = form.Image1->Picture();
    // Changing colours re-renders nothing; the picture stays as it was until the next Update.
    form.ColorBox1->SetSelected(Qt::red);
    form.ColorBox2->SetSelected(Qt::yellow);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Image1->Picture(), before);

    ASSERT_TRUE(ReadScreen(form));
    const QImage after = form.Image1->Picture();
    EXPECT_EQ(after.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(after.pixelColor(1, 1), QColor(Qt::yellow));
    // Colours map one to one: a pixel is red now exactly where it was black before.
    for (int x = 0; x < 132; ++x)
        for (int y = 0; y < 68; ++y)
            ASSERT_EQ(after.pixelColor(x, y) == QColor(Qt::red), before.pixelColor(x, y) == QColor(Qt::black));
}

TEST_F(ScreenshotWindow, SavedAsABitmapWhateverTheExtensionAndCopied)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::New));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    // The chosen name ends in .png, yet the file must start with the BMP signature "BM".
    ChooseFile(path);
    TForm5 form(Services());
    form.CheckBox1->setChecked(true);
    // Checking the box runs the file dialog at once and keeps the chosen name.
    EXPECT_EQ(form.OpenPictureDialog1->FileName, path);
    form.CheckBox2->setChecked(true);
    // Cleared so the image found there afterwards can only come from this read.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(ReadScreen(form));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(2), QByteArray("BM"));
    file.close();
    const QImage saved(path, "BMP");
    EXPECT_EQ(Rgb(saved), Rgb(form.Image1->Picture()));
    EXPECT_EQ(Rgb(QGuiApplication::clipboard()->image()), Rgb(form.Image1->Picture()));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScreenshotWindow, ANameWithoutExtensionGetsBmp)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::Old));
    QTemporaryDir dir;
    ChooseFile(dir.filePath(QStringLiteral("экран")));
    TForm5 form(Services());
    form.CheckBox1->setChecked(true);
    ASSERT_TRUE(ReadScreen(form));
    // No extension: ".bmp" is added and nothing is written under the bare name.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("экран"))));
    QFile file(dir.filePath(QStringLiteral("экран.bmp")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(2), QByteArray("BM"));
    file.close();
    EXPECT_EQ(Rgb(QImage(file.fileName(), "BMP")), Rgb(form.Image1->Picture()));
    EXPECT_TRUE(Boxes().empty());
}

// A name whose bytes are no UTF-8 (one made on another system) is written
// under those very bytes, not under the text Qt would make of them.
TEST_F(ScreenshotWindow, ANameThatIsNoUtf8IsSavedUnderItsBytes)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::Old));
    TemporaryFolder dir;
    const QByteArray path = QFile::encodeName(dir.path()) + "/\xfd\xea\xf0\xe0\xed.bmp"; // "экран" in code page 1251
    ChooseFile(FileNameText(path));
    TForm5 form(Services());
    form.CheckBox1->setChecked(true);
    ASSERT_TRUE(ReadScreen(form));
    EXPECT_TRUE(Boxes().empty());
    // Opened by its raw bytes through POSIX calls, so no decoding of the name takes part.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << "not written under its bytes";
    char head[2] = {};
    EXPECT_EQ(::read(fd, head, 2), 2);
    ::close(fd);
    EXPECT_EQ(QByteArray(head, 2), QByteArray("BM"));
    // Counted by the system's own listing: Qt's would take the name for
    // one with U+FFFD, which is not there.
    int entries = 0;
    DIR* listing = ::opendir(QFile::encodeName(dir.path()).constData());
    ASSERT_NE(listing, nullptr);
    // Entries starting with a point are skipped, among them "." and "..".
    while (const dirent* entry = ::readdir(listing))
        entries += entry->d_name[0] != '.' ? 1 : 0;
    ::closedir(listing);
    EXPECT_EQ(entries, 1) << "no other file";
}

TEST_F(ScreenshotWindow, AnExistingFileIsReplacedOnEveryRead)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::Old));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.bmp"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Not a picture, so the comparison below holds only if the window replaced the file.
        old.write("not a picture");
    }
    ChooseFile(path);
    TForm5 form(Services());
    form.CheckBox1->setChecked(true);
    ASSERT_TRUE(ReadScreen(form));
    EXPECT_EQ(Rgb(QImage(path, "BMP")), Rgb(form.Image1->Picture()));
}

TEST_F(ScreenshotWindow, NoFileNameMeansNothingSavedAndNothingSaid)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::Old));
    int dialogs = 0;
    // The dialog is cancelled each time; the counter shows when the window opens it.
    Services().SetFileDialogHandler([&](TFileDialog&) {
        ++dialogs;
        return false;
    });
    TForm5 form(Services());
    form.CheckBox1->setChecked(true);
    form.CheckBox1->setChecked(false);
    EXPECT_EQ(dialogs, 1) << "unchecking runs no dialog";
    form.CheckBox1->setChecked(true);
    EXPECT_EQ(dialogs, 2);
    ASSERT_TRUE(ReadScreen(form));
    // After a cancelled dialog the read still completes, with no file name kept and no message.
    EXPECT_TRUE(form.OpenPictureDialog1->FileName.isEmpty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScreenshotWindow, AFileThatCannotBeWrittenIsReported)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::Old));
    const QString path = QStringLiteral("/nonexistent-folder/shot.bmp");
    ChooseFile(path);
    TForm5 form(Services());
    form.CheckBox1->setChecked(true);
    form.CheckBox2->setChecked(true);
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(ReadScreen(form));

    // Exactly one error box, naming the path after a line break; the clipboard copy still happens
    // and the window is ready for another read.
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Не удалось записать файл\n") + path);
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(boxes[0].Icon, MessageIcon::Error);
    EXPECT_EQ(Rgb(QGuiApplication::clipboard()->image()), Rgb(form.Image1->Picture()))
        << "the clipboard is filled all the same";
    EXPECT_TRUE(form.Button1->isEnabled());
}

TEST_F(ScreenshotWindow, ClosingTheWindowStopsItsWorker)
{
    tlmsim::Scenario s = tlmsim::DefaultScenario(Generation::New);
    // A meter that never answers keeps the worker retrying, which shows as the link error text.
    s.Fault.NeverAnswers = true;
    SimulatedMeter sim(s);
    auto* form = new TForm5(Services());
    form->show();
    form->Button1->click();
    ASSERT_TRUE(RunUntil([&] { return form->Label3->text() == Tr(WorkerTexts::LinkError); }, 10000))
        << "the worker keeps retrying the version";
    // Closing and deleting the window while its worker is still trying must end the exchange;
    // RunToExchangeEnd waits for that within the given limit.
    form->close();
    delete form;
    EXPECT_TRUE(RunToExchangeEnd(10000));
}

TEST_F(ScreenshotWindow, ASecondExchangeIsRefused)
{
    tlmsim::Scenario s = tlmsim::DefaultScenario(Generation::Old);
    s.Fault.NeverAnswers = true;
    SimulatedMeter sim(s);
    // Both opened from the main window: one meter between them.
    MeterPort port;
    // Both windows share one MeterPort: the second Update is refused with the busy message while
    // the first exchange runs, and that window returns to idle at once.
    TForm5 busy(Services(), nullptr, &port);
    busy.Button1->click();
    TForm5 form(Services(), nullptr, &port);
    form.Button1->click();
    EXPECT_TRUE(form.Button1->isEnabled());
    EXPECT_FALSE(form.Timer1->isActive());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, Tr(WorkerTexts::ExchangeBusy));
    busy.close();
}

} // namespace
