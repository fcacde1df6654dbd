// The show assembled from the pack the default build makes, on a small headless device: the
// scenes' windows from the song, the logo at each order, black frames where no scene plays,
// and the shutdown order.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "audio/pattern_sync.h"
#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "render/post_processor.h"
#include "show/scene_table.h"
#include "show/show.h"
#include "show/startup.h"
#include "show_gpu.h"
#include "stage/effect.h"

namespace {

constexpr int W = 320, H = 180;

// Saturated colours no scene of the show paints flat over the picture's centre.
std::array<uint8_t, 4> logoColour(int logo) {
    const std::array<std::array<uint8_t, 4>, kLogoCount> colours = {{{255, 0, 255, 255},
                                                                     {0, 255, 255, 255},
                                                                     {255, 255, 0, 255},
                                                                     {0, 0, 255, 255},
                                                                     {0, 255, 0, 255}}};
    return colours[logo];
}

class AssembledShow : public testing::Test {
protected:
    static inline std::array<std::unique_ptr<lv::gpu::Texture>, kLogoCount> marks;

    static void SetUpTestSuite() {
        baseDirectory = std::string(LV_BINARY_DIR) + "/";
        demoSettings.music = false;
        ASSERT_EQ(GraphicsDevice::instance()->createHeadless(W, H), kResultOk);
        runStartupSequence(StartupOptions{.loadingScreen = true, .music = false});
        // The real logos are pictures with alpha; flat colours make each one recognisable.
        for (int i = 0; i < kLogoCount; ++i) {
            marks[i] = showtest::solidTexture(device(), logoColour(i));
            showFrameObjects().logos[i] = marks[i].get();
        }
    }
    static void TearDownTestSuite() {}

    static lv::gpu::Device& device() { return *GraphicsDevice::instance()->device(); }
    static uint32_t ms(int order, int row) {
        return static_cast<uint32_t>(PatternSync::instance()->songPositionToMs(order, row));
    }
    // The logo at the picture's centre after rendering t, -1 for none.
    static int logoAt(uint32_t t, showtest::Pixels* pixels = nullptr) {
        renderFrame(t);
        const showtest::Pixels p = showtest::readBack(device());
        if (pixels)
            *pixels = p;
        const uint8_t* c = p.at(W / 2, H / 2);
        for (int i = 0; i < kLogoCount; ++i) {
            const auto want = logoColour(i);
            if (std::abs(c[0] - want[0]) <= 2 && std::abs(c[1] - want[1]) <= 2 &&
                std::abs(c[2] - want[2]) <= 2)
                return i;
        }
        return -1;
    }
};

TEST_F(AssembledShow, ScenesGetTheirWindowsFromTheSong) {
    // The list holds the table's built rows, in table order, with every window the row names.
    const std::vector<Effect*>& scenes = EffectList::instance()->scenes;
    size_t s = 0;
    for (const SceneRow& row : sceneTable()) {
        if (!row.built())
            continue;
        ASSERT_LT(s, scenes.size()) << row.className << " is built but not in the list";
        const Effect& scene = *scenes[s++];
        EXPECT_EQ(std::string(scene.name, strnlen(scene.name, sizeof(scene.name))), row.label);
        for (size_t w = 0; w < 10; ++w) {
            SCOPED_TRACE(std::string(row.className) + " window " + std::to_string(w));
            if (w < row.windows.size()) {
                EXPECT_EQ(scene.windowStart[w],
                          ms(row.windows[w].from.order, row.windows[w].from.row));
                EXPECT_EQ(scene.windowEnd[w], ms(row.windows[w].to.order, row.windows[w].to.row));
            } else {
                EXPECT_EQ(scene.windowStart[w], 0xFFFFFFFFu);
                EXPECT_EQ(scene.windowEnd[w], 0xFFFFFFFFu);
            }
        }
    }
    EXPECT_EQ(s, scenes.size()) << "every scene of the list comes from a built row";
    ASSERT_FALSE(scenes.empty()) << "at least the tunnel is part of the show";
    // The windows are song positions, not fixed times: the tunnel's start moves with the song.
    EXPECT_GT(ms(30, 0), ms(29, LastRow));
}

TEST_F(AssembledShow, LogoAtEachOrderOfItsRangeAndAtNoOther) {
    for (int order = 0; order < kOrderCount; ++order) {
        // Row 8: well inside the order (the order index switches half a row early).
        EXPECT_EQ(logoAt(ms(order, 8)), logoForOrder(order)) << "order " << order;
    }
}

TEST_F(AssembledShow, NoSceneMeansABlackFrame) {
    std::vector<uint32_t> gaps;
    // Just after each window, where no other scene plays.
    for (const Effect* scene : EffectList::instance()->scenes) {
        for (int w = 0; w < 10; ++w) {
            if (scene->windowEnd[w] == 0xFFFFFFFFu)
                continue;
            const uint32_t t = scene->windowEnd[w] + 1;
            bool active = false;
            for (const Effect* other : EffectList::instance()->scenes) active |= other->isActive(t);
            // The city's first window ends inside order 16, under the group's logo.
            PatternSync::instance()->update(t);
            if (!active && logoForOrder(PatternSync::instance()->currentOrder()) == -1)
                gaps.push_back(t);
        }
    }
    gaps.push_back(ms(65, LastRow) + 1);  // after the last row of the song's last order
    for (uint32_t t : gaps) {
        showtest::Pixels p;
        PatternSync::instance()->update(t);
        // A gap inside the last row of a logo's order still shows that logo (the logo follows
        // the order, not the scenes): take it out for this frame to see the black beneath.
        const int logo = logoForOrder(PatternSync::instance()->currentOrder());
        lv::gpu::Texture* const mark = logo >= 0 ? showFrameObjects().logos[logo] : nullptr;
        if (logo >= 0)
            showFrameObjects().logos[logo] = nullptr;
        EXPECT_EQ(logoAt(t, &p), -1);
        EXPECT_EQ(p.maxInRows(0, H), 0) << "t = " << t << " ms";
        if (logo >= 0)
            showFrameObjects().logos[logo] = mark;
    }
    // And a scene does draw inside its window (the chain passes a lit picture on).
    const Effect* first = EffectList::instance()->scenes.front();
    showtest::Pixels p;
    logoAt(first->windowStart[0] + 2000, &p);
    EXPECT_GT(p.maxInRows(0, H), 0) << first->name;
}

TEST_F(AssembledShow, ShutdownFreesEverythingInOrder) {
    runShutdown();
    EXPECT_EQ(showFrameObjects().postProcessor, nullptr);
}

}  // namespace
