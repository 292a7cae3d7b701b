/*
 * Renders a DisplayContent into the two screen layouts declared in the header and reads single
 * pixels back from them. Each draw function builds its own Plot callback that clips to its screen
 * and stores one pixel in its layout. It then passes that callback to the shared helpers (DrawText
 * with the 5 x 7 font table, FillRect, FrameRect), so text and shapes are drawn the same way on
 * either screen. Fit trims strings from the end until TextWidth says they fit a pixel width. The
 * new screen's callback reads a colour variable captured by reference, so each drawing step sets
 * colour first.
 */
#include "sim/Display.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace tlmsim {

namespace {

// One character's bitmap: seven rows from top to bottom, each using only the low five bits.
struct Glyph {
    char ch;
    std::uint8_t rows[7]; // bit 4 is the leftmost column
};

const Glyph kFont[] = {
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}, {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}}, {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}}, {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}}, {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}}, {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}}, {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}}, {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'*', {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}}, {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}}, {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
};

// Upper-cases first, so lower-case letters share the capital glyphs; a character missing from the
// table gets the table's last entry, the '?' glyph.
const Glyph& GlyphOf(char c)
{
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& glyph : kFont)
        if (glyph.ch == upper)
            return glyph;
    return kFont[sizeof(kFont) / sizeof(kFont[0]) - 1];
}

using Plot = std::function<void(int x, int y)>;

constexpr int kAdvance = 6; // 5 columns and one blank

// Width in pixels without the blank column after the last character, n * 6 * scale - scale: 5
// characters at scale 1 take 29 pixels, 6 characters at scale 5 take 175.
int TextWidth(const std::string& text, int scale)
{
    return static_cast<int>(text.size()) * kAdvance * scale - scale;
}

// Each set font bit becomes a scale by scale block, with bit 0x10 as column 0, and each character
// advances 6 * scale pixels; clipping is left to plot.
void DrawText(const Plot& plot, int x, int y, const std::string& text, int scale)
{
    for (char c : text) {
        const Glyph& glyph = GlyphOf(c);
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < 5; ++column)
                if (glyph.rows[row] & (0x10 >> column))
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            plot(x + column * scale + dx, y + row * scale + dy);
        x += kAdvance * scale;
    }
}

// Both corners are inclusive, so (1, 12)-(126, 12) is a 126-pixel line; y1 below y0 or x1 below x0
// draws nothing.
void FillRect(const Plot& plot, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            plot(x, y);
}

// One-pixel border on the inclusive rectangle, drawn as four one-pixel lines.
void FrameRect(const Plot& plot, int x0, int y0, int x1, int y1)
{
    FillRect(plot, x0, y0, x1, y0);
    FillRect(plot, x0, y1, x1, y1);
    FillRect(plot, x0, y0, x0, y1);
    FillRect(plot, x1, y0, x1, y1);
}

// Drops characters from the end until the text fits: at scale 1 a 14-character title is 83 pixels
// wide, so Fit(title, 80, 1) keeps 13 characters (77 pixels).
std::string Fit(const std::string& text, int width, int scale)
{
    std::string fitted = text;
    while (!fitted.empty() && TextWidth(fitted, scale) > width)
        fitted.pop_back();
    return fitted;
}

// Keeps the top 5, 6 and 5 bits of 8-bit components: Rgb565(255, 140, 0) is 31 << 11 | 35 << 5 =
// 0xFC60.
std::uint16_t Rgb565(int r, int g, int b)
{
    return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

} // namespace

// True when the lookup found the character itself; only '?' may land on the fallback entry and
// still count as drawn.
bool FontHasGlyph(char c)
{
    return &GlyphOf(c) != &kFont[sizeof(kFont) / sizeof(kFont[0]) - 1] || c == '?';
}

