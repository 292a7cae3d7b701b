/*
 * Reads the meter's display through a worker on the window's port and turns it into a picture,
 * which can be written to a bitmap file and copied to the clipboard. Update starts the read and
 * gives the worker an ExchangeWidgets view. The view drives the gauge and Label3 and stores the
 * screen read in image_. A timer then polls until the gauge is full and an image is held; at that
 * point it renders, saves, copies and gives the window back. TImage only displays the rendered
 * picture, while the two TColorBox lists supply the pen and background colours for an
 * old-generation display. Closing or destroying the window detaches the worker, so the worker
 * never touches the dialog afterwards.
 */
#include "windows/ScreenshotWindow.h"

#include "link/ExchangeWorker.h"
#include "link/MeterPort.h"
#include "output/screen/ScreenRender.h"
#include "platform/FileDialog.h"
#include "platform/FileReplacement.h"
#include "platform/PlatformServices.h"
#include "windows/ExchangeWidgets.h"
#include "windows/HelpWindow.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>

const TScreenshotTexts ScreenshotTexts{
    {QStringLiteral("Скриншот"), QStringLiteral("Screenshot")},
    {QStringLiteral("Обновить"), QStringLiteral("Update")},
    {QStringLiteral("сохранять в *.bmp"), QStringLiteral("save to *.bmp")},
    {QStringLiteral("сохранять в буфер"), QStringLiteral("save to clipboard")},
    {QStringLiteral("цвет фона"), QStringLiteral("background color")},
    {QStringLiteral("цвет надписи"), QStringLiteral("pen color")},
    {QStringLiteral("Скриншот не считан"), QStringLiteral("Screenshot not readed")},
    {QStringLiteral("Не удалось записать файл"), QStringLiteral("Cannot write the file")},
};

namespace {

// Timer1's interval, so a finished read is noticed at most this long after the gauge fills.
constexpr int kRenderPollMs = 500;
// The gauge's full value: FormCreate sets its range to 0..kGaugeDone, and Timer1Timer treats
// reaching it as the end of the read.
constexpr int kGaugeDone = 100;
// Starting and smallest size of the window; RenderScreen later resizes to kNewWindowSize or
// kOldWindowSize by the display's generation.
const QSize kStartSize{215, 384};
// Wide enough for the Russian names of black and white; the open list is as
// wide as its longest name.
constexpr int kColorBoxWidth = 116;

// The display is saved as a bitmap, so the dialog offers bitmaps only.
const TextPair kBitmapFilter = {QStringLiteral("Рисунки BMP (*.bmp)"), QStringLiteral("Bitmaps (*.bmp)")};

// One list entry: the name in both interface languages and the colour that becomes the item's
// data.
struct NamedColor {
    TextPair Name;
    QColor Color;
};

// Builds a TextPair from UTF-16 literals, so the Cyrillic names reach QString as the UTF-16 the
// language stores for u"" literals.
TextPair Named(const char16_t* russian, const char16_t* english)
{
    return {QString::fromUtf16(russian), QString::fromUtf16(english)};
}

// Fixed colours in a fixed order. SetSelected takes the first match, so a value that the system
// colours repeat still selects the entry from this list.
std::vector<NamedColor> StandardAndExtendedColors()
{
    return {
        {Named(u"Чёрный", u"Black"), QColor(0x00, 0x00, 0x00)},
        {Named(u"Тёмно-красный", u"Maroon"), QColor(0x80, 0x00, 0x00)},
        {Named(u"Зелёный", u"Green"), QColor(0x00, 0x80, 0x00)},
        {Named(u"Оливковый", u"Olive"), QColor(0x80, 0x80, 0x00)},
        {Named(u"Тёмно-синий", u"Navy"), QColor(0x00, 0x00, 0x80)},
        {Named(u"Фиолетовый", u"Purple"), QColor(0x80, 0x00, 0x80)},
        {Named(u"Сине-зелёный", u"Teal"), QColor(0x00, 0x80, 0x80)},
        {Named(u"Серый", u"Gray"), QColor(0x80, 0x80, 0x80)},
        {Named(u"Серебристый", u"Silver"), QColor(0xC0, 0xC0, 0xC0)},
        {Named(u"Красный", u"Red"), QColor(0xFF, 0x00, 0x00)},
        {Named(u"Ярко-зелёный", u"Lime"), QColor(0x00, 0xFF, 0x00)},
        {Named(u"Жёлтый", u"Yellow"), QColor(0xFF, 0xFF, 0x00)},
        {Named(u"Синий", u"Blue"), QColor(0x00, 0x00, 0xFF)},
        {Named(u"Пурпурный", u"Fuchsia"), QColor(0xFF, 0x00, 0xFF)},
        {Named(u"Голубой", u"Aqua"), QColor(0x00, 0xFF, 0xFF)},
        {Named(u"Белый", u"White"), QColor(0xFF, 0xFF, 0xFF)},
        {Named(u"Серо-зелёный", u"MoneyGreen"), QColor(0xC0, 0xDC, 0xC0)},
        {Named(u"Небесно-голубой", u"SkyBlue"), QColor(0xA6, 0xCA, 0xF0)},
        {Named(u"Кремовый", u"Cream"), QColor(0xFF, 0xFB, 0xF0)},
        {Named(u"Средне-серый", u"MedGray"), QColor(0xA0, 0xA0, 0xA4)},
    };
}

// System colours as the desktop's palette gives them.
std::vector<NamedColor> SystemColors(const QPalette& palette)
{
    // Each colour is read from the palette passed at the call, so a box holds the desktop colours
    // of the moment it was built; a later palette change does not reach it.
    return {
        {Named(u"Фон", u"Background"), palette.color(QPalette::Window)},
        {Named(u"Выделение", u"Highlight"), palette.color(QPalette::Highlight)},
        {Named(u"Текст выделения", u"HighlightText"), palette.color(QPalette::HighlightedText)},
        {Named(u"Окно", u"Window"), palette.color(QPalette::Base)},
        {Named(u"Текст окна", u"WindowText"), palette.color(QPalette::WindowText)},
        {Named(u"Кнопка", u"BtnFace"), palette.color(QPalette::Button)},
        {Named(u"Текст кнопки", u"BtnText"), palette.color(QPalette::ButtonText)},
        {Named(u"Тень кнопки", u"BtnShadow"), palette.color(QPalette::Dark)},
        {Named(u"Блик кнопки", u"BtnHighlight"), palette.color(QPalette::Light)},
        {Named(u"Тёмная тень", u"3DDkShadow"), palette.color(QPalette::Shadow)},
        {Named(u"Светлая грань", u"3DLight"), palette.color(QPalette::Midlight)},
        {Named(u"Серый текст", u"GrayText"), palette.color(QPalette::Disabled, QPalette::Text)},
        {Named(u"Текст подсказки", u"InfoText"), palette.color(QPalette::ToolTipText)},
        {Named(u"Фон подсказки", u"InfoBk"), palette.color(QPalette::ToolTipBase)},
    };
}

// A 16 by 12 icon filled with the colour and framed in black, so white and other light colours
// stay visible in the list.
QIcon Swatch(const QColor& color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // With the default one-pixel pen, a rectangle to width-1 and height-1 lands on the outermost
    // pixels, for example columns 0 and 15 of 16.
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    return QIcon(pixmap);
}

} // namespace

