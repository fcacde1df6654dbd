// Golden frames of the loading screen: the picture each of its eight steps leaves on the back
// buffer, drawn by the show's LoadingScreen from the real pack of this build, compared with
// tests/golden/loading_step<N>.png within the tolerance of golden_image.h.
//
// 640 x 360 rather than the scenes' 320 x 180, so the whole 512 x 256 picture is on screen.
// Rewrite the references with
//     LV_UPDATE_GOLDEN=1 ctest --preset asan -L golden      (or scripts/update-golden)
#include <gtest/gtest.h>

#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "golden_image.h"
#include "render/loading_screen.h"
#include "resources/pack_predecode.h"
#include "resources/resource_pack.h"
#include "support/headless_show.h"

namespace {

constexpr int kWidth = 640;   // pixels
constexpr int kHeight = 360;  // pixels

TEST(GoldenLoadingScreen, EveryStepMatchesItsReference) {
    ASSERT_TRUE(lv::test::makeHeadlessDevice(kWidth, kHeight));
    {
        LoadingScreen loading;
        loading.sleep = [](uint32_t) {};
        for (int step = 0; step < 8; ++step) {
            loading.advance();
            ASSERT_EQ(loading.progress, step);
            const std::vector<uint8_t> pixels =
                GraphicsDevice::instance()->device()->readBackBuffer();
            const std::string failure = golden::compareWithReference(
                "loading_step" + std::to_string(step), kWidth, kHeight, pixels);
            EXPECT_TRUE(failure.empty()) << failure;
        }
    }
    // The first picture asked for started decoding the pack's other pictures and meshes ahead;
    // that batch reads the pack's entries, so it goes first (as in runShutdown).
    forgetPredecoded();
    ResourcePack::destroy();
    GraphicsDevice::destroy();
}

}  // namespace
