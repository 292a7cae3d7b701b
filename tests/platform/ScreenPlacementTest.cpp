/*
 * Checks FrameOnScreen, which fits a window frame into a screen's free area. A frame that fits
 * stays where it is, one that sticks out moves the least distance back in, and one larger than the
 * area is cut down to it. Every result must lie inside the area.
 */
#include "platform/ScreenPlacement.h"

#include <gtest/gtest.h>

namespace {

// what names the case in failure messages, and placed is the expected result.
struct PlacementCase {
    const char* what;
    QRect frame;
    QRect available;
    QRect placed;
};

// The main window's frame as laid out: 684 x 212 client, a menu bar, a
// title bar and borders, at 289, 132.
const QRect kMainWindow(289, 132, 690, 266);

class FrameOnScreenTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(FrameOnScreenTest, KeepsWhatFitsAndMovesTheRestTheLeastDistance)
{
    const PlacementCase& c = GetParam();
    const QRect placed = FrameOnScreen(c.frame, c.available);
    EXPECT_EQ(placed, c.placed) << c.what;
    EXPECT_TRUE(c.available.contains(placed)) << c.what;
}

// On 800 x 600, the 690-wide frame at x 289 would end at 979, so it moves left to 800 - 690 = 110.
// On a screen 360 high it moves up to 360 - 266 = 94.
INSTANTIATE_TEST_SUITE_P(
    Screens, FrameOnScreenTest,
    ::testing::Values(
        PlacementCase{"1280 x 800: the laid-out place", kMainWindow, QRect(0, 0, 1280, 800), kMainWindow},
        PlacementCase{"under a top panel of 27 pixels", kMainWindow, QRect(0, 27, 1280, 773), kMainWindow},
        PlacementCase{"1280 x 800 at twice the scale: narrower than the window", kMainWindow, QRect(0, 0, 640, 400),
                      QRect(0, 132, 640, 266)},
        PlacementCase{"800 x 600: moved left as far as needed", kMainWindow, QRect(0, 0, 800, 600),
                      QRect(110, 132, 690, 266)},
        PlacementCase{"low and short: moved up", kMainWindow, QRect(0, 0, 1024, 360), QRect(289, 94, 690, 266)},
        PlacementCase{"a second screen to the right", QRect(1500, 132, 690, 266), QRect(1280, 0, 1920, 1080),
                      QRect(1500, 132, 690, 266)},
        PlacementCase{"left of a screen that starts at 1280", kMainWindow, QRect(1280, 0, 1920, 1080),
                      QRect(1280, 132, 690, 266)},
        PlacementCase{"a screen smaller both ways", kMainWindow, QRect(0, 0, 320, 240), QRect(0, 0, 320, 240)}));

TEST(FrameOnScreen, AScreenWithNoFreeAreaLeavesTheFrame)
{
    // An empty free area leaves the frame as it was.
    EXPECT_EQ(FrameOnScreen(kMainWindow, QRect()), kMainWindow);
}

} // namespace
