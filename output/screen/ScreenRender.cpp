/*
 * Turns the meters' raw display buffers into QImages and helps place them in a window. The old
 * monochrome buffer is first unpacked into a ScreenWorkingMap by UnpackOldScreen, then painted
 * cell by cell by PaintWorkingMap. RenderOldScreen chains the two, so it also empties the buffer
 * it is given. The colour buffer is converted pixel by pixel through a TColor, inside a black
 * border.
 */
#include "output/screen/ScreenRender.h"

#include <QFileInfo>

namespace {

// v * 8 plus a fifth of what is left to 255, rounded to the nearest integer
// (the fifth of an odd number never ends in a half).
int WidenChannel(int v)
{
    // For v = 16: base is 128, then (254 + 5) / 10 = 25, giving 153; the + 5 rounds the tenths to
    // the nearest whole.
    const int base = v * 8;
    return base + (2 * (255 - base) + 5) / 10;
}

// True only on the outermost ring of the working map. The ring just inside it stays background,
// which is why the image starts at offset 2.
bool OnFrame(int x, int y)
{
    return x == 0 || y == 0 || x == ScreenWorkingMap::kWidth - 1 || y == ScreenWorkingMap::kHeight - 1;
}

} // namespace

QString BitmapFileName(const QString& name)
{
    return QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".bmp") : name;
}

QRect FittedPictureRect(QSize picture, const QRect& area)
{
    // If either size is empty, the result is a null rect, so nothing gets drawn.
    if (picture.isEmpty() || area.isEmpty())
        return QRect();
    // A 132 x 68 picture in a 215 x 400 area takes the full width, comes out about 110 high, and
    // is centred vertically.
    const QSize fitted = picture.scaled(area.size(), Qt::KeepAspectRatio);
    QRect rect(QPoint(0, 0), fitted);
    rect.moveCenter(area.center());
    return rect;
}

// The top byte of color is ignored.
QColor ColorFromTColor(TColor color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

TColor MyColor2TColor(std::uint16_t pixel)
{
    const int red = (pixel >> 11) & 0x1F;
    // Green is read from bits 6..10, so bit 5 is skipped; 0xFFFF gives 249 in every channel.
    const int green = (pixel >> 6) & 0x1F;
    const int blue = pixel & 0x1F;
    return static_cast<TColor>(WidenChannel(red)) | static_cast<TColor>(WidenChannel(green)) << 8 |
           static_cast<TColor>(WidenChannel(blue)) << 16;
}

ScreenWorkingMap UnpackOldScreen(TScreenImageOld& screen)
{
    ScreenWorkingMap map;
    for (int x = 0; x < ScreenWorkingMap::kWidth; ++x)
        for (int y = 0; y < ScreenWorkingMap::kHeight; ++y)
            map.At(x, y) = OnFrame(x, y) ? 1 : 0;
    // Each byte is one column of eight pixels, with bit 0 at the top. For example, byte
    // TScreenImageOld::kWidth + 3 lands at x 5, rows 10..17.
    for (int n = 0; n < TScreenImageOld::kSize; ++n) {
        std::uint8_t& byte = screen.Bytes[static_cast<std::size_t>(n)];
        const int x = 2 + n % TScreenImageOld::kWidth;
        const int top = 2 + 8 * (n / TScreenImageOld::kWidth);
        for (int k = 0; k < 8; ++k)
            map.At(x, top + k) = (byte >> k) & 1u;
        byte = 0;
    }
    return map;
}

QImage PaintWorkingMap(const ScreenWorkingMap& map, const QColor& ink, const QColor& background)
{
    // kOldPictureSize equals the map's dimensions, so the loop sets every pixel of the otherwise
    // uninitialised image.
    QImage picture(kOldPictureSize, QImage::Format_RGB32);
    const QRgb inkRgb = ink.rgb();
    const QRgb backgroundRgb = background.rgb();
    for (int x = 0; x < ScreenWorkingMap::kWidth; ++x)
        for (int y = 0; y < ScreenWorkingMap::kHeight; ++y)
            picture.setPixel(x, y, map.At(x, y) ? inkRgb : backgroundRgb);
    return picture;
}

QImage RenderOldScreen(TScreenImageOld& screen, const QColor& ink, const QColor& background)
{
    return PaintWorkingMap(UnpackOldScreen(screen), ink, background);
}

QImage RenderNewScreen(const TScreenImageNew& screen)
{
    QImage picture(kNewPictureSize, QImage::Format_RGB32);
    const int width = kNewPictureSize.width();
    const int height = kNewPictureSize.height();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // x > width - 3 covers the last two columns, mirroring x < 2. Only inside pixels reach
            // screen.Pixel, with coordinates shifted back by 2 so they start at 0.
            const bool frame = x < 2 || y < 2 || x > width - 3 || y > height - 3;
            line[x] = frame ? qRgb(0, 0, 0) : ColorFromTColor(MyColor2TColor(screen.Pixel(x - 2, y - 2))).rgb();
        }
    }
    return picture;
}
