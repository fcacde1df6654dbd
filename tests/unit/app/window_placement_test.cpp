#include <gtest/gtest.h>

#include "app/main_window.h"

namespace {

struct PlacementCase {
    int32_t width, height;                // client, pixels
    int32_t desktopWidth, desktopHeight;  // pixels
    int32_t x, y;                         // expected outer position
};

TEST(WindowPlacement, CentresTheClientSizeWithTruncatingHalves) {
    const PlacementCase cases[] = {
        {800, 600, 1920, 1080, 560, 240},
        {801, 601, 1920, 1080, 559, 239},    // odd differences truncate
        {2000, 1200, 1920, 1080, -40, -60},  // larger than the desktop: off the top-left
        {1921, 1081, 1920, 1080, 0, 0},      // -1 / 2 truncates towards zero
        {1280, 1024, 1280, 1024, 0, 0},
    };
    for (const PlacementCase& c : cases) {
        const WindowPlacement place =
            placeMainWindow(c.width, c.height, lv::os::Size{c.desktopWidth, c.desktopHeight});
        EXPECT_EQ(place.x, c.x) << c.width << "x" << c.height;
        EXPECT_EQ(place.y, c.y) << c.width << "x" << c.height;
    }
}

TEST(WindowPlacement, OuterSizeHoldsTheFrameAroundTheClient) {
    const WindowPlacement place = placeMainWindow(800, 600, lv::os::Size{1920, 1080});
    const lv::os::Rect outer =
        lv::os::adjustWindowRect(lv::os::Rect{0, 0, 800, 600}, kMainWindowStyle);
    EXPECT_EQ(place.width, outer.width());
    EXPECT_EQ(place.height, outer.height());
    // A captioned frame is wider and taller than the client, with more above than below.
    EXPECT_GT(place.width, 800);
    EXPECT_GT(place.height, 600);
    EXPECT_LT(outer.top, -(outer.bottom - 600));
}

TEST(WindowPlacement, MainWindowStyleIsCaptionAndSystemMenu) {
    EXPECT_EQ(kMainWindowStyle, 0x00C80000u);
}

}  // namespace