// ---- TImage ---------------------------------------------------------------------

TImage::TImage(QWidget* parent) : QWidget(parent)
{}

void TImage::SetPicture(const QImage& picture)
{
    picture_ = picture;
    // Schedules a repaint rather than painting at once.
    update();
}

void TImage::paintEvent(QPaintEvent*)
{
    // Before the first read there is nothing to draw, and the control stays blank.
    if (picture_.isNull())
        return;
    QPainter painter(this);
    // Pixels of the display stay sharp squares when enlarged.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(PictureRect(), picture_);
}

QRect TImage::PictureRect() const
{
    // The same rectangle paintEvent draws into, derived from the picture's size and the control's
    // current rectangle.
    return FittedPictureRect(picture_.size(), rect());
}

// ---- TColorBox ------------------------------------------------------------------

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent)
{
    // Each entry keeps its QColor as item data, which Selected and SetSelected compare against.
    auto add = [this](const std::vector<NamedColor>& colors) {
        for (const auto& entry : colors)
            addItem(Swatch(entry.Color), Tr(entry.Name), entry.Color);
    };
    add(StandardAndExtendedColors());
    // Added after the fixed colours, so system entries come last.
    add(SystemColors(palette()));
    // The open list is as wide as its widest entry plus a small margin, while the closed box keeps
    // the fixed width the window gives it.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 8);
}

QColor TColorBox::Selected() const
{
    // Reads the colour back from the current item's data.
    return currentData().value<QColor>();
}

void TColorBox::SetSelected(const QColor& color)
{
    // Scans from the top and stops at the first equal colour; a colour not in the list leaves the
    // current selection as it was.
    for (int i = 0; i < count(); ++i) {
        if (itemData(i).value<QColor>() == color) {
            setCurrentIndex(i);
            return;
        }
    }
}

