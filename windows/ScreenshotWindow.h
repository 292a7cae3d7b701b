#pragma once
// The screenshot window: "Update" has the worker read the meter's display;
// the read's outcome brings the image, and a timer waits for the gauge to
// reach 100, then the image becomes the picture, which may go to a bitmap
// file and the clipboard.

#include "link/ExchangeObserver.h"
#include "texts/MainTexts.h"

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class BMTreadUSB;
class MeterPort;
class PlatformServices;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TFileDialog;

struct TScreenshotTexts {
    TextPair Caption;
    TextPair Update;
    TextPair SaveToBmp;
    TextPair SaveToClipboard;
    TextPair BackgroundColor;
    TextPair PenColor;
    TextPair NotRead;
    TextPair CannotWrite;
};
extern const TScreenshotTexts ScreenshotTexts;

// A picture shown as large as the control lets it be, its proportions kept
// and centred.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);
    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& picture);
    // Where the picture is drawn in the control; empty without a picture.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

// A list of the standard, extended and system colours, each with a swatch and
// its name in the interface language of the moment it is made.
class TColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColorBox(QWidget* parent = nullptr);
    QColor Selected() const;
    // Selects the entry of that colour (the first one when several share it).
    void SetSelected(const QColor& color);
};

// TForm5 — the screenshot window: the meter's display, saved or copied.
class TForm5 : public QDialog {
    Q_OBJECT

public:
    // Exchanges go through port, the main window's; without one the window
    // has a port of its own, which pauses as services say. Its boxes and
    // questions are services'.
    explicit TForm5(PlatformServices& services, QWidget* parent = nullptr, MeterPort* port = nullptr);
    ~TForm5() override;

    TImage* Image1;
    QProgressBar* CGauge1;
    QPushButton* Button1;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    TColorBox* ColorBox1;
    QLabel* Label1;
    TColorBox* ColorBox2;
    QLabel* Label2;
    QLabel* Label3;
    QTimer* Timer1;
    TFileDialog* OpenPictureDialog1;

    void FormCreate(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Timer1Timer(QObject* Sender);
    void CheckBox1Click(QObject* Sender);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void RenderScreen();
    void SavePicture();
    void CopyPicture();
    void StopWorker();
    void EndRead();

    PlatformServices& services_;
    std::unique_ptr<MeterPort> ownPort_;
    MeterPort* port_;
    QPointer<BMTreadUSB> worker_;
    // The image of the read that has ended, until it is rendered.
    std::optional<ScreenRead> image_;
};
