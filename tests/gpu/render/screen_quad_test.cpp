// The show's device owner and its screen-space quads, drawn on headless devices of the back
// buffer sizes the show meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics_device.h"
#include "platform/fx/effect.h"
#include "platform/gpu/device.h"
#include "platform/gpu/gl_access.h"
#include "render/screen_quad.h"
#include "support/rgba.h"

namespace {

using lv::gpu::ClearDepth;
using lv::gpu::ClearTarget;

// RenderNoLight samples g_txScene with point filtering; Twice adds a quarter of the texture in
// each of two passes; Straight draws with whatever states the device has.
const char* kEffect = R"(
texture g_txScene;
sampler s_scene { texture = g_txScene; filter = point; address = clamp; }
glsl vertex vs_quad {
    in vec4 a_position; in vec2 a_texcoord0; out vec2 v_uv;
    void main() { gl_Position = fx_pretransformed(a_position); v_uv = a_texcoord0; }
}
glsl fragment fs_copy {
    in vec2 v_uv; out vec4 o_color;
    void main() { o_color = texture(s_scene, v_uv); }
}
glsl fragment fs_quarter {
    in vec2 v_uv; out vec4 o_color;
    void main() { o_color = texture(s_scene, v_uv) * 0.25; }
}
technique RenderNoLight {
    pass p0 { vertex = vs_quad; fragment = fs_copy; }
}
technique Twice {
    pass a { blend = on; src_blend = one; dest_blend = one; vertex = vs_quad; fragment = fs_quarter; }
    pass b { blend = on; src_blend = one; dest_blend = one; vertex = vs_quad; fragment = fs_quarter; }
}
)";

using lv::test::Rgba;

// Pure arithmetic, so this test needs no device. QuadsCoverExactlyTheirRectangle repeats most of
// these sizes with real pixels, and its numbers have to change together with these.
TEST(ScreenQuadRect, FitsTheSixteenNinePictureIntoTheBackBuffer) {
    struct Case {
        // The expected right and bottom are exclusive edges: {0, 96, 1024, 672} covers columns 0
        // to 1023 and rows 96 to 671.
        int32_t width, height;
        bool letterbox;
        ScreenRect expected;
    };
    // The 16:9 height counts whole sixteens of the width: 1366 / 16 gives 85, and 85 * 9 = 765.
    // Letterboxing 765 rows in 768 leaves 3 over, and the odd row goes on top: two above, one
    // below, hence 2 to 767. When that height exceeds the buffer, as with 2560 (160 * 9 = 1440
    // over 1080), the letterboxed width comes from the height instead: 1080 / 9 * 16 = 1920,
    // leaving 320 on each side.
    const Case cases[] = {
        {1024, 768, true, {0, 96, 1024, 672}},  // bands above and below
        {1024, 768, false, {0, 0, 1024, 576}},  // a chain target's own area
        {1366, 768, true, {0, 2, 1366, 767}},   // 1366 rounds down to 1360: H169 = 765
        {1366, 768, false, {0, 0, 1366, 765}},
        {1280, 720, true, {0, 0, 1280, 720}},  // exactly 16:9: no bands
        {1280, 720, false, {0, 0, 1280, 720}},
        {1920, 1080, true, {0, 0, 1920, 1080}},
        {800, 600, true, {0, 75, 800, 525}},
        {2560, 1080, true, {320, 0, 2240, 1080}},  // wider: pillarboxed, full height
        {2560, 1080, false, {0, 0, 2560, 1080}},   // wider: the target's own height
        {320, 120, true, {56, 0, 264, 120}},       // W169 = 13 * 16 = 208
    };
    for (const Case& c : cases) {
        const ScreenRect r = screenQuadRect(c.width, c.height, c.letterbox);
        EXPECT_EQ(r.left, c.expected.left) << c.width << "x" << c.height << " " << c.letterbox;
        EXPECT_EQ(r.top, c.expected.top) << c.width << "x" << c.height << " " << c.letterbox;
        EXPECT_EQ(r.right, c.expected.right) << c.width << "x" << c.height << " " << c.letterbox;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.width << "x" << c.height << " " << c.letterbox;
    }
}

// Each test calls start() for a back buffer of the size it needs, draws, and reads pixels back.
// SetUp is not used because the size differs from test to test.
class ScreenQuadTest : public ::testing::Test {
protected:
    // The effect and the texture were made from the device, so they go before it. One test also
    // calls this by hand after each of its cases, so it has to cope with running again when
    // everything is already released.
    void TearDown() override {
        effect_.reset();
        texture_.reset();
        GraphicsDevice::destroy();
    }

