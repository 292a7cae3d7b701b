// The meter's display turned into pictures: the monochrome working map with
// its frame, the consumed buffer, the colour image and its colour rule.

#include "output/screen/ScreenRender.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const QColor kInk(Qt::black);
const QColor kBackground(Qt::white);

// Pixels are compared exactly with pure black, so only kInk counts as ink.
bool IsInk(const QImage& picture, int x, int y)
{
    return picture.pixelColor(x, y) == kInk;
}

// Pixels inside the frame that show ink.
std::vector<QPoint> InkInside(const QImage& picture)
{
    std::vector<QPoint> points;
    for (int x = 1; x < picture.width() - 1; ++x)
        for (int y = 1; y < picture.height() - 1; ++y)
            if (IsInk(picture, x, y))
                points.emplace_back(x, y);
    return points;
}

// Each byte is eight vertical pixels: x = 2 + byte % 128 and y = 2 + 8 * (byte / 128) + bit. The 2
// covers the frame and a one-pixel gap, so 128 × 64 pixels make 132 × 68.
TEST(OldScreen, Byte0Bit0IsPixel2_2AndTheFrameIsInk)
{
    TScreenImageOld screen;
    screen.Bytes[0] = 0x01;
    const QImage picture = RenderOldScreen(screen, kInk, kBackground);
    ASSERT_EQ(picture.size(), QSize(132, 68));
    EXPECT_EQ(InkInside(picture), (std::vector<QPoint>{{2, 2}}));
    for (int x = 0; x < 132; ++x) {
        EXPECT_TRUE(IsInk(picture, x, 0));
        EXPECT_TRUE(IsInk(picture, x, 67));
    }
    for (int y = 0; y < 68; ++y) {
        EXPECT_TRUE(IsInk(picture, 0, y));
        EXPECT_TRUE(IsInk(picture, 131, y));
    }
}

TEST(OldScreen, BitsFindTheirBandsAndColumns)
{
    struct Case {
        int Byte;
        std::uint8_t Value;
        QPoint Pixel;
    };
    // For example, byte 130 = 0x04 is bit 2 in band 1, column 2, so x = 2 + 2 = 4 and y = 2 + 8 +
    // 2 = 12.
    const std::vector<Case> cases{
        {128, 0x80, {2, 17}},    // band 1, bit 7
        {127, 0x01, {129, 2}},   // last column of band 0
        {1023, 0x80, {129, 65}}, // the last pixel of the display
        {130, 0x04, {4, 12}},
    };
    for (const auto& c : cases) {
        TScreenImageOld screen;
        screen.Bytes[static_cast<std::size_t>(c.Byte)] = c.Value;
        const QImage picture = RenderOldScreen(screen, kInk, kBackground);
        EXPECT_EQ(InkInside(picture), (std::vector<QPoint>{c.Pixel})) << c.Byte;
    }
}

TEST(OldScreen, WorkingMapIsColumnByColumnAndTheBufferIsConsumed)
{
    TScreenImageOld screen;
    screen.Bytes.fill(0xFF);
    const ScreenWorkingMap map = UnpackOldScreen(screen);
    EXPECT_EQ(screen.Bytes, TScreenImageOld().Bytes) << "every byte is zero afterwards";
    // Cells go column by column, 68 to a column, so index 2 * 68 + 2 is pixel (2, 2).
    EXPECT_EQ(map.Cells[static_cast<std::size_t>(2 * 68 + 2)], 1);
    EXPECT_EQ(map.At(1, 1), 0) << "one background pixel between image and frame";
    // (130, 66) is the gap past the last image pixel (129, 65); the frame is part of the map too,
    // as (0, 40) shows.
    EXPECT_EQ(map.At(130, 66), 0);
    EXPECT_EQ(map.At(0, 40), 1);
    // A second render of the consumed buffer shows the frame alone.
    EXPECT_TRUE(InkInside(RenderOldScreen(screen, kInk, kBackground)).empty());
}

TEST(OldScreen, PaintedInTheColoursGiven)
{
    TScreenImageOld screen;
    screen.Bytes[0] = 0x01;
    const QImage picture = RenderOldScreen(screen, QColor(Qt::red), QColor(Qt::yellow));
    EXPECT_EQ(picture.pixelColor(2, 2), QColor(Qt::red));
    // The ink colour paints the frame too.
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(picture.pixelColor(3, 3), QColor(Qt::yellow));
}

