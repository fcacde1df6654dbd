// The loading screen on an 800 x 600 headless device: where the picture lies, and which image
// is on screen at each sleep and after each of the nine steps.
#include "render/loading_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/graphics_device.h"
#include "show_gpu.h"

namespace {

// Eight images told apart by colour: image i has red = 30 * (i + 1).
std::array<uint8_t, 4> colourOf(int image) {
    return {static_cast<uint8_t>(30 * (image + 1)), 200, 60, 255};
}

// The image on screen at the centre of the loading rectangle, -1 when none of the eight.
int imageOnScreen(lv::gpu::Device& device) {
    const showtest::Pixels p = showtest::readBack(device);
    const uint8_t* c = p.at(400, 300);
    for (int i = 0; i < 8; ++i) {
        const auto want = colourOf(i);
        if (std::abs(c[0] - want[0]) <= 3 && std::abs(c[1] - want[1]) <= 3)
            return i;
    }
    return -1;
}

class LoadingScreenGpu : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GraphicsDevice::instance()->createHeadless(800, 600), kResultOk);
        lv::gpu::Device& device = *GraphicsDevice::instance()->device();
        effect = showtest::compileAsset(device, "Scene.fx");
        std::array<lv::gpu::Texture*, 8> images{};
        for (int i = 0; i < 8; ++i) {
            textures[i] = showtest::solidTexture(device, colourOf(i));
            images[i] = textures[i].get();
        }
        screen = std::make_unique<LoadingScreen>(effect.get(), images);
        screen->sleep = [this](uint32_t ms) {
            events.push_back("sleep " + std::to_string(ms) + " on " +
                             std::to_string(imageOnScreen(*GraphicsDevice::instance()->device())));
        };
    }
    void TearDown() override {
        screen.reset();
        for (auto& t : textures) t.reset();
        effect.reset();
        GraphicsDevice::destroy();
    }
    void advance() {
        screen->advance();
        events.push_back("shows " +
                         std::to_string(imageOnScreen(*GraphicsDevice::instance()->device())));
    }

    std::unique_ptr<lv::fx::Effect> effect;
    std::array<std::unique_ptr<lv::gpu::Texture>, 8> textures;
    std::unique_ptr<LoadingScreen> screen;
    std::vector<std::string> events;
};

TEST_F(LoadingScreenGpu, PictureFillsTheCentred512By256Rectangle) {
    EXPECT_EQ(screen->progress, -1);
    advance();
    const showtest::Pixels p = showtest::readBack(*GraphicsDevice::instance()->device());
    // Inside: (144, 172) to (655, 427); the edges of the rectangle are 144, 172, 656, 428.
    for (auto [x, y] : {std::pair{144, 172}, {655, 172}, {144, 427}, {655, 427}, {400, 300}}) {
        EXPECT_EQ(p.at(x, y)[0], colourOf(0)[0]) << x << "," << y;
    }
    for (auto [x, y] :
         {std::pair{143, 300}, {656, 300}, {400, 171}, {400, 428}, {0, 0}, {799, 599}}) {
        EXPECT_EQ(p.maxChannel(x, y), 0) << x << "," << y;
    }
}

TEST_F(LoadingScreenGpu, NineStepsFlickerFromTheSecondOnAndHoldOnTheLastImage) {
    for (int step = 0; step < 9; ++step) advance();
    const std::vector<std::string> expected = {
        "shows 0",                                    // first step: no flicker
        "sleep 50 on 1", "sleep 25 on 0", "shows 1",  // new, old, new
        "sleep 50 on 2", "sleep 25 on 1", "shows 2", "sleep 50 on 3", "sleep 25 on 2", "shows 3",
        "sleep 50 on 4", "sleep 25 on 3", "shows 4", "sleep 50 on 5", "sleep 25 on 4", "shows 5",
        "sleep 50 on 6", "sleep 25 on 5", "shows 6", "sleep 50 on 7", "sleep 25 on 6", "shows 7",
        "shows 7",  // ninth: held, no flicker
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(screen->progress, 7);
}

}  // namespace
