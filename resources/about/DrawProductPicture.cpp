// Draws the product picture of the About window: a stylised hand-held
// thermal conductivity meter with its probe. The PNG beside this file is its
// output; run the program again (target draw_product_picture) after a change.

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {
// Canvas size in pixels; every coordinate below is absolute within it.
constexpr int kWidth = 162;
constexpr int kHeight = 130;

// The horizontal gradient spans the body's own width, x 20 to 88.
void DrawBody(QPainter& painter)
{
    QLinearGradient shade(20, 0, 88, 0);
    shade.setColorAt(0, QColor(0x2f, 0x5d, 0x8c));
    shade.setColorAt(1, QColor(0x1d, 0x3c, 0x5e));
    painter.setPen(QPen(QColor(0x12, 0x26, 0x3c), 2));
    painter.setBrush(shade);
    painter.drawRoundedRect(QRectF(20, 6, 68, 118), 12, 12);
}

void DrawScreen(QPainter& painter)
{
    painter.setPen(QPen(QColor(0x0c, 0x18, 0x26), 1.5));
    painter.setBrush(QColor(0xb8, 0xd8, 0x9c));
    painter.drawRoundedRect(QRectF(28, 16, 52, 36), 4, 4);
    painter.setPen(QColor(0x1e, 0x32, 0x14));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    // Both lines are centred in rectangles that split the 52 x 36 screen into a top and a bottom
    // part.
    painter.drawText(QRectF(28, 17, 52, 17), Qt::AlignCenter, QStringLiteral("λ 0.045"));
    font.setPixelSize(8);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRectF(28, 34, 52, 16), Qt::AlignCenter, QStringLiteral("W/(m·K)"));
}

void DrawKeys(QPainter& painter)
{
    painter.setPen(QPen(QColor(0x0c, 0x18, 0x26), 1));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            // A 3 x 3 grid of keys at x 31, 48, 65 and y 64, 80, 96; only the bottom-middle key
            // (row 2, column 1) gets the warm colour.
            painter.setBrush(row == 2 && column == 1 ? QColor(0xd9, 0x5b, 0x3a) : QColor(0xe6, 0xea, 0xee));
            painter.drawRoundedRect(QRectF(31 + column * 17, 64 + row * 16, 12, 9), 3, 3);
        }
}

// The cable starts at (80, 24), inside the body's rectangle, so main draws the probe first and the
// body then covers the cable's end.
void DrawProbe(QPainter& painter)
{
    QPainterPath cable;
    cable.moveTo(80, 24);
    cable.cubicTo(108, 24, 126, 4, 126, 30);
    painter.setPen(QPen(QColor(0x22, 0x22, 0x22), 3, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(cable);

    QLinearGradient metal(118, 0, 134, 0);
    metal.setColorAt(0, QColor(0x9a, 0xa4, 0xae));
    metal.setColorAt(0.5, QColor(0xf2, 0xf4, 0xf6));
    metal.setColorAt(1, QColor(0x7c, 0x86, 0x90));
    painter.setPen(QPen(QColor(0x44, 0x4c, 0x54), 1));
    painter.setBrush(QColor(0x33, 0x33, 0x33));
    painter.drawRoundedRect(QRectF(117, 28, 18, 30), 4, 4);
    painter.setBrush(metal);
    QPainterPath needle;
    needle.moveTo(121, 58);
    needle.lineTo(131, 58);
    needle.lineTo(131, 116);
    needle.lineTo(126, 124);
    needle.lineTo(121, 116);
    needle.closeSubpath();
    painter.drawPath(needle);
}
} // namespace

int main(int argc, char** argv)
{
    // The QGuiApplication must exist before QFont and text drawing are used.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_product_picture OUTPUT.png\n");
        return 2;
    }
    // Filled transparent so the PNG keeps alpha around the shapes.
    QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawProbe(painter);
    DrawBody(painter);
    DrawScreen(painter);
    DrawKeys(painter);
    painter.end();
    // Exit status: 0 when saved, 1 when saving failed, 2 for wrong arguments.
    return picture.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
