// The post-processing chain on the GPU at 1024 x 768: targets, the letterboxed final picture,
// a white and a black scene through all eleven passes, and a glow that spreads from bright
// shapes without smearing them. The chain's effects are compiled from assets/effects/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "core/graphics_device.h"
#include "platform/image/image.h"
#include "render/post_processor.h"
#include "render/screen_quad.h"
#include "show_gpu.h"

namespace {

class PostChainGpu : public testing::Test {
protected:
    static constexpr int W = 1024, H = 768;
    static inline std::vector<std::unique_ptr<lv::fx::Effect>> effects;
    static inline std::unique_ptr<PostProcessor> post;

    static void SetUpTestSuite() {
        ASSERT_EQ(GraphicsDevice::instance()->createHeadless(W, H), kResultOk);
        lv::gpu::Device& device = *GraphicsDevice::instance()->device();
        post = std::make_unique<PostProcessor>(device, W, H, [&device](const char* name, bool) {
            effects.push_back(showtest::compileAsset(device, name));
            return effects.back().get();
        });
    }
    static void TearDownTestSuite() {
        post.reset();
        effects.clear();
        GraphicsDevice::destroy();
    }
    static lv::gpu::Device& device() { return *GraphicsDevice::instance()->device(); }

    // One frame of the chain around `drawScene`, which draws into chain target 0.
    static showtest::Pixels frame(const std::function<void()>& drawScene) {
        GraphicsDevice::instance()->beginScene();
        post->beginFrame();
        drawScene();
        for (const PostPass& p : kPostPassList)
            post->runPass(p.source, p.scene, p.target, p.effect);
        post->endFrame();
        GraphicsDevice::instance()->endScene();
        return showtest::readBack(device());
    }
    static void clearScene(uint32_t argb) {
        device().clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, argb, 1.0f, 0);
    }
};

TEST_F(PostChainGpu, TargetsAreTheSixteenByNinePictureSharingTheBackBufferDepth) {
    for (const auto& t : post->targetTextures) {
        EXPECT_EQ(t->width(), 1024);
        EXPECT_EQ(t->height(), 576);
        EXPECT_EQ(t->format(), lv::gpu::Format::RGBA16F);
    }
    EXPECT_TRUE(post->sceneEffect);
    for (const PassEffect& p : post->passEffects) EXPECT_TRUE(p.effect);
}

TEST_F(PostChainGpu, WhiteSceneComesOutBrightInsideTheLetterboxBlackOutside) {
    const showtest::Pixels white = frame([] { clearScene(0xFFFFFFFFu); });
    EXPECT_EQ(white.maxInRows(0, 96), 0) << "band above the picture";
    EXPECT_EQ(white.maxInRows(672, 768), 0) << "band below the picture";
    EXPECT_GE(white.minInRows(96, 672), 200) << "the picture, edge rows included";
    // The bands end exactly at the picture.
    EXPECT_GE(white.minChannel(0, 96), 200);
    EXPECT_GE(white.minChannel(1023, 671), 200);
}

TEST_F(PostChainGpu, BlackSceneComesOutBlack) {
    const showtest::Pixels black = frame([] { clearScene(0xFF000000u); });
    EXPECT_EQ(black.maxInRows(0, 768), 0);
}

TEST_F(PostChainGpu, BrightShapesGlowWithoutLosingTheirShape) {
    // A dark scene with a bright square in the middle and a mid-grey square at the left.
    const int w = 1024, h = 576;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
            const bool bright = std::abs(x - 512) < 48 && std::abs(y - 288) < 48;
            const bool grey = std::abs(x - 160) < 48 && std::abs(y - 288) < 48;
            const uint8_t v = bright ? 255 : grey ? 110 : 12;
            p[0] = v;
            p[1] = bright ? 230 : v;
            p[2] = bright ? 190 : v;
            p[3] = 255;
        }
    }
    auto scene = device().createTexture(w, h, 1, lv::gpu::Usage::Plain, lv::gpu::Format::RGBA8);
    scene->upload(0, pixels.data());
    const showtest::Pixels out =
        frame([&] { drawScreenQuad(post->sceneEffect, scene.get(), "RenderNoLight", false); });
    if (const char* path = std::getenv("LV_CHAIN_PNG")) {
        lv::image::writePng(path, out.width, out.height, out.rgba.data());
    }
    const int top = 96;  // the picture's first row on the back buffer
    auto value = [&](int x, int y) { return out.maxChannel(x, top + y); };
    // The bright square stays bright and keeps its edge: inside near the edge is still full,
    // while the glow just outside is clearly dimmer than the square itself.
    EXPECT_GE(value(512, 288), 240);
    EXPECT_GE(value(512 + 44, 288), 220);
    EXPECT_LT(value(512 + 56, 288), 200);
    // The glow: around the bright square the dark background is lifted, fading with distance.
    const int near = value(512 + 64, 288), far = value(512 + 200, 288);
    const int background = value(900, 60);
    EXPECT_GT(near, background + 20) << "no glow next to the bright square";
    EXPECT_GT(near, far);
    EXPECT_LE(far, background + 12) << "the glow should stay local";
    // A mid-grey square is below the glow threshold: no halo, the background next to it stays.
    EXPECT_LE(value(160 + 64, 288), background + 6);
    EXPECT_NEAR(value(160, 288), 110, 14);
    EXPECT_NEAR(background, 12, 6);
}

