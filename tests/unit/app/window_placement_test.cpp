#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "platform/gpu/device.h"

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

TEST(WindowPlacement, AWindowTooLargeForTheUsableAreaShrinksWithItsAspect) {
    // The frame is 6 px wider and 29 px taller than the client.
    struct Case {
        int32_t width, height;  // wanted client, pixels
        lv::os::Rect usable;
        int32_t fitWidth, fitHeight;
    };
    const Case cases[] = {
        {800, 600, {0, 0, 1920, 1080}, 800, 600},      // fits: unchanged
        {1914, 1051, {0, 0, 1920, 1080}, 1914, 1051},  // fits exactly, frame and all
        {1920, 1080, {0, 0, 1920, 1080}, 1868, 1051},  // the desktop's own size: height decides
        {1920, 1080, {0, 0, 1920, 1040}, 1797, 1011},  // a 40 px panel
        {1024, 768, {0, 0, 1024, 768}, 985, 739},      // 4:3 on a 4:3 screen
        {3840, 1080, {0, 0, 1920, 1080}, 1914, 538},   // very wide: width decides
        {1280, 720, {100, 30, 1380, 750}, 1228, 691},  // an area not at the origin
        {640, 480, {}, 640, 480},                      // no display: left as it is
    };
    for (const Case& c : cases) {
        const lv::os::Size fit = fitMainWindowClient(c.width, c.height, c.usable);
        EXPECT_EQ(fit.width, c.fitWidth) << c.width << "x" << c.height;
        EXPECT_EQ(fit.height, c.fitHeight) << c.width << "x" << c.height;
        if (c.usable.width() > 0) {
            const lv::os::Rect frame = lv::os::adjustWindowRect(
                lv::os::Rect{0, 0, fit.width, fit.height}, kMainWindowStyle);
            EXPECT_LE(frame.width(), c.usable.width());
            EXPECT_LE(frame.height(), c.usable.height());
            // The aspect stays within a pixel of rounding.
            EXPECT_NEAR(static_cast<double>(fit.width) / fit.height,
                        static_cast<double>(c.width) / c.height,
                        2.0 / std::min(fit.width, fit.height) * c.width / c.height);
        }
    }
}

TEST(WindowPlacement, KeepInsideMovesAWindowThatPokesOut) {
    const lv::os::Rect usable{0, 24, 1024, 768};  // a panel at the top
    struct Case {
        WindowPlacement place, expected;
    };
    const Case cases[] = {
        {{100, 100, 400, 300}, {100, 100, 400, 300}},  // inside: stays
        {{-3, 10, 400, 300}, {0, 24, 400, 300}},       // off the top-left and under the panel
        {{800, 600, 400, 300}, {624, 468, 400, 300}},  // off the bottom-right
        {{0, 0, 2000, 900}, {0, 24, 2000, 900}},       // cannot fit: the top-left corner wins
    };
    for (const Case& c : cases) {
        const WindowPlacement p = keepInside(c.place, usable);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
    }
}

TEST(Presentation, ThePictureFillsTheWindowWithBarsOnlyWhereTheAspectNeedsThem) {
    struct Case {
        int sourceWidth, sourceHeight, targetWidth, targetHeight;
        lv::gpu::PixelRect expected;
    };
    const Case cases[] = {
        {640, 360, 640, 360, {0, 0, 640, 360}},    // its own size: pixel for pixel
        {640, 360, 1280, 720, {0, 0, 1280, 720}},  // same aspect, larger
        {640, 360, 800, 600, {0, 75, 800, 450}},   // taller window: bars above and below
        {640, 360, 1024, 768, {0, 96, 1024, 576}},
        {800, 600, 1920, 1080, {240, 0, 1440, 1080}},  // wider window: bars left and right
        {1920, 1080, 1867, 1051, {0, 0, 1867, 1050}},  // a shrunken window: one row of bar
        {640, 360, 1, 1, {0, 0, 1, 1}},
        {640, 360, 0, 0, {0, 0, 0, 0}},  // no window area
    };
    for (const Case& c : cases) {
        const lv::gpu::PixelRect r =
            lv::gpu::presentationRect(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight);
        SCOPED_TRACE(std::to_string(c.targetWidth) + "x" + std::to_string(c.targetHeight));
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
        // Centred: the two bars differ by at most a pixel.
        EXPECT_LE(std::abs((c.targetWidth - r.x - r.width) - r.x), 1);
        EXPECT_LE(std::abs((c.targetHeight - r.y - r.height) - r.y), 1);
    }
}

}  // namespace
