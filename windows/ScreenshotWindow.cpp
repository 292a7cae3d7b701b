#include "windows/ScreenshotWindow.h"

#include "link/ExchangeState.h"
#include "link/ExchangeWorker.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "windows/ExchangeWidgets.h"
#include "output/screen/ScreenRender.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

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

constexpr int kRenderPollMs = 500;
constexpr int kGaugeDone = 100;
const QSize kStartSize{215, 384};
constexpr int kColorBoxWidth = 96;

// The picture-file dialog's usual filter.
const QString kPictureFilter = QStringLiteral(
    "All (*.bmp *.ico *.emf *.wmf);;Bitmaps (*.bmp);;Icons (*.ico);;Enhanced Metafiles (*.emf);;Metafiles (*.wmf)");

struct NamedColor {
    const char* Name;
    QColor Color;
};

std::vector<NamedColor> StandardAndExtendedColors()
{
    return {
        {"Black", QColor(0x00, 0x00, 0x00)}, {"Maroon", QColor(0x80, 0x00, 0x00)},
        {"Green", QColor(0x00, 0x80, 0x00)}, {"Olive", QColor(0x80, 0x80, 0x00)},
        {"Navy", QColor(0x00, 0x00, 0x80)}, {"Purple", QColor(0x80, 0x00, 0x80)},
        {"Teal", QColor(0x00, 0x80, 0x80)}, {"Gray", QColor(0x80, 0x80, 0x80)},
        {"Silver", QColor(0xC0, 0xC0, 0xC0)}, {"Red", QColor(0xFF, 0x00, 0x00)},
        {"Lime", QColor(0x00, 0xFF, 0x00)}, {"Yellow", QColor(0xFF, 0xFF, 0x00)},
        {"Blue", QColor(0x00, 0x00, 0xFF)}, {"Fuchsia", QColor(0xFF, 0x00, 0xFF)},
        {"Aqua", QColor(0x00, 0xFF, 0xFF)}, {"White", QColor(0xFF, 0xFF, 0xFF)},
        {"MoneyGreen", QColor(0xC0, 0xDC, 0xC0)}, {"SkyBlue", QColor(0xA6, 0xCA, 0xF0)},
        {"Cream", QColor(0xFF, 0xFB, 0xF0)}, {"MedGray", QColor(0xA0, 0xA0, 0xA4)},
    };
}

// System colours as the desktop's palette gives them.
std::vector<NamedColor> SystemColors(const QPalette& palette)
{
    return {
        {"Background", palette.color(QPalette::Window)},
        {"Highlight", palette.color(QPalette::Highlight)},
        {"HighlightText", palette.color(QPalette::HighlightedText)},
        {"Window", palette.color(QPalette::Base)},
        {"WindowText", palette.color(QPalette::WindowText)},
        {"BtnFace", palette.color(QPalette::Button)},
        {"BtnText", palette.color(QPalette::ButtonText)},
        {"BtnShadow", palette.color(QPalette::Dark)},
        {"BtnHighlight", palette.color(QPalette::Light)},
        {"3DDkShadow", palette.color(QPalette::Shadow)},
        {"3DLight", palette.color(QPalette::Midlight)},
        {"GrayText", palette.color(QPalette::Disabled, QPalette::Text)},
        {"InfoText", palette.color(QPalette::ToolTipText)},
        {"InfoBk", palette.color(QPalette::ToolTipBase)},
    };
}

QIcon Swatch(const QColor& color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    return QIcon(pixmap);
}

} // namespace

// ---- TImage ---------------------------------------------------------------------

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::SetPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void TImage::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    // Pixels of the display stay sharp squares when enlarged.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect(), picture_);
}

// ---- TColorBox ------------------------------------------------------------------

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent)
{
    auto add = [this](const std::vector<NamedColor>& colors) {
        for (const auto& entry : colors)
            addItem(Swatch(entry.Color), QString::fromLatin1(entry.Name), entry.Color);
    };
    add(StandardAndExtendedColors());
    add(SystemColors(palette()));
}

