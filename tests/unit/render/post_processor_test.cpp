// The post-processing chain's logic on a recording device: targets, quad and texture window
// through the frame's pass list, uploads, texture bindings, pixel-table conversion, failures.
#include "render/post_processor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "fake_gpu.h"

namespace {

// The frame's pass list as the show's script gives it: source, scene, target, pass effect.
constexpr int kPassList[11][4] = {{0, 0, 1, 7}, {1, 1, 0, 6}, {0, 0, 1, 0}, {1, 1, 2, 0},
                                  {2, 2, 1, 1}, {1, 1, 2, 3}, {2, 2, 1, 2}, {1, 1, 2, 3},
                                  {2, 2, 1, 2}, {1, 1, 2, 4}, {2, 0, 1, 5}};

TEST(PostPassList, IsTheFramesElevenPassesInOrder) {
    for (int i = 0; i < kPostPassCount; ++i) {
        const PostPass& p = kPostPassList[i];
        SCOPED_TRACE(p.step);
        EXPECT_EQ(p.source, kPassList[i][0]);
        EXPECT_EQ(p.scene, kPassList[i][1]);
        EXPECT_EQ(p.target, kPassList[i][2]);
        EXPECT_EQ(p.effect, kPassList[i][3]);
    }
    EXPECT_STREQ(kPassEffectNames[kPostPassList[0].effect], "PP_ColorEdgeBlur.fx");
    EXPECT_STREQ(kPassEffectNames[kPostPassList[10].effect], "PP_ColorCombine4.fx");
}

struct Chain {
    fake::Device device;
    std::map<std::string, std::unique_ptr<fake::Effect>> effects;
    std::vector<std::pair<std::string, bool>> loads;  // name, fatal
    std::unique_ptr<PostProcessor> post;

    Chain(int w, int h) : device(w, h) {}

    // Effects shaped like the show's: the two down-filters shrink by 4, the up-filter and the
    // combine grow by 4; only the combine reads a scene texture; the bright pass reads nothing
    // by the chain's names (its source parameter is named differently).
    fake::Effect* make(const std::string& name) {
        auto e = std::make_unique<fake::Effect>();
        if (name == "PP_ColorDownFilter4.fx") {
            e->addPass(0.25f, 0.25f);
        } else if (name == "PP_ColorUpFilter4.fx" || name == "PP_ColorCombine4.fx") {
            e->addPass(4.0f, 4.0f);
        } else if (name != "Scene.fx") {
            e->addPass(1.0f, 1.0f);
        }
        if (name == "PP_ColorBrightPass.fx") {
            e->addTexture("g_txSource");
        } else if (name != "Scene.fx") {
            e->addTexture("g_txSrcColor");
        }
        if (name == "PP_ColorCombine4.fx")
            e->addTexture("g_txSceneColor");
        fake::Effect* raw = e.get();
        effects[name] = std::move(e);
        return raw;
    }

    void build(int requestedW, int requestedH) {
        post = std::make_unique<PostProcessor>(device, requestedW, requestedH,
                                               [this](const char* name, bool fatal) {
                                                   loads.emplace_back(name, fatal);
                                                   return make(name);
                                               });
    }

    void runFrame() {
        post->beginFrame();
        for (const auto& p : kPassList) post->runPass(p[0], p[1], p[2], p[3]);
    }
};

TEST(PostProcessor, TargetsAreWideAs16x9HalfFloatAndEffectsLoadInTableOrder) {
    struct Case {
        int w, h, hc;
    };
    // 4:3 gets the 16:9 height; 16:9 the whole screen; wider than 16:9 the screen's height.
    for (const Case c :
         {Case{1024, 768, 576}, Case{1280, 720, 720}, Case{1366, 768, 765}, Case{2560, 720, 720}}) {
        Chain chain(c.w, c.h);
        chain.build(c.w, c.h);
        for (const auto& t : chain.post->targetTextures) {
            ASSERT_TRUE(t);
            EXPECT_EQ(t->width(), c.w);
            EXPECT_EQ(t->height(), c.hc);
            EXPECT_EQ(t->format(), lv::gpu::Format::RGBA16F);
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(chain.post->targetSurfaces[i],
                      chain.post->targetTextures[i]->surfaceLevel0());
        // Construction leaves the back buffer bound and clears each target once.
        EXPECT_EQ(chain.device.current, &chain.device.back);
        EXPECT_EQ(chain.device.clears, 3);
    }

    Chain chain(800, 600);
    chain.build(800, 600);
    std::vector<std::pair<std::string, bool>> expected = {{"Scene.fx", false}};
    for (const char* name : kPassEffectNames) expected.emplace_back(name, true);
    EXPECT_EQ(chain.loads, expected);

    ASSERT_EQ(chain.device.declarations.size(), 1u);
    const auto& d = chain.device.declarations[0];
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].usage, lv::gpu::DeclUsage::PositionT);
    EXPECT_EQ(d[0].offset, 0);
    EXPECT_EQ(d[1].usage, lv::gpu::DeclUsage::TexCoord);
    EXPECT_EQ(d[1].offset, 16);
    EXPECT_EQ(d[1].usageIndex, 0);
    EXPECT_EQ(d[2].usage, lv::gpu::DeclUsage::TexCoord);
    EXPECT_EQ(d[2].offset, 24);
    EXPECT_EQ(d[2].usageIndex, 1);
}