    // A fresh show device of width x height, the effect, and a texture of distinct columns.
    void start(int32_t width, int32_t height) {
        // The old device goes first, while effect_ and texture_ are replaced only further down.
        // Both must therefore be empty on entry, which is why a test that starts twice calls
        // TearDown in between.
        GraphicsDevice::destroy();
        ASSERT_EQ(GraphicsDevice::instance()->createHeadless(width, height), kResultOk);
        device_ = GraphicsDevice::instance()->device();
        std::string error;
        effect_ =
            lv::fx::Effect::create(*device_, kEffect, std::strlen(kEffect), "quad.fx", &error);
        ASSERT_NE(effect_, nullptr) << error;
        // Filling with 255 sets the alpha; the loop below writes only red, green and blue.
        texels_.assign(kTexWidth * kTexHeight * 4, 255);
        for (int y = 0; y < kTexHeight; ++y) {
            for (int x = 0; x < kTexWidth; ++x) {
                uint8_t* t = &texels_[(y * kTexWidth + x) * 4];
                // Red tells the column (40 to 180) and green the row (40 to 190), so a pixel read
                // back names its texel. No channel is ever 0, so a drawn texel can't be taken for
                // the black clear colour.
                t[0] = static_cast<uint8_t>(40 + x * 20);
                t[1] = static_cast<uint8_t>(40 + y * 50);
                t[2] = 200;
            }
        }
        texture_ = device_->createTexture(kTexWidth, kTexHeight, 1, lv::gpu::Usage::Plain,
                                          lv::gpu::Format::RGBA8);
        ASSERT_NE(texture_, nullptr);
        texture_->upload(0, texels_.data());
    }

    // Which rows and columns of the back buffer differ from the clear colour (black).
    void drawnExtent(int* left, int* top, int* right, int* bottom) {
        const auto image = device_->readBackBuffer();
        const lv::gpu::SurfaceDesc desc = device_->backBuffer()->desc();
        *left = desc.width;
        *top = desc.height;
        *right = -1;
        *bottom = -1;
        for (int y = 0; y < desc.height; ++y) {
            for (int x = 0; x < desc.width; ++x) {
                const uint8_t* p = &image[(static_cast<size_t>(y) * desc.width + x) * 4];
                // Alpha is left out because the clear writes 255 there, which would make every
                // pixel count as drawn.
                if (p[0] || p[1] || p[2]) {
                    *left = std::min(*left, x);
                    *right = std::max(*right, x);
                    *top = std::min(*top, y);
                    *bottom = std::max(*bottom, y);
                }
            }
        }
    }