QColor TColorBox::Selected() const
{
    return currentData().value<QColor>();
}

void TColorBox::SetSelected(const QColor& color)
{
    for (int i = 0; i < count(); ++i) {
        if (itemData(i).value<QColor>() == color) {
            setCurrentIndex(i);
            return;
        }
    }
}

// ---- TForm5 ---------------------------------------------------------------------

TForm5::TForm5(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
              | Qt::WindowCloseButtonHint)
{
    QFont interfaceFont = font();
    interfaceFont.setPixelSize(14);
    setFont(interfaceFont);

    Image1 = new TImage(this);
    CGauge1 = new QProgressBar(this);
    CGauge1->setTextVisible(false);
    CGauge1->setFixedHeight(17);
    CGauge1->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #808080; background: white; }"
                                          "QProgressBar::chunk { background: navy; }"));
    CGauge1->setVisible(false);
    Button1 = new QPushButton(this);
    CheckBox1 = new QCheckBox(this);
    CheckBox2 = new QCheckBox(this);
    ColorBox1 = new TColorBox(this);
    ColorBox1->SetSelected(Qt::black);
    Label1 = new QLabel(this);
    ColorBox2 = new TColorBox(this);
    ColorBox2->SetSelected(Qt::white);
    Label2 = new QLabel(this);
    Label3 = new QLabel(this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(kRenderPollMs);
    OpenPictureDialog1 = new TFileDialog(TFileDialog::Kind::Save, this);
    OpenPictureDialog1->Filter = kPictureFilter;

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
    for (auto [box, label] : {std::pair{ColorBox1, Label1}, std::pair{ColorBox2, Label2}}) {
        box->setFixedWidth(kColorBoxWidth);
        label->setWordWrap(true);
        colors->addWidget(box, row, 0);
        colors->addWidget(label, row, 1);
        ++row;
    }
    colors->setColumnStretch(1, 1);
    layout->addLayout(colors);
    layout->addWidget(Label3);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(CheckBox1); });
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
    setMinimumSize(kStartSize);
    CGauge1->setRange(0, kGaugeDone);
}

void TForm5::Button1Click(QObject*)
{
    if (RefuseSecondExchange())
        return;
    // The gauge still shows the 100 of the last read until the new worker
    // reports; that must not pass for the end of this one.
    CGauge1->setValue(0);
    worker_ = StartOperation(opReadScreen, new ExchangeWidgets(this, CGauge1, nullptr, Label3));
    Timer1->start();
    CGauge1->setVisible(true);
    Button1->setEnabled(false);
}

void TForm5::Timer1Timer(QObject*)
{
    if (CGauge1->value() != kGaugeDone)
        return;
    RenderScreen();
    if (CheckBox1->isChecked() && !OpenPictureDialog1->FileName.isEmpty())
        SavePicture();
    if (CheckBox2->isChecked())
        CopyPicture();
    Timer1->stop();
    CGauge1->setVisible(false);
    Button1->setEnabled(true);
}

void TForm5::CheckBox1Click(QObject*)
{
    if (CheckBox1->isChecked())
        OpenPictureDialog1->Execute(this);
}

void TForm5::RenderScreen()
{
    if (NewGeneration) {
        Image1->SetPicture(RenderNewScreen(ScreenImageNew));
        resize(kNewWindowSize);
    } else {
        Image1->SetPicture(RenderOldScreen(ScreenImageOld, ColorBox1->Selected(), ColorBox2->Selected()));
        resize(kOldWindowSize);
    }
}

void TForm5::SavePicture()
{
    // A bitmap file whatever the name's extension; an existing file is replaced.
    const QString& fileName = OpenPictureDialog1->FileName;
    if (!Image1->Picture().save(fileName, "BMP"))
        MessageBox(Tr(ScreenshotTexts.CannotWrite) + QLatin1Char('\n') + fileName, Tr(MainTexts.Error),
            MessageIcon::Error);
}

void TForm5::CopyPicture()
{
    QGuiApplication::clipboard()->setImage(Image1->Picture());
}

void TForm5::closeEvent(QCloseEvent* event)
{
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
