/*
 * Tests the two screen renderers for the same DisplayContent. DrawOldScreen gives a 1024-byte
 * picture, one bit per pixel for 128 × 64 pixels, read through OldScreenPixel. DrawNewScreen gives
 * a colour picture whose pixels NewScreenPixel returns as 16-bit values, and FontHasGlyph reports
 * which characters the text can use.
 */
#include "sim/Display.h"

#include <gtest/gtest.h>

#include <set>

using namespace tlmsim;

namespace {
DisplayContent Sample()
{
    return {"TLM-1.1", "GAS CONCRETE", "0.1234", "W/(M*K)", "05.03.17 09:07"};
}
} // namespace

TEST(Display, OldScreenIsFramedAndCarriesText)
{
    const auto screen = DrawOldScreen(Sample());
    ASSERT_EQ(screen.size(), 1024u);
    // The four corners must be lit and (1,1) just inside them dark, so the picture has a one-pixel
    // frame; (64,12) falls within the top text.
    for (auto [x, y] : {std::pair{0, 0}, {127, 0}, {0, 63}, {127, 63}, {64, 12}})
        EXPECT_TRUE(OldScreenPixel(screen, x, y)) << x << "," << y;
    EXPECT_FALSE(OldScreenPixel(screen, 1, 1));
    int lit = 0;
    // Counts lit pixels over full-width rows 27 to 40.
    for (int y = 27; y < 41; ++y)
        for (int x = 0; x < 128; ++x)
            lit += OldScreenPixel(screen, x, y);
    EXPECT_GT(lit, 100); // the big reading
    EXPECT_NE(DrawOldScreen({"TLM-1.1", "GAS CONCRETE", "0.9999", "W/(M*K)", "05.03.17 09:07"}), screen);
}

TEST(Display, NewScreenIsAColourPicture)
{
    const auto screen = DrawNewScreen(Sample());
    ASSERT_EQ(screen.size(), 480u * 320u);
    std::set<std::uint16_t> colours;
    for (int y = 0; y < 320; y += 4)
        for (int x = 0; x < 240; x += 4)
            colours.insert(NewScreenPixel(screen, x, y));
    EXPECT_GT(colours.size(), 20u);                      // gradient, shapes, text
    EXPECT_EQ(NewScreenPixel(screen, 5, 300), 0xFFFF);   // white bar
    EXPECT_EQ(NewScreenPixel(screen, 165, 300), 0xF800); // red bar
    // Packs (230, 30, 30) as 5 bits red, 6 green and 5 blue: 28 << 11 | 7 << 5 | 3 = 57571.
    EXPECT_EQ(NewScreenPixel(screen, 48, 222), ((230 >> 3) << 11) | ((30 >> 2) << 5) | (30 >> 3)); // red disc
}

TEST(Display, FontCoversWhatTheScreensShow)
{
    // The set includes the space and only the lowercase letters a, b, c, x, y and z; '@' is a
    // character outside the font.
    for (char c : std::string("0123456789.,:-/()*=% ABCDEFGHIJKLMNOPQRSTUVWXYZabcxyz?"))
        EXPECT_TRUE(FontHasGlyph(c)) << c;
    EXPECT_FALSE(FontHasGlyph('@'));
}