    // Every call reads the whole back buffer, which is fine for a pixel or two; a test that checks
    // many reads the image once and indexes it itself.
    Rgba backPixel(int x, int y) {
        const auto image = device_->readBackBuffer();
        const int width = device_->backBuffer()->desc().width;
        const uint8_t* p = &image[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    static constexpr int kTexWidth = 8;
    static constexpr int kTexHeight = 4;
    // Borrowed from GraphicsDevice, which owns it; it is stale after TearDown until the next
    // start().
    lv::gpu::Device* device_ = nullptr;
    std::unique_ptr<lv::fx::Effect> effect_;
    std::unique_ptr<lv::gpu::Texture> texture_;
    std::vector<uint8_t> texels_;
};

TEST_F(ScreenQuadTest, GraphicsDeviceRecordsItsSizeAndInitialStates) {
    start(64, 48);
    GraphicsDevice* owner = GraphicsDevice::instance();
    EXPECT_EQ(owner, GraphicsDevice::instance());
    EXPECT_EQ(owner->width(), 64);
    EXPECT_EQ(owner->height(), 48);
    using lv::gpu::RenderState;
    // Read before anything is drawn, so these are the states start() leaves behind.
    EXPECT_EQ(device_->renderState(RenderState::DepthWrite), 1u);
    EXPECT_EQ(device_->renderState(RenderState::DepthEnable), 1u);
    EXPECT_EQ(device_->renderState(RenderState::DepthFunc),
              static_cast<uint32_t>(lv::gpu::CompareFunc::LessEqual));
    EXPECT_EQ(device_->renderState(RenderState::CullMode),
              static_cast<uint32_t>(lv::gpu::CullMode::CounterClockwise));
    EXPECT_EQ(device_->renderState(RenderState::Lighting), 0u);
    const lv::gpu::SurfaceDesc desc = device_->backBuffer()->desc();
    EXPECT_EQ(desc.width, 64);
    EXPECT_EQ(desc.height, 48);

    // A first black frame, as the entry point shows it.
    owner->beginScene();
    // The colour has its alpha in the top byte, so 0xff000000 is opaque black and reads back as
    // {0, 0, 0, 255}.
    device_->clear(ClearTarget | ClearDepth, 0xff000000u, 1.0f, 0);
    owner->endScene();
    owner->present();
    EXPECT_EQ(backPixel(10, 10), (Rgba{0, 0, 0, 255}));
}

TEST_F(ScreenQuadTest, GraphicsDeviceFailsWithoutAWindowOrSize) {
    // No start() here: both calls must fail by themselves, and a failed creation must leave
    // device() null.
    EXPECT_EQ(GraphicsDevice::instance()->create(nullptr, 800, 600, false, 0), kResultFail);
    EXPECT_EQ(GraphicsDevice::instance()->createHeadless(0, 0), kResultFail);
    EXPECT_EQ(GraphicsDevice::instance()->device(), nullptr);
}

TEST_F(ScreenQuadTest, QuadsCoverExactlyTheirRectangle) {
    struct Case {
        int32_t width, height;
        bool letterbox;
        int left, top, right, bottom;  // inclusive pixel extent drawn
    };
    // These are the rectangles of the first test with right and bottom one less: 1024 x 768
    // letterboxed ends at row 672 there and at row 671 here.
    const Case cases[] = {
        {1024, 768, true, 0, 96, 1023, 671}, {1024, 768, false, 0, 0, 1023, 575},
        {1366, 768, true, 0, 2, 1365, 766},  {1280, 720, true, 0, 0, 1279, 719},
        {1280, 720, false, 0, 0, 1279, 719}, {320, 120, true, 56, 0, 263, 119},
        {320, 120, false, 0, 0, 319, 119},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.letterbox ? " letterboxed" : " plain"));
        start(c.width, c.height);
        GraphicsDevice::instance()->beginScene();
        // drawnExtent takes black for untouched, so the buffer must be cleared to black before the
        // quad is drawn.
        device_->clear(ClearTarget | ClearDepth, 0xff000000u, 1.0f, 0);
        drawScreenQuad(effect_.get(), texture_.get(), "RenderNoLight", c.letterbox);
        GraphicsDevice::instance()->endScene();
        int left = 0, top = 0, right = 0, bottom = 0;
        drawnExtent(&left, &top, &right, &bottom);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(bottom, c.bottom);
        // The picture's corners carry the texture's corner texels (v = 0 is the top row).
        const uint8_t* topLeft = &texels_[0];
        // Offset (3 * 8 + 7) * 4 = 124, the texel {180, 190, 200}; the top left one is {40, 40,
        // 200}. Point filtering makes exact comparison possible.
        const uint8_t* bottomRight = &texels_[((kTexHeight - 1) * kTexWidth + kTexWidth - 1) * 4];
        EXPECT_EQ(backPixel(c.left, c.top), (Rgba{topLeft[0], topLeft[1], topLeft[2], 255}));
        EXPECT_EQ(backPixel(c.right, c.bottom),
                  (Rgba{bottomRight[0], bottomRight[1], bottomRight[2], 255}));
        // Releases the effect and texture while their device still exists, since start() destroys
        // the device first. The fixture runs TearDown once more after the last case.
        TearDown();
    }
}