// ---- TForm5 ---------------------------------------------------------------------

TForm5::TForm5(PlatformServices& services, QWidget* parent, MeterPort* port)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      services_(services), ownPort_(port ? nullptr : std::make_unique<MeterPort>()), port_(port ? port : ownPort_.get())
{
    GiveHelpPage(this, services_, QStringLiteral("screenshot.html"));
    // ownPort_ is declared before port_, so port_ is initialised from an already-made own port
    // when none is passed. Only that own port is given the wait from services; a passed port keeps
    // its owner's settings.
    if (ownPort_)
        ownPort_->SetWait(services_.ExchangeWait());
    QFont interfaceFont = font();
    // The size is set in pixels rather than points.
    interfaceFont.setPixelSize(14);
    setFont(interfaceFont);

    Image1 = new TImage(this);
    CGauge1 = new QProgressBar(this);
    CGauge1->setTextVisible(false);
    CGauge1->setFixedHeight(17);
    CGauge1->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #808080; background: white; }"
                                          "QProgressBar::chunk { background: navy; }"));
    // The gauge is shown only while a read runs: Button1Click shows it and EndRead hides it.
    CGauge1->setVisible(false);
    Button1 = new QPushButton(this);
    CheckBox1 = new QCheckBox(this);
    CheckBox2 = new QCheckBox(this);
    ColorBox1 = new TColorBox(this);
    // Pen defaults to black and background to white; each selects the first matching entry, the
    // standard Black and White.
    ColorBox1->SetSelected(Qt::black);
    Label1 = new QLabel(this);
    ColorBox2 = new TColorBox(this);
    ColorBox2->SetSelected(Qt::white);
    Label2 = new QLabel(this);
    Label3 = new QLabel(this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(kRenderPollMs);
    // A save dialog despite the member's name. The chosen name stays in FileName, which
    // Timer1Timer checks before saving.
    OpenPictureDialog1 = new TFileDialog(TFileDialog::Kind::Save, services_, this);
    OpenPictureDialog1->Filter = Tr(kBitmapFilter);
    OpenPictureDialog1->DefaultExt = QStringLiteral("bmp");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(Image1, 1);
    layout->addWidget(CGauge1);
    layout->addWidget(Button1);
    layout->addWidget(CheckBox1);
    layout->addWidget(CheckBox2);
    // Both colour lists as wide as each other, their labels beside them taking
    // a second line when the window is too narrow for the text.
    auto* colors = new QGridLayout;
    colors->setHorizontalSpacing(4);
    colors->setVerticalSpacing(4);
    int row = 0;
    // Each colour box sits in column 0 with its label in column 1 of its own row, pen colour first
    // and background second.
    for (auto [box, label] : {std::pair{ColorBox1, Label1}, std::pair{ColorBox2, Label2}}) {
        box->setFixedWidth(kColorBoxWidth);
        label->setWordWrap(true);
        colors->addWidget(box, row, 0);
        colors->addWidget(label, row, 1);
        ++row;
    }
    // Only the label column stretches, so extra width goes to the labels and the boxes keep their
    // fixed width.
    colors->setColumnStretch(1, 1);
    layout->addLayout(colors);
    layout->addWidget(Label3);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(CheckBox1); });
    // Texts, sizes and the gauge range are set here, after the widgets exist, because FormCreate
    // touches them.
    FormCreate(this);
}

TForm5::~TForm5()
{
    StopWorker();
}

void TForm5::FormCreate(QObject*)
{
    setWindowTitle(Tr(ScreenshotTexts.Caption));
    Button1->setText(Tr(ScreenshotTexts.Update));
    CheckBox1->setText(Tr(ScreenshotTexts.SaveToBmp));
    CheckBox2->setText(Tr(ScreenshotTexts.SaveToClipboard));
    Label2->setText(Tr(ScreenshotTexts.BackgroundColor));
    Label1->setText(Tr(ScreenshotTexts.PenColor));
    setSizeGripEnabled(true);
    resize(kStartSize);
    // The start size is also the minimum, so the window can grow but never shrink below it.
    setMinimumSize(kStartSize);
    CGauge1->setRange(0, kGaugeDone);
}