// The pen sets bit y % 8 of byte 128 * (y / 8) + x, so pixel (5, 10) is bit 2 of byte 133; points
// outside 128 x 64 are dropped.
std::vector<std::uint8_t> DrawOldScreen(const DisplayContent& content)
{
    std::vector<std::uint8_t> screen(kOldScreenBytes, 0);
    const Plot pen = [&](int x, int y) {
        if (x >= 0 && x < kOldScreenWidth && y >= 0 && y < kOldScreenHeight)
            screen[kOldScreenWidth * (y / 8) + x] |= static_cast<std::uint8_t>(1u << (y % 8));
    };
    FrameRect(pen, 0, 0, kOldScreenWidth - 1, kOldScreenHeight - 1);
    // With a full clock such as 05.03.17 09:07 the time is characters 9 to 13 (09:07) and the date
    // the first eight; a shorter clock is drawn whole as the time.
    const std::string time = content.Clock.size() >= 14 ? content.Clock.substr(9, 5) : content.Clock;
    const std::string date = content.Clock.substr(0, std::min<size_t>(8, content.Clock.size()));
    DrawText(pen, 3, 3, Fit(content.Title, 80, 1), 1);
    // Right-aligned with a 3-pixel margin: 09:07 is 29 pixels wide, so it starts at x = 96.
    DrawText(pen, kOldScreenWidth - 3 - TextWidth(time, 1), 3, time, 1);
    FillRect(pen, 1, 12, kOldScreenWidth - 2, 12);
    DrawText(pen, 3, 16, Fit(content.Material, 121, 1), 1);
    const std::string reading = Fit(content.Reading, 120, 2);
    // The reading is centred at double size across the full width.
    DrawText(pen, (kOldScreenWidth - TextWidth(reading, 2)) / 2, 27, reading, 2);
    const std::string unit = Fit(content.Unit, 120, 1);
    DrawText(pen, kOldScreenWidth - 4 - TextWidth(unit, 1), 44, unit, 1);
    FillRect(pen, 1, 52, kOldScreenWidth - 2, 52);
    DrawText(pen, 3, 55, date, 1);
    // Battery: outline, tip and three of four segments.
    FrameRect(pen, 104, 55, 121, 61);
    // The tip is two pixels wide on the outline's right side; the segments are 3 pixels wide on a
    // 4-pixel pitch, at x = 106, 110 and 114.
    FillRect(pen, 122, 57, 123, 59);
    for (int segment = 0; segment < 3; ++segment)
        FillRect(pen, 106 + segment * 4, 57, 108 + segment * 4, 59);
    return screen;
}

