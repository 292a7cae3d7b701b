#pragma once
// The meter's display as a picture, with no widget in sight. The old meter's
// 128 x 64 monochrome image is unpacked into a working map with a frame and
// painted in two chosen colours; the new meter's 240 x 320 colour image is
// drawn inside a black frame two pixels wide.

#include "link/Records.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>

// The file a picture saved under name goes to: name as typed, with ".bmp"
// added when it has no extension of its own.
QString BitmapFileName(const QString& name);

// Where a picture of the given size is drawn in area: as large as fits with
// its proportions kept, centred.
QRect FittedPictureRect(QSize picture, const QRect& area);

// A display colour as the classic toolkit keeps it: red in the lowest byte,
// then green, then blue.
using TColor = std::uint32_t;
QColor ColorFromTColor(TColor color);

// One RGB 5-6-5 pixel of the colour display: five bits per channel (the
// lowest green bit is dropped), each lifted by a fifth of its distance to
// full brightness, as the display looks on the meter: 0 -> 51, 31 -> 249.
TColor MyColor2TColor(std::uint16_t pixel);

// The monochrome picture with one pixel of background and one of frame
// around it: 0 background, 1 ink; cell (x, y) at index x * kHeight + y.
struct ScreenWorkingMap {
    static constexpr int kWidth = 132;
    static constexpr int kHeight = 68;
    std::array<std::uint8_t, kWidth * kHeight> Cells{};

    std::uint8_t At(int x, int y) const { return Cells[static_cast<std::size_t>(x * kHeight + y)]; }
    std::uint8_t& At(int x, int y) { return Cells[static_cast<std::size_t>(x * kHeight + y)]; }
};

// Frame, then the image at x 2..129, y 2..65. Consumes the buffer: afterwards
// it is all zero, so what a later, shorter answer leaves out shows as
// background instead of the old picture.
ScreenWorkingMap UnpackOldScreen(TScreenImageOld& screen);

// Sizes of the rendered pictures and the window that shows them.
inline constexpr QSize kOldPictureSize{ScreenWorkingMap::kWidth, ScreenWorkingMap::kHeight};
inline constexpr QSize kNewPictureSize{TScreenImageNew::kWidth + 4, TScreenImageNew::kHeight + 4};
inline constexpr QSize kOldWindowSize{215, 400};
inline constexpr QSize kNewWindowSize{300, 600};

// 132 x 68: ink where the map holds 1 (the frame too), background elsewhere.
QImage PaintWorkingMap(const ScreenWorkingMap& map, const QColor& ink, const QColor& background);
QImage RenderOldScreen(TScreenImageOld& screen, const QColor& ink, const QColor& background);
// 244 x 324: pixel (x, y) of the display at (x + 2, y + 2), black around.
QImage RenderNewScreen(const TScreenImageNew& screen);