TEST(ColourRule, ChannelsWidenedAndTheLowestGreenBitDropped)
{
    struct Case {
        std::uint16_t Pixel;
        TColor Color;
    };
    // Red is the top 5 bits, green the next 6, of which only the upper 5 count (0x0020 reads as
    // 0), and blue the low 5. A 5-bit value of 0, 1, 16 or 31 becomes 51, 57, 153 or 249, and
    // TColor keeps red in its lowest byte.
    const std::vector<Case> cases{
        {0xFFFF, 0xF9F9F9}, {0x0000, 0x333333}, {0x0020, 0x333333}, {0xF800, 0x3333F9}, // red lands in the lowest byte
        {0x07C0, 0x33F933}, {0x001F, 0xF93333}, {0x0841, 0x393939},                     // value 1 in each channel: 57
        {0x8410, 0x999999},                                                             // value 16: 153
    };
    for (const auto& c : cases)
        EXPECT_EQ(MyColor2TColor(c.Pixel), c.Color) << std::hex << c.Pixel;
    // The TColor is read back with the low byte as red: 0x3366F9 is red F9, green 66, blue 33.
    EXPECT_EQ(ColorFromTColor(0x3366F9), QColor(0xF9, 0x66, 0x33));
}

void SetPixel(TScreenImageNew& screen, int x, int y, std::uint16_t value)
{
    // Two bytes a pixel, low byte first, counted from the start of row y.
    std::uint8_t* p = screen.Row(y) + 2 * x;
    p[0] = static_cast<std::uint8_t>(value & 0xFF);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

TEST(NewScreen, PixelsShiftedByTwoInsideABlackFrame)
{
    auto screen = std::make_unique<TScreenImageNew>();
    SetPixel(*screen, 0, 0, 0xFFFF);
    SetPixel(*screen, 239, 319, 0xF800);
    SetPixel(*screen, 10, 20, 0x001F);
    const QImage picture = RenderNewScreen(*screen);
    // 240 × 320 pixels, with (239, 319) the last, inside a two-pixel black frame make 244 × 324;
    // pixel (x, y) lands at (x + 2, y + 2).
    ASSERT_EQ(picture.size(), QSize(244, 324));
    EXPECT_EQ(picture.pixelColor(2, 2), QColor(249, 249, 249));
    EXPECT_EQ(picture.pixelColor(241, 321), QColor(249, 51, 51));
    EXPECT_EQ(picture.pixelColor(12, 22), QColor(51, 51, 249));
    // An unset pixel, 0, shows as 51, 51, 51 rather than the frame's black.
    EXPECT_EQ(picture.pixelColor(3, 2), QColor(51, 51, 51));
    const QColor black(Qt::black);
    for (int y = 0; y < 324; ++y)
        for (int x : {0, 1, 242, 243})
            EXPECT_EQ(picture.pixelColor(x, y), black) << x << ',' << y;
    for (int x = 0; x < 244; ++x)
        for (int y : {0, 1, 322, 323})
            EXPECT_EQ(picture.pixelColor(x, y), black) << x << ',' << y;
}

} // namespace

TEST(BitmapFile, ANameWithoutExtensionGetsBmp)
{
    // ".bmp" is added only when the file name has no extension; a dot in a folder name does not
    // count, and .png or .BMP is kept.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("/home/user/экран"), QStringLiteral("/home/user/экран.bmp")},
        {QStringLiteral("/home/user/screen.bmp"), QStringLiteral("/home/user/screen.bmp")},
        {QStringLiteral("/home/user/shot.png"), QStringLiteral("/home/user/shot.png")},
        {QStringLiteral("/home/us.er/screen"), QStringLiteral("/home/us.er/screen.bmp")},
        {QStringLiteral("screen.BMP"), QStringLiteral("screen.BMP")},
    };
    for (const auto& [typed, saved] : cases)
        EXPECT_EQ(BitmapFileName(typed), saved) << typed.toStdString();
}

TEST(PictureRect, KeepsTheProportionsAndCentres)
{
    struct Case {
        QSize picture;
        QRect area;
        QRect fitted;
    };
    // The picture is scaled by the tighter ratio, rounded down and centred. For example, 132 × 68
    // in 207 × 300 gets height 68 × 207 / 132 = 106.6, rounded down to 106, and top (300 − 106) /
    // 2 = 97. An empty picture or area gives a default QRect.
    const std::vector<Case> cases = {
        {{132, 68}, {0, 0, 264, 136}, {0, 0, 264, 136}},   // twice the size
        {{132, 68}, {0, 0, 207, 300}, {0, 97, 207, 106}},  // a tall window: bands above and below
        {{132, 68}, {0, 0, 600, 136}, {168, 0, 264, 136}}, // a wide one: bands left and right
        {{244, 324}, {0, 0, 292, 500}, {0, 56, 292, 387}},
        {{132, 68}, {10, 20, 132, 68}, {10, 20, 132, 68}},
        {{}, {0, 0, 100, 100}, {}},
        {{132, 68}, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FittedPictureRect(c.picture, c.area), c.fitted)
            << c.picture.width() << 'x' << c.picture.height() << " in " << c.area.width() << 'x' << c.area.height();
}