TEST(PostProcessor, QuadAndTextureWindowFollowTheScalesThroughThePassList) {
    Chain chain(1024, 768);
    chain.build(1024, 768);
    chain.post->beginFrame();
    EXPECT_EQ(chain.device.current, chain.post->targetSurfaces[0]);
    EXPECT_EQ(chain.post->backBuffer, &chain.device.back);
    EXPECT_EQ(chain.device.locks, 1) << "beginFrame uploads the full-size quad";

    // Per pass: bottom-right corner, texture window (set 0 at bottom-right), whether it uploads.
    struct Expect {
        float x, y, u, v;
        bool upload;
    };
    const float q = 0.25f, s = 0.0625f;
    const Expect expect[11] = {
        {1023.5f, 575.5f, 1, 1, false},  // edge blur: nothing changed
        {1023.5f, 575.5f, 1, 1, false},  // mosaic
        {255.5f, 143.5f, 1, 1, true},    // down 4: a quarter of the target, reads it all
        {63.5f, 35.5f, q, q, true},      // down 4 again: reads the quarter the last pass left
        {63.5f, 35.5f, s, s, true},      // bright pass: no scale, but the window must follow
        {63.5f, 35.5f, s, s, false},     // bloom V
        {63.5f, 35.5f, s, s, false},     // bloom H
        {63.5f, 35.5f, s, s, false},     // bloom V
        {63.5f, 35.5f, s, s, false},     // bloom H
        {255.5f, 143.5f, s, s, true},    // up 4
        {1023.5f, 575.5f, q, q, true},   // combine, up 4: the final picture at full size
    };
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE("pass " + std::to_string(i + 1));
        const int locksBefore = chain.device.locks;
        const auto& p = kPassList[i];
        chain.post->runPass(p[0], p[1], p[2], p[3]);
        ASSERT_EQ(chain.device.draws.size(), static_cast<size_t>(i + 1));
        const fake::Draw& draw = chain.device.draws.back();
        EXPECT_EQ(draw.target, chain.post->targetSurfaces[p[2]]);
        const PostVertex& br = draw.quad[3];
        EXPECT_FLOAT_EQ(br.x, expect[i].x);
        EXPECT_FLOAT_EQ(br.y, expect[i].y);
        EXPECT_FLOAT_EQ(draw.quad[1].x, expect[i].x);  // top-right
        EXPECT_FLOAT_EQ(draw.quad[2].y, expect[i].y);  // bottom-left
        EXPECT_FLOAT_EQ(draw.quad[0].x, -0.5f);
        EXPECT_FLOAT_EQ(draw.quad[0].y, -0.5f);
        EXPECT_FLOAT_EQ(br.u0, expect[i].u);
        EXPECT_FLOAT_EQ(br.v0, expect[i].v);
        EXPECT_FLOAT_EQ(draw.quad[1].u0, expect[i].u);
        EXPECT_FLOAT_EQ(draw.quad[2].v0, expect[i].v);
        // Set 1 always spans the whole texture.
        EXPECT_FLOAT_EQ(br.u1, 1.0f);
        EXPECT_FLOAT_EQ(br.v1, 1.0f);
        EXPECT_FLOAT_EQ(draw.quad[0].u1, 0.0f);
        EXPECT_EQ(chain.device.locks - locksBefore, expect[i].upload ? 1 : 0);
    }
    EXPECT_FLOAT_EQ(chain.post->scaleX, 1.0f);
    EXPECT_FLOAT_EQ(chain.post->scaleY, 1.0f);
}

TEST(PostProcessor, EveryFrameStartsAtFullSize) {
    Chain chain(320, 180);
    chain.build(320, 180);
    // A frame that ends shrunk: only the two down-filters.
    chain.post->beginFrame();
    chain.post->runPass(0, 0, 1, 0);
    chain.post->runPass(1, 1, 2, 0);
    EXPECT_FLOAT_EQ(chain.post->scaleX, 0.0625f);

    chain.post->beginFrame();
    EXPECT_FLOAT_EQ(chain.post->scaleX, 1.0f);
    EXPECT_FLOAT_EQ(chain.post->scaleY, 1.0f);
    const std::array<float, 4> xs = {-0.5f, 319.5f, -0.5f, 319.5f};
    const std::array<float, 4> ys = {-0.5f, -0.5f, 179.5f, 179.5f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(chain.post->quad[i].x, xs[i]);
        EXPECT_FLOAT_EQ(chain.post->quad[i].y, ys[i]);
        EXPECT_FLOAT_EQ(chain.post->quad[i].u0, chain.post->quad[i].u1);
        EXPECT_FLOAT_EQ(chain.post->quad[i].v0, chain.post->quad[i].v1);
        EXPECT_FLOAT_EQ(chain.post->quad[i].z, 0.5f);
        EXPECT_FLOAT_EQ(chain.post->quad[i].rhw, 1.0f);
    }
    // The first pass of the new frame draws from the fresh, full-size upload.
    chain.post->runPass(0, 0, 1, 7);
    EXPECT_FLOAT_EQ(chain.device.draws.back().quad[3].x, 319.5f);
    EXPECT_FLOAT_EQ(chain.device.draws.back().quad[3].u0, 1.0f);
}

