// The chain's frame clears only what a later read can see: a rectangle clear touches only its
// pixels, whatever the targets hold from earlier frames the picture equals that of a chain that
// clears every target before every pass, and every frame leaves the depth buffer at 1.0 for the
// next frame's scenes. 320 x 180: a sixteenth of it is 20 x 11.25 pixels, so the small passes
// end inside a pixel row.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics_device.h"
#include "render/post_processor.h"
#include "render/screen_quad.h"
#include "show_gpu.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A screen quad that draws white wherever its depth (0.5) passes the depth buffer.
constexpr const char* kDepthProbe = R"(
texture g_txScene;
glsl vertex vs_probe {
    in vec4 a_position;
    in vec2 a_texcoord0;
    void main() { gl_Position = fx_pretransformed(a_position); }
}
glsl fragment fs_probe {
    out vec4 o_color;
    void main() { o_color = vec4(1.0); }
}
technique RenderNoLight {
    pass p0 {
        depth_test = on; depth_write = off; depth_func = less_equal; blend = off; cull = none;
        vertex = vs_probe; fragment = fs_probe;
    }
}
)";

class ChainClearsGpu : public testing::Test {
protected:
    static constexpr int W = 320, H = 180;
    static inline std::vector<std::unique_ptr<lv::fx::Effect>> effects;
    static inline std::unique_ptr<PostProcessor> post;
    static inline std::unique_ptr<lv::fx::Effect> probe;

    static void SetUpTestSuite() {
        ASSERT_EQ(GraphicsDevice::instance()->createHeadless(W, H), kResultOk);
        lv::gpu::Device& d = device();
        post = std::make_unique<PostProcessor>(d, W, H, [&d](const char* name, bool) {
            effects.push_back(showtest::compileAsset(d, name));
            return effects.back().get();
        });
        std::string error;
        probe =
            lv::fx::Effect::create(d, kDepthProbe, std::strlen(kDepthProbe), "depth probe", &error);
        ASSERT_TRUE(probe) << error;
    }
    static void TearDownTestSuite() {
        probe.reset();
        post.reset();
        effects.clear();
        GraphicsDevice::destroy();
    }
    static lv::gpu::Device& device() { return *GraphicsDevice::instance()->device(); }

    // Bright blocks against a dark ground, some touching the right and bottom edges, so that
    // every pass's picture reaches the border of its part of the targets.
    static void drawScene() {
        lv::gpu::Device& d = device();
        d.clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, 0xFF202830u, 1.0f, 0);
        d.clearRect(W - 40, 0, 40, 60, lv::gpu::ClearTarget, kWhite, 1.0f, 0);
        d.clearRect(0, H - 30, 90, 30, lv::gpu::ClearTarget, 0xFFFFC040u, 1.0f, 0);
        d.clearRect(W - 25, H - 25, 25, 25, lv::gpu::ClearTarget, 0xFF40FFFFu, 1.0f, 0);
        d.clearRect(100, 70, 30, 30, lv::gpu::ClearTarget, kWhite, 1.0f, 0);
    }

    // One frame; `beforePass` runs with each pass's target bound, just before the pass.
    static showtest::Pixels frame(const std::function<void()>& beforePass) {
        GraphicsDevice::instance()->beginScene();
        post->beginFrame();
        drawScene();
        for (const PostPass& p : kPostPassList) {
            device().setRenderTarget(post->targetSurfaces[p.target]);
            beforePass();
            post->runPass(p.source, p.scene, p.target, p.effect);
        }
        post->endFrame();
        GraphicsDevice::instance()->endScene();
        return showtest::readBack(device());
    }

    static void fillTargets(uint32_t argb) {
        lv::gpu::Surface* previous = device().renderTarget();
        for (lv::gpu::Surface* s : post->targetSurfaces) {
            device().setRenderTarget(s);
            device().clear(lv::gpu::ClearTarget, argb, 1.0f, 0);
        }
        device().setRenderTarget(previous);
    }
};

TEST_F(ChainClearsGpu, RectangleClearTouchesOnlyItsPixelsCountedFromTheTop) {
    lv::gpu::Device& d = device();
    d.setRenderTarget(d.backBuffer());
    d.clear(lv::gpu::ClearTarget, 0xFFFF0000u, 1.0f, 0);
    d.clearRect(10, 5, 20, 8, lv::gpu::ClearTarget, 0xFF0000FFu, 1.0f, 0);
    const showtest::Pixels px = showtest::readBack(d);
    struct Case {
        int x, y;
        bool inside;
    };
    for (const Case c :
         {Case{10, 5, true}, Case{29, 12, true}, Case{9, 5, false}, Case{30, 12, false},
          Case{10, 4, false}, Case{29, 13, false}, Case{20, H - 8, false}}) {
        const uint8_t* p = px.at(c.x, c.y);
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(p[0], c.inside ? 0 : 255);
        EXPECT_EQ(p[2], c.inside ? 255 : 0);
    }
}

TEST_F(ChainClearsGpu, PictureIsThatOfAChainClearingEverythingWhateverTheTargetsHeld) {
    // The reference: every target cleared whole (colour and depth) before every pass.
    fillTargets(kBlack);
    const showtest::Pixels reference =
        frame([] { device().clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, kBlack, 1.0f, 0); });
    ASSERT_GT(reference.maxInRows(0, H), 200) << "the scene's bright blocks reach the screen";

    for (const uint32_t stale : {kWhite, 0xFF00FF00u, kBlack}) {
        SCOPED_TRACE(testing::Message() << std::hex << stale);
        fillTargets(stale);
        const showtest::Pixels ours = frame([] {});
        ASSERT_EQ(ours.rgba.size(), reference.rgba.size());
        size_t differing = 0;
        for (size_t i = 0; i < ours.rgba.size(); ++i)
            differing += ours.rgba[i] != reference.rgba[i];
        EXPECT_EQ(differing, 0u) << "bytes that differ from the clear-everything chain";
    }
}

TEST_F(ChainClearsGpu, FrameLeavesTheDepthBufferAtOneForTheNextFrame) {
    lv::gpu::Device& d = device();
    // Draws the probe over the back buffer after a black clear; white where depth let it through.
    auto probeCoverage = [&d] {
        d.setRenderTarget(d.backBuffer());
        d.clear(lv::gpu::ClearTarget, kBlack, 1.0f, 0);
        drawScreenQuad(probe.get(), nullptr, "RenderNoLight", true);
        const showtest::Pixels px = showtest::readBack(d);
        return std::pair{px.minInRows(0, H), px.maxInRows(0, H)};
    };

    // The probe tells depth 0 from depth 1.
    d.clear(lv::gpu::ClearDepth, kBlack, 0.0f, 0);
    EXPECT_EQ(probeCoverage(), (std::pair{0, 0}));

    // A scene that leaves its depth at 0 everywhere; after the frame the probe passes everywhere.
    GraphicsDevice::instance()->beginScene();
    post->beginFrame();
    drawScene();
    d.clear(lv::gpu::ClearDepth, kBlack, 0.0f, 0);
    for (const PostPass& p : kPostPassList) post->runPass(p.source, p.scene, p.target, p.effect);
    post->endFrame();
    GraphicsDevice::instance()->endScene();
    EXPECT_EQ(probeCoverage(), (std::pair{255, 255}));
}

}  // namespace
