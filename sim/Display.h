#pragma once
// Pictures of the meter's display as the firmware would send them: the old
// 128 x 64 monochrome screen in bands of eight rows, the new 240 x 320 RGB 5-6-5
// screen row by row. Drawn with a small built-in 5 x 7 font so that a person
// looking at the screenshot window recognises a meter's reading screen.

#include <cstdint>
#include <string>
#include <vector>

namespace tlmsim {

struct DisplayContent {
    std::string Title;    // top line
    std::string Material; // second line
    std::string Reading;  // the big number
    std::string Unit;
    std::string Clock; // "05.03.17 09:07"
};

inline constexpr int kOldScreenWidth = 128;
inline constexpr int kOldScreenHeight = 64;
inline constexpr int kOldScreenBytes = 1024;
inline constexpr int kNewScreenWidth = 240;
inline constexpr int kNewScreenHeight = 320;
inline constexpr int kNewScreenRowBytes = 480;

// Byte 128 * band + x, bit i = pixel (x, 8 * band + i); set = pen.
std::vector<std::uint8_t> DrawOldScreen(const DisplayContent& content);
// 320 rows of 240 little-endian RGB 5-6-5 pixels.
std::vector<std::uint8_t> DrawNewScreen(const DisplayContent& content);

bool OldScreenPixel(const std::vector<std::uint8_t>& screen, int x, int y);
std::uint16_t NewScreenPixel(const std::vector<std::uint8_t>& screen, int x, int y);

// Characters the font draws; lower case is drawn as upper case, others as '?'.
bool FontHasGlyph(char c);

} // namespace tlmsim