TEST(PostProcessor, BindsSourceAndSceneTexturesAndNothingForMissingParameters) {
    Chain chain(320, 180);
    chain.build(320, 180);
    const PassEffect& combine = chain.post->passEffects[5];
    EXPECT_NE(combine.sourceTextures[0], 0u);
    EXPECT_NE(combine.sceneTextures[0], 0u);
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(combine.sourceTextures[k], 0u);
        EXPECT_EQ(combine.sceneTextures[k], 0u);
    }
    const PassEffect& bright = chain.post->passEffects[1];
    for (int k = 0; k < 4; ++k) EXPECT_EQ(bright.sourceTextures[k], 0u);

    chain.runFrame();
    fake::Effect& c = *chain.effects["PP_ColorCombine4.fx"];
    EXPECT_EQ(c.textures[combine.sourceTextures[0]], chain.post->targetTextures[2].get());
    EXPECT_EQ(c.textures[combine.sceneTextures[0]], chain.post->targetTextures[0].get());
    // Missing parameters are never handed to the effect, not even as a null handle.
    for (const auto& [name, effect] : chain.effects) {
        for (lv::fx::ParamHandle h : effect->textureSets) EXPECT_NE(h, 0u) << name;
    }
    EXPECT_TRUE(chain.effects["PP_ColorBrightPass.fx"]->textureSets.empty());
    // Passes 3 and 4 use the same effect with different sources; the last binding holds.
    fake::Effect& down = *chain.effects["PP_ColorDownFilter4.fx"];
    EXPECT_EQ(down.textures[chain.post->passEffects[0].sourceTextures[0]],
              chain.post->targetTextures[1].get());
    EXPECT_EQ(down.begins, 2);
}

TEST(PostProcessor, PixelTablesAreDividedByTheRequestedSizeNotTheChainHeight) {
    fake::Device device(1024, 768);
    fake::Effect effect;
    effect.addVectors("g_pixelOffsets", 2, {{1, 1, 0, 0}, {-2, 3, 0.5f, 7}});
    effect.addVectors("g_texelOffsets", 4, {{}, {}}, "g_pixelOffsets");
    effect.addVectors("g_untouched", 4, {{5, 5, 5, 5}});
    effect.addVectors("g_orphan", 4, {{9, 9, 9, 9}}, "g_noSuchTable");
    convertPixelsToTexels(effect, 1024, 768);

    const auto& t = effect.params[1].vectors;
    ASSERT_EQ(t.size(), 2u);
    EXPECT_FLOAT_EQ(t[0].x, 1.0f / 1024);
    EXPECT_FLOAT_EQ(t[0].y, 1.0f / 768);  // not 1/576, the chain's height
    EXPECT_FLOAT_EQ(t[1].x, -2.0f / 1024);
    EXPECT_FLOAT_EQ(t[1].y, 3.0f / 768);
    EXPECT_FLOAT_EQ(t[1].z, 0.5f);  // z and w stay as read
    EXPECT_FLOAT_EQ(t[1].w, 7.0f);
    EXPECT_FLOAT_EQ(effect.params[0].vectors[0].x, 1.0f);  // the source table is kept
    EXPECT_FLOAT_EQ(effect.params[2].vectors[0].x, 5.0f);
    EXPECT_FLOAT_EQ(effect.params[3].vectors[0].x, 9.0f);

    // The chain converts every pass effect with the size it was given.
    Chain chain(1024, 768);
    auto* made = &chain;
    chain.post =
        std::make_unique<PostProcessor>(chain.device, 1024, 768, [made](const char* name, bool) {
            fake::Effect* e = made->make(name);
            e->addVectors("g_px", 2, {{4, 4, 0, 0}});
            e->addVectors("g_tx", 4, {{}}, "g_px");
            return e;
        });
    for (const char* name : kPassEffectNames) {
        const auto& v = chain.effects[name]->params.back().vectors;
        ASSERT_EQ(v.size(), 1u) << name;
        EXPECT_FLOAT_EQ(v[0].x, 4.0f / 1024) << name;
        EXPECT_FLOAT_EQ(v[0].y, 4.0f / 768) << name;
    }
}

TEST(PostProcessorDeathTest, UncreatableTargetEndsTheShow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Chain chain(320, 180);
            chain.device.failTextures = true;
            chain.build(320, 180);
        },
        testing::ExitedWithCode(255), "unable to create render target!");
}

}  // namespace