TEST_F(ScreenQuadTest, QuadUsesTheBackBufferSizeWhileATargetIsCurrent) {
    start(64, 48);  // H169 = 36: a 64 x 36 chain target
    auto target =
        device_->createTexture(64, 36, 1, lv::gpu::Usage::RenderTarget, lv::gpu::Format::RGBA8);
    ASSERT_NE(target, nullptr);
    device_->setRenderTarget(target->surfaceLevel0());
    device_->clear(ClearTarget | ClearDepth, 0xff000000u, 1.0f, 0);
    // Not letterboxed, so the quad begins at row 0. Letterboxed in 48 rows it would begin at row
    // (48 - 36) / 2 = 6 and leave the top of the target black.
    drawScreenQuad(effect_.get(), texture_.get(), "RenderNoLight", false);
    // The target is a local that dies before TearDown runs, so the back buffer is made current
    // again while the target still exists.
    device_->setRenderTarget(device_->backBuffer());
    const auto texels = lv::gpu::gl::readTextureLevel0(target.get());
    // Every pixel of the target was drawn: none is left black.
    for (size_t i = 0; i < texels.size(); i += 4) {
        // The values are floats from 0 to 1, four to a pixel. Only red is tested: its smallest
        // value is 40 / 255 = 0.157, above the 0.1 limit.
        ASSERT_GT(texels[i], 0.1f) << "pixel " << i / 4;
    }
    // 64 pixels over 8 texels: columns 0..7 show texel 0, 56..63 texel 7.
    EXPECT_NEAR(texels[0], texels_[0] / 255.0f, 1e-3);
    // Red depends on the column alone, so these two checks hold whichever row is stored first.
    // Here 180 / 255 = 0.706 is expected.
    EXPECT_NEAR(texels[63 * 4], texels_[7 * 4] / 255.0f, 1e-3);
}

TEST_F(ScreenQuadTest, RectMapsTexelsOneToOneAndHonoursItsCoordinates) {
    start(64, 32);
    device_->clear(ClearTarget | ClearDepth, 0xff000000u, 1.0f, 0);
    // The corners are given in pixels with right and bottom exclusive, followed by u at the left
    // and right edges and v at the top and bottom. At 8 x 4 pixels each texel lands on exactly one
    // pixel.
    drawScreenRect(effect_.get(), texture_.get(), 10, 5, 10 + kTexWidth, 5 + kTexHeight, 0.0f, 1.0f,
                   0.0f, 1.0f);
    // Mirrored horizontally through the coordinates.
    drawScreenRect(effect_.get(), texture_.get(), 30, 5, 30 + kTexWidth, 5 + kTexHeight, 1.0f, 0.0f,
                   0.0f, 1.0f);
    // Read once for all the lookups below; backPixel would fetch the whole buffer for each one.
    const auto image = device_->readBackBuffer();
    auto at = [&](int x, int y) {
        const uint8_t* p = &image[(static_cast<size_t>(y) * 64 + x) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    for (int y = 0; y < kTexHeight; ++y) {
        for (int x = 0; x < kTexWidth; ++x) {
            const uint8_t* t = &texels_[(y * kTexWidth + x) * 4];
            // The mirrored column: x = 0 expects texel 7 (red 180) and x = 7 expects texel 0 (red
            // 40).
            const uint8_t* m = &texels_[(y * kTexWidth + (kTexWidth - 1 - x)) * 4];
            ASSERT_EQ(at(10 + x, 5 + y), (Rgba{t[0], t[1], t[2], 255})) << x << "," << y;
            ASSERT_EQ(at(30 + x, 5 + y), (Rgba{m[0], m[1], m[2], 255})) << x << "," << y;
        }
    }
    // The pixels just outside each edge, at columns 9 and 18 and rows 4 and 9, must still be
    // black, so the rectangle is not a pixel too large.
    EXPECT_EQ(at(9, 5), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(at(10 + kTexWidth, 5), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(at(10, 4), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(at(10, 5 + kTexHeight), (Rgba{0, 0, 0, 255}));
}

TEST_F(ScreenQuadTest, EveryPassOfTheTechniqueDrawsTheQuad) {
    // 32 x 18 is exactly 16:9, so letterboxing adds no bands and the pixel checked below lies
    // inside the quad.
    start(32, 18);
    // One value everywhere, so the result does not depend on which texel is sampled.
    std::vector<uint8_t> white(kTexWidth * kTexHeight * 4, 200);
    texture_->upload(0, white.data());
    // Both passes add to what is already there, so the sum is only right on a black start.
    device_->clear(ClearTarget | ClearDepth, 0xff000000u, 1.0f, 0);
    drawScreenQuad(effect_.get(), texture_.get(), "Twice", true);
    // Each pass adds a quarter of 200: two passes make 100 (one would make 50).
    const Rgba got = backPixel(16, 9);
    EXPECT_NEAR(got.r, 100, 1);
    EXPECT_NEAR(got.g, 100, 1);
    // Ending the effect put the blend state back.
    EXPECT_EQ(device_->renderState(lv::gpu::RenderState::BlendEnable), 0u);
}

}  // namespace
