// The show assembled from the pack the default build makes, on a small headless device: the
// scenes' windows from the song, the logo at each order, black frames where no scene plays,
// and the shutdown order.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "audio/pattern_sync.h"
#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "render/post_processor.h"
#include "show/show.h"
#include "show/startup.h"
#include "show_gpu.h"
#include "stage/effect.h"
#include "stage/scene_table.h"
#include "support/headless_show.h"

namespace {

constexpr int W = 320, H = 180;

// The scene's class as the compiler names it ("EffectBigCity").
std::string className(const Effect& scene) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(scene).name(), nullptr, nullptr, &status);
    const std::string text = status == 0 ? name : typeid(scene).name();
    std::free(name);
    return text;
}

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
        ASSERT_TRUE(lv::test::startHeadlessShow(W, H, {.loadingScreen = true, .music = false}));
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
    const auto& scenes = EffectList::instance()->scenes;
    size_t s = 0;
    for (const SceneRow& row : sceneTable()) {
        if (!row.built())
            continue;
        ASSERT_LT(s, scenes.size()) << row.className << " is built but not in the list";
        const Effect& scene = *scenes[s++];
        EXPECT_EQ(std::string(scene.name, strnlen(scene.name, sizeof(scene.name))), row.label);
        // Labels repeat ("City" twice): the class tells whether the row's factory made its scene.
        EXPECT_EQ(className(scene), row.className);
        for (size_t w = 0; w < 10; ++w) {
            SCOPED_TRACE(std::string(row.className) + " window " + std::to_string(w));
            if (w < row.windows.size()) {
                EXPECT_EQ(scene.windowStart[w],
                          ms(row.windows[w].from.order, row.windows[w].from.row));
                EXPECT_EQ(scene.windowEnd[w],
                          windowEndMs(*PatternSync::instance(), row.windows[w].to));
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

// The picture of frame t with the logo of its order taken out, to see what lies beneath.
showtest::Pixels pictureUnderTheLogo(uint32_t t) {
    PatternSync::instance()->update(t);
    const int logo = logoForOrder(PatternSync::instance()->currentOrder());
    lv::gpu::Texture* const mark = logo >= 0 ? showFrameObjects().logos[logo] : nullptr;
    if (logo >= 0)
        showFrameObjects().logos[logo] = nullptr;
    renderFrame(t);
    const showtest::Pixels p = showtest::readBack(*GraphicsDevice::instance()->device());
    if (logo >= 0)
        showFrameObjects().logos[logo] = mark;
    return p;
}

TEST_F(AssembledShow, TheLastMillisecondOfAWindowStillDrawsItsScene) {
    // Every window ends at an order's last row and runs to that row's end: its last
    // millisecond, inside the last half row where the order index has already moved on, is
    // still the scene's, and the next millisecond is the next scene's or a real gap.
    const PatternSync& sync = *PatternSync::instance();
    const auto& scenes = EffectList::instance()->scenes;
    for (const SceneRow& row : sceneTable()) {
        for (const SceneSpan& span : row.windows) {
            const uint32_t end = windowEndMs(sync, span.to);
            SCOPED_TRACE(std::string(row.className) + " at " + std::to_string(end) + " ms");
            EXPECT_EQ(end + 1, static_cast<uint32_t>(sync.songPositionToMs(span.to.order + 1, 0)));
            int drawing = 0;
            for (const auto& scene : scenes) drawing += scene->isActive(end) ? 1 : 0;
            EXPECT_EQ(drawing, 1);
            EXPECT_GT(pictureUnderTheLogo(end).maxInRows(0, H), 0);
        }
    }
}

TEST_F(AssembledShow, NoSceneMeansABlackFrame) {
    // The scene table leaves no gap between orders 0 and 65; after the song's last row no
    // scene plays and nothing but black is shown, logo or not.
    const uint32_t songEnd =
        static_cast<uint32_t>(PatternSync::instance()->songPositionToMs(kOrderCount, 0));
    for (uint32_t t : {songEnd, songEnd + 15, songEnd + 1000}) {
        for (const auto& scene : EffectList::instance()->scenes) EXPECT_FALSE(scene->isActive(t));
        showtest::Pixels p;
        EXPECT_EQ(logoAt(t, &p), -1);
        EXPECT_EQ(p.maxInRows(0, H), 0) << "t = " << t << " ms";
    }
    // Every millisecond of the song, sampled around every cut, belongs to a scene.
    for (int order = 1; order < kOrderCount; ++order) {
        const uint32_t cut = ms(order, 0);
        for (uint32_t t = cut - 30; t <= cut + 1; ++t) {
            bool active = false;
            for (const auto& scene : EffectList::instance()->scenes) active |= scene->isActive(t);
            EXPECT_TRUE(active) << "t = " << t << " ms, before order " << order;
        }
    }
    // And a scene does draw inside its window (the chain passes a lit picture on).
    const Effect* first = EffectList::instance()->scenes.front().get();
    showtest::Pixels p;
    logoAt(first->windowStart[0] + 2000, &p);
    EXPECT_GT(p.maxInRows(0, H), 0) << first->name;
}

TEST_F(AssembledShow, ShutdownFreesEverythingInOrder) {
    runShutdown();
    EXPECT_EQ(showFrameObjects().postProcessor, nullptr);
}

}  // namespace