void TForm5::Button1Click(QObject*)
{
    // While another exchange holds the port, the click does nothing.
    if (RefuseSecondExchange(services_, *port_))
        return;
    // The gauge still shows the 100 of the last read until the new worker
    // reports; that must not pass for the end of this one.
    CGauge1->setValue(0);
    // Clearing the last image keeps the timer from rendering it again before the new read brings
    // its own.
    image_.reset();
    // The view reports the exchange's progress into CGauge1 and its messages into Label3.
    auto* view = new ExchangeWidgets(services_, this, CGauge1, nullptr, Label3);
    // The image is only stored here; rendering waits for Timer1Timer to see the gauge at its end.
    view->OnScreenTaken = [this](const ScreenRead& read) { image_ = read; };
    // A read that ends without an image (another program holds the meter)
    // gives the window back at once.
    view->OnEnded = [this] {
        if (!image_)
            EndRead();
    };
    // worker_ is a QPointer, so it turns null by itself once the worker object is destroyed.
    worker_ = port_->Start(opReadScreen, view);
    Timer1->start();
    CGauge1->setVisible(true);
    // Update stays disabled until EndRead, so this window cannot start a second read meanwhile.
    Button1->setEnabled(false);
}

void TForm5::Timer1Timer(QObject*)
{
    // Nothing happens until the gauge reads kGaugeDone and an image is held; any other tick just
    // waits for the next one.
    if (CGauge1->value() != kGaugeDone || !image_)
        return;
    RenderScreen();
    // Dropped once rendered, so a later tick finds no image and cannot render or save twice.
    image_.reset();
    // Saving needs the box ticked and a name chosen; with the box ticked but no name, nothing is
    // written.
    if (CheckBox1->isChecked() && !OpenPictureDialog1->FileName.isEmpty())
        SavePicture();
    if (CheckBox2->isChecked())
        CopyPicture();
    // Stops the timer, hides the gauge and re-enables Update.
    EndRead();
}

void TForm5::EndRead()
{
    Timer1->stop();
    CGauge1->setVisible(false);
    Button1->setEnabled(true);
}

void TForm5::CheckBox1Click(QObject*)
{
    // Runs on every toggle, but the dialog opens only when the box becomes ticked. Unticking keeps
    // the chosen name for the next time.
    if (CheckBox1->isChecked())
        OpenPictureDialog1->Execute(this);
}

void TForm5::RenderScreen()
{
    // The read carries either a new- or an old-generation screen, and only the matching member is
    // dereferenced.
    if (image_->NewGeneration) {
        Image1->SetPicture(RenderNewScreen(*image_->New));
        resize(kNewWindowSize);
    } else {
        TScreenImageOld screen = *image_->Old;
        // Only the old-generation display takes colours: ColorBox1 as pen and ColorBox2 as
        // background. They are read at render time, so a change applies from the next read.
        Image1->SetPicture(RenderOldScreen(screen, ColorBox1->Selected(), ColorBox2->Selected()));
        resize(kOldWindowSize);
    }
}

void TForm5::SavePicture()
{
    // A bitmap file whatever the name's extension; an existing file is replaced.
    // Made in memory and saved as every file is, under the name's own bytes
    // (Qt's own file access would write a name that is no UTF-8 as another).
    // A read-only file is asked about at each save: it may have become one
    // since the name was chosen.
    const QString fileName = BitmapFileName(OpenPictureDialog1->FileName);
    const ReplacementConsent consent(services_, fileName);
    // A refused replacement ends the save without a message.
    if (consent.Refused())
        return;
    QByteArray bitmap;
    QBuffer buffer(&bitmap);
    buffer.open(QIODevice::WriteOnly);
    // EIO stands for a failure to encode the picture in memory. Otherwise the error is what
    // ReplaceFile returns after the bitmap is written through the name it hands the lambda, with
    // zero meaning success.
    const int error =
        !Image1->Picture().save(&buffer, "BMP")
            ? EIO
            : ReplaceFile(
                  fileName, [&bitmap](const QString& temporary) { return WriteWholeFile(temporary, bitmap); },
                  consent.Allowed());
    // The message names the file and adds the system's text for the error code.
    if (error != 0)
        services_.MessageBox(Tr(ScreenshotTexts.CannotWrite) + QLatin1Char('\n') + fileName + QLatin1Char('\n') +
                                 SystemErrorText(error, Lang == 0),
                             Tr(MainTexts.Error), MessageIcon::Error);
}

void TForm5::CopyPicture()
{
    // Copies the picture as rendered, colours applied, not the raw read.
    QGuiApplication::clipboard()->setImage(Image1->Picture());
}

void TForm5::closeEvent(QCloseEvent* event)
{
    // Detaching here covers a close during a read; the destructor calls StopWorker again for a
    // window destroyed without being closed.
    StopWorker();
    QDialog::closeEvent(event);
}

void TForm5::StopWorker()
{
    // The worker closes the meter and ends on its own, touching no widget.
    if (worker_)
        worker_->Detach();
    Timer1->stop();
}