// The pen writes the current colour little-endian at byte 480 * y + 2 * x; colour is captured by
// reference, so each shape takes whatever colour was set last.
std::vector<std::uint8_t> DrawNewScreen(const DisplayContent& content)
{
    std::vector<std::uint8_t> screen(kNewScreenRowBytes * kNewScreenHeight, 0);
    std::uint16_t colour = 0;
    const Plot pen = [&](int x, int y) {
        if (x >= 0 && x < kNewScreenWidth && y >= 0 && y < kNewScreenHeight) {
            screen[kNewScreenRowBytes * y + 2 * x] = static_cast<std::uint8_t>(colour & 0xFF);
            screen[kNewScreenRowBytes * y + 2 * x + 1] = static_cast<std::uint8_t>(colour >> 8);
        }
    };
    // Background: dark blue at the top to teal at the bottom.
    for (int y = 0; y < kNewScreenHeight; ++y) {
        // Row y gets green 128 * y / 320 and blue 64 + 96 * y / 320: row 0 is (0, 0, 64) and row
        // 160 is (0, 64, 112), before the 5-6-5 truncation.
        colour = Rgb565(0, 128 * y / kNewScreenHeight, 64 + 96 * y / kNewScreenHeight);
        FillRect(pen, 0, y, kNewScreenWidth - 1, y);
    }
    colour = Rgb565(255, 140, 0);
    // The orange band over rows 0 to 33 overwrites the gradient there, and the title and time are
    // drawn on it in black.
    FillRect(pen, 0, 0, kNewScreenWidth - 1, 33);
    colour = Rgb565(0, 0, 0);
    // At triple size each character takes 18 pixels, so 8 characters (141 pixels) fit 150 and a
    // ninth (159) does not.
    const std::string title = Fit(content.Title, 150, 3);
    DrawText(pen, 8, 6, title, 3);
    // Without a full clock the time is empty and nothing is drawn in the band.
    const std::string time = content.Clock.size() >= 14 ? content.Clock.substr(9, 5) : "";
    DrawText(pen, kNewScreenWidth - 8 - TextWidth(time, 2), 11, time, 2);

    colour = Rgb565(255, 255, 255);
    DrawText(pen, 8, 46, Fit(content.Material, 224, 2), 2);
    // Two nested frames make a two-pixel border around the reading area.
    FrameRect(pen, 8, 72, kNewScreenWidth - 9, 150);
    FrameRect(pen, 9, 73, kNewScreenWidth - 10, 149);
    colour = Rgb565(255, 230, 0);
    // At scale 5 each character takes 30 pixels, so at most 7 characters (205 pixels) fit 216;
    // 0.0000 is 175 pixels wide and starts at x = 32.
    const std::string reading = Fit(content.Reading, 216, 5);
    DrawText(pen, (kNewScreenWidth - TextWidth(reading, 5)) / 2, 94, reading, 5);
    colour = Rgb565(255, 255, 255);
    const std::string unit = Fit(content.Unit, 224, 2);
    DrawText(pen, kNewScreenWidth - 12 - TextWidth(unit, 2), 158, unit, 2);

    // A red disc, a green square and a magenta triangle: easy to tell apart.
    colour = Rgb565(230, 30, 30);
    // A disc of radius 28 centred on (48, 222), tested point by point.
    for (int y = -28; y <= 28; ++y)
        for (int x = -28; x <= 28; ++x)
            if (x * x + y * y <= 28 * 28)
                pen(48 + x, 222 + y);
    colour = Rgb565(40, 200, 60);
    FillRect(pen, 92, 194, 148, 250);
    colour = Rgb565(220, 40, 220);
    // The apex is at (192, 194), and row 194 + y spans y / 2 pixels on each side, so the base at
    // row 250 is 57 pixels wide.
    for (int y = 0; y <= 56; ++y)
        FillRect(pen, 192 - y / 2, 194 + y, 192 + y / 2, 194 + y);

    colour = Rgb565(255, 255, 255);
    // The whole clock line is drawn without Fit; the pen clips whatever passes the right edge.
    DrawText(pen, 8, 262, content.Clock, 2);

    // Colour bars along the bottom.
    const std::uint16_t bars[] = {Rgb565(255, 255, 255), Rgb565(255, 255, 0), Rgb565(0, 255, 255), Rgb565(0, 255, 0),
                                  Rgb565(255, 0, 255),   Rgb565(255, 0, 0),   Rgb565(0, 0, 255),   Rgb565(0, 0, 0)};
    // Eight 30-pixel bars fill the 240-pixel width exactly, over rows 290 to 319.
    for (int bar = 0; bar < 8; ++bar) {
        colour = bars[bar];
        FillRect(pen, bar * 30, 290, bar * 30 + 29, kNewScreenHeight - 1);
    }
    return screen;
}

// Reads back the bit the old pen sets; at() throws std::out_of_range when the computed index falls
// outside the buffer.
bool OldScreenPixel(const std::vector<std::uint8_t>& screen, int x, int y)
{
    return (screen.at(kOldScreenWidth * (y / 8) + x) >> (y % 8)) & 1;
}

// Combines the two bytes little-endian, as the new pen stores them.
std::uint16_t NewScreenPixel(const std::vector<std::uint8_t>& screen, int x, int y)
{
    const size_t at = kNewScreenRowBytes * y + 2 * x;
    return static_cast<std::uint16_t>(screen.at(at) | (screen.at(at + 1) << 8));
}

} // namespace tlmsim