TEST_F(PostChainGpu, AFlatPictureStaysFlat) {
    // No tile pattern or any other fixed grid in flat areas: averaged over the picture, every
    // phase of a 4 x 4 (and 8 x 8) grid comes out within half a level of the others.
    const showtest::Pixels out = frame([] { clearScene(0xFF505050u); });
    const int top = 96, rows = 576;
    for (int period : {4, 8}) {
        std::vector<double> sum(static_cast<size_t>(period) * period, 0.0);
        std::vector<int> count(sum.size(), 0);
        for (int y = 8; y < rows - 8; ++y) {
            for (int x = 8; x < W - 8; ++x) {
                const size_t phase = static_cast<size_t>(y % period) * period + x % period;
                sum[phase] += out.at(x, top + y)[1];
                ++count[phase];
            }
        }
        double lo = 1e9, hi = -1e9;
        for (size_t i = 0; i < sum.size(); ++i) {
            lo = std::min(lo, sum[i] / count[i]);
            hi = std::max(hi, sum[i] / count[i]);
        }
        EXPECT_LT(hi - lo, 0.5) << "a " << period << " x " << period << " pattern";
    }
    // The chain's combine lifts the picture a little, but keeps a mid grey a mid grey.
    EXPECT_NEAR(out.at(512, top + 288)[1], 0x50, 12);
}

TEST_F(PostChainGpu, AHardDiagonalEdgeIsSmoothedWithoutSofteningTheRest) {
    // A stair-stepped edge of a shallow slope between two greys below the bloom threshold.
    const int w = 1024, h = 576;
    const double slope = 0.27;
    auto edgeY = [&](double x) { return 150.0 + slope * x; };
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
            const uint8_t v = y + 0.5 > edgeY(x + 0.5) ? 120 : 16;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    auto scene = device().createTexture(w, h, 1, lv::gpu::Usage::Plain, lv::gpu::Format::RGBA8);
    scene->upload(0, pixels.data());
    const showtest::Pixels out =
        frame([&] { drawScreenQuad(post->sceneEffect, scene.get(), "RenderNoLight", false); });
    const int top = 96;
    // Each side's grey as the chain renders a flat area of it, well away from the edge.
    const int dark = out.at(512, top + 20)[1], light = out.at(512, top + 560)[1];
    ASSERT_LT(dark + 60, light);
    // The edge's height in a column, read from its coverage: the share of "dark" over a window
    // around the edge. A hard stair-stepped edge is off the true line by up to half a pixel
    // (0.29 px RMS); an anti-aliased one follows it closely.
    auto edgeAt = [&](auto value, int lo, int hi) {
        double darkRows = 0.0;
        for (int y = -6; y <= 6; ++y)
            darkRows += std::clamp((hi - value(y)) / double(hi - lo), 0.0, 1.0);
        return darkRows;
    };
    double errIn = 0.0, errOut = 0.0;
    int columns = 0;
    for (int x = 64; x < w - 64; ++x) {
        const int y0 = static_cast<int>(edgeY(x + 0.5));
        const double truth = edgeY(x + 0.5) - (y0 - 6);
        const double in = edgeAt(
            [&](int dy) { return pixels[(static_cast<size_t>(y0 + dy) * w + x) * 4]; }, 16, 120);
        const double got = edgeAt([&](int dy) { return out.at(x, top + y0 + dy)[1]; }, dark, light);
        errIn += (in - truth) * (in - truth);
        errOut += (got - truth) * (got - truth);
        ++columns;
        // Eight pixels away from the edge both sides keep their own grey: nothing goes soft.
        EXPECT_NEAR(out.at(x, top + y0 - 8)[1], dark, 2) << "x " << x;
        EXPECT_NEAR(out.at(x, top + y0 + 9)[1], light, 2) << "x " << x;
    }
    errIn = std::sqrt(errIn / columns);
    errOut = std::sqrt(errOut / columns);
    EXPECT_GT(errIn, 0.25) << "the input should be stair-stepped";
    RecordProperty("edgeRmsBefore", std::to_string(errIn));
    RecordProperty("edgeRmsAfter", std::to_string(errOut));
    EXPECT_LT(errOut, 0.6 * errIn) << "RMS distance from the true edge: " << errOut
                                   << " px after the chain, " << errIn << " px before";
}

TEST_F(PostChainGpu, EffectsCarryTheScalesThePassListNeeds) {
    struct Case {
        int index;
        float scale;
    };
    // Down-filters shrink by 4, up-filter and combine grow by 4, the rest keep the size.
    const Case cases[] = {{0, 0.25f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f},
                          {4, 4.0f},  {5, 4.0f}, {6, 1.0f}, {7, 1.0f}};
    for (const Case& c : cases) {
        lv::fx::Effect& e = *post->passEffects[c.index].effect;
        SCOPED_TRACE(kPassEffectNames[c.index]);
        const lv::fx::TechniqueHandle t = e.techniqueByName("PostProcess");
        ASSERT_NE(t, 0u);
        const lv::fx::PassHandle pass = e.pass(t, 0);
        ASSERT_NE(pass, 0u);
        EXPECT_EQ(e.pass(t, 1), 0u) << "one pass: the target is cleared before each";
        for (const char* name : {"fScaleX", "fScaleY"}) {
            float v = 1.0f;
            if (lv::fx::AnnotationHandle a = e.passAnnotation(pass, name))
                e.annotationFloat(a, &v);
            EXPECT_FLOAT_EQ(v, c.scale) << name;
        }
        EXPECT_NE(post->passEffects[c.index].sourceTextures[0], 0u);
    }
    EXPECT_NE(post->passEffects[5].sceneTextures[0], 0u) << "the combine reads the scene";
}

}  // namespace
