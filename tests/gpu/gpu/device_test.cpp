// The GL device on a headless context: clears, targets, the pixel convention of pre-transformed
// vertices, culling, depth, blending, half-float targets and vertex buffers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/gl_access.h"
#include "support/rgba.h"
#include "test_program.h"

namespace {

using namespace lv::gpu;
using lv::test::TestProgram;

// A pre-transformed position (render-target pixels, pixel centres on integers) with uv.
struct Vertex {
    // 24 bytes without padding. The offsets in SetUp's vertex elements and the stride given to the
    // draws depend on this layout.
    float x, y, z, rhw;
    float u, v;
};

// Relies on being compiled together with a definition of fx_pretransformed, which takes the pixel
// position to clip space. The uv is passed on for kTextureShader; kColorShader ignores it.
const char* kVertexShader = R"(
in vec4 a_position; in vec2 a_texcoord0; out vec2 v_uv;
void main() { gl_Position = fx_pretransformed(a_position); v_uv = a_texcoord0; }
)";
const char* kColorShader = R"(
uniform vec4 u_color; out vec4 o_color;
void main() { o_color = u_color; }
)";
const char* kTextureShader = R"(
uniform sampler2D s_tex; in vec2 v_uv; out vec4 o_color;
void main() { o_color = texture(s_tex, v_uv); }
)";

using lv::test::Rgba;

// gtest builds a new fixture for each test, so a test may change render states or targets on its
// device without restoring them.
class DeviceTest : public ::testing::Test {
protected:
    // Width and height differ, so code that swaps them fails the size and pixel checks.
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 32;

    // A failed ASSERT here keeps gtest from running the test body, so the tests can use the
    // device, declaration and program without checking them again.
    void SetUp() override {
        std::string error;
        device_ = Device::createHeadless(kWidth, kHeight, &error);
        ASSERT_NE(device_, nullptr) << error;
        // The position's four floats fill bytes 0 to 15, hence the uv at 16. Reordering Vertex
        // means changing these offsets too.
        const VertexElement elements[] = {
            {0, 0, DeclType::Float4, DeclUsage::PositionT, 0},
            {0, 16, DeclType::Float2, DeclUsage::TexCoord, 0},
        };
        declaration_ = device_->createVertexDeclaration(elements);
        ASSERT_NE(declaration_, nullptr);
        color_ = std::make_unique<TestProgram>(kVertexShader, kColorShader);
        ASSERT_TRUE(color_->ok()) << color_->log();
    }

    // Rows are packed without padding, four bytes a pixel: (1, 2) in a 64-wide image starts at
    // byte (2 * 64 + 1) * 4 = 516. The coordinates must lie inside the image, and an image of
    // another width needs its width passed.
    Rgba pixel(const std::vector<uint8_t>& image, int x, int y, int width = kWidth) {
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return {image[i], image[i + 1], image[i + 2], image[i + 3]};
    }

    // Draws a solid triangle list in pixel coordinates with the colour program.
    void drawColored(const std::vector<Vertex>& vertices, float r, float g, float b, float a) {
        // Program, colour and declaration are set again on each call, so draws can follow one
        // another in any order. Culling, depth, blending and the target stay as the test left
        // them, which is what the tests vary.
        color_->use(*device_);
        color_->setVec4("u_color", r, g, b, a);
        device_->setVertexDeclaration(declaration_.get());
        device_->drawPrimitiveUP(Primitive::TriangleList,
                                 static_cast<uint32_t>(vertices.size() / 3), vertices.data(),
                                 sizeof(Vertex));
    }

    // Two triangles, both wound clockwise on screen, covering pixel columns x0..x1-1 and rows
    // y0..y1-1 at depth z.
    static std::vector<Vertex> rect(int x0, int y0, int x1, int y1, float z) {
        // Pixel centres sit on integers, so the edges go half a pixel before them: columns 3 to 6
        // come from x0 = 3, x1 = 7 and edges at 2.5 and 6.5. With edges on whole numbers they
        // would run through centres, and the rasteriser's tie rule would decide which pixels are
        // covered.
        const float l = x0 - 0.5f, t = y0 - 0.5f, r = x1 - 0.5f, b = y1 - 0.5f;
        return {{l, t, z, 1, 0, 0}, {r, t, z, 1, 1, 0}, {l, b, z, 1, 0, 1},
                {r, t, z, 1, 1, 0}, {r, b, z, 1, 1, 1}, {l, b, z, 1, 0, 1}};
    }

    // Declared first and so destroyed last: the program and the declaration go while the device
    // still exists.
    std::unique_ptr<Device> device_;
    std::unique_ptr<VertexDeclaration> declaration_;
    std::unique_ptr<TestProgram> color_;
};

// A zero width must give a null device and a filled-in error rather than a device that cannot
// draw.
TEST(DeviceCreation, RefusesAnEmptyBackBufferWithAReason) {
    std::string error;
    EXPECT_EQ(Device::createHeadless(0, 16, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

// The objects are declared outside the inner block, so the first device is destroyed before them.
// They are released only once the second device exists, because GL object names are small numbers
// that a new context can hand out again, and a late delete could then hit the wrong object.
TEST(DeviceCreation, ObjectsMayOutliveTheirDeviceAndAnotherDeviceFollows) {
    std::unique_ptr<Texture> texture;
    std::unique_ptr<VertexBuffer> buffer;
    {
        auto first = Device::createHeadless(8, 8);
        ASSERT_NE(first, nullptr);
        texture = first->createTexture(4, 4, 1, Usage::RenderTarget, Format::RGBA8);
        buffer = first->createVertexBuffer(64);
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(buffer, nullptr);
        // Leaves the texture bound as the current target, so the first device is torn down with it
        // still in use.
        first->setRenderTarget(texture->surfaceLevel0());
    }
    auto second = Device::createHeadless(8, 8);
    ASSERT_NE(second, nullptr);
    texture.reset();  // frees nothing of the second device's
    buffer.reset();
    // Clearing and reading back after the resets shows that the second device's back buffer
    // survived them.
    second->clear(ClearTarget, 0xff204060u, 1.0f, 0);
    const auto image = second->readBackBuffer();
    EXPECT_EQ(image[0], 0x20);
    EXPECT_EQ(image[1], 0x40);
    EXPECT_EQ(image[2], 0x60);
}

TEST_F(DeviceTest, BackBufferDescriptionAndDefaultStates) {
    const SurfaceDesc desc = device_->backBuffer()->desc();
    EXPECT_EQ(desc.width, kWidth);
    EXPECT_EQ(desc.height, kHeight);
    EXPECT_EQ(desc.format, Format::RGBA8);
    // A new device already draws to its back buffer; the tests that never call setRenderTarget
    // count on it.
    EXPECT_EQ(device_->renderTarget(), device_->backBuffer());
    EXPECT_EQ(device_->renderState(RenderState::DepthEnable), 1u);
    EXPECT_EQ(device_->renderState(RenderState::DepthWrite), 1u);
    EXPECT_EQ(device_->renderState(RenderState::DepthFunc),
              static_cast<uint32_t>(CompareFunc::LessEqual));
    // This default is why rect() winds its triangles clockwise: the other way round they would be
    // culled and the pixel checks would see only the clear colour.
    EXPECT_EQ(device_->renderState(RenderState::CullMode),
              static_cast<uint32_t>(CullMode::CounterClockwise));
    EXPECT_EQ(device_->renderState(RenderState::BlendEnable), 0u);
}

TEST_F(DeviceTest, ClearColoursReadBackExactly) {
    struct Case {
        uint32_t argb;
        Rgba expected;
    };
    // The constants hold alpha in the top byte, while the image has it last: 0x80ff8001 reads back
    // as 255, 128, 1, 128. Unequal channels make a swapped order show.
    const Case cases[] = {
        {0xff000000u, {0, 0, 0, 255}},
        {0xffffffffu, {255, 255, 255, 255}},
        {0xff123456u, {0x12, 0x34, 0x56, 255}},
        {0x80ff8001u, {255, 128, 1, 128}},
        {0x00000000u, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        device_->clear(ClearTarget | ClearDepth, c.argb, 1.0f, 0);
        const auto image = device_->readBackBuffer();
        ASSERT_EQ(image.size(), size_t{kWidth} * kHeight * 4);
        // A clear is uniform, so a grid is enough: rows 0, 7, 14, 21, 28 and columns 0, 9, up to
        // the last one, 63, give 40 samples per colour.
        for (int y = 0; y < kHeight; y += 7) {
            for (int x = 0; x < kWidth; x += 9) {
                ASSERT_EQ(pixel(image, x, y), c.expected)
                    << std::hex << c.argb << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(DeviceTest, PixelCoordinatesPutRowZeroOnTopAndCoverExactPixels) {
    device_->clear(ClearTarget | ClearDepth, 0xff000000u, 1.0f, 0);
    drawColored(rect(3, 2, 7, 5, 0.5f), 1, 0, 0, 1);  // columns 3..6, rows 2..4
    const auto image = device_->readBackBuffer();
    // Checks the whole target, not just the rectangle, so a shift by one pixel fails at the
    // border. An upside-down picture would have the red in rows 27 to 29 instead of 2 to 4.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 2 && y < 5;
            const Rgba expected = inside ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 0, 255};
            ASSERT_EQ(pixel(image, x, y), expected) << x << "," << y;
        }
    }
}

// A triangle with its vertices in the order given, in pixels.
std::vector<Vertex> triangle(std::array<std::array<float, 2>, 3> points) {
    // No half-pixel shift here, unlike rect(): the tests look only at a pixel well inside the
    // triangle, where the exact edge does not matter.
    std::vector<Vertex> v;
    for (const auto& p : points) {
        v.push_back({p[0], p[1], 0.5f, 1, 0, 0});
    }
    return v;
}

TEST_F(DeviceTest, CullModesNameTheOnScreenWindingThatIsCulled) {
    // On screen (y down): top-left, top-right, bottom-left turns clockwise; the reverse order
    // turns counter-clockwise. Each covers pixel (4, 4).
    const auto clockwise = triangle({{{0, 0}, {30, 0}, {0, 30}}});
    // The same three points with the last two swapped, so that the winding is the only difference
    // between the two draws.
    const auto counterClockwise = triangle({{{0, 0}, {0, 30}, {30, 0}}});
    struct Case {
        CullMode mode;
        bool clockwiseDrawn;
        bool counterClockwiseDrawn;
    };
    const Case cases[] = {{CullMode::CounterClockwise, true, false},
                          {CullMode::Clockwise, false, true},
                          {CullMode::None, true, true}};
    for (const Case& c : cases) {
        device_->setRenderState(RenderState::CullMode, static_cast<uint32_t>(c.mode));
        for (const bool cw : {true, false}) {
            // Without this clear, green left by the previous draw would pass for a triangle that
            // was in fact culled.
            device_->clear(ClearTarget | ClearDepth, 0xff000000u, 1.0f, 0);
            drawColored(cw ? clockwise : counterClockwise, 0, 1, 0, 1);
            const Rgba got = pixel(device_->readBackBuffer(), 4, 4);
            const bool drawn = cw ? c.clockwiseDrawn : c.counterClockwiseDrawn;
            const Rgba expected = drawn ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 0, 255};
            EXPECT_EQ(got, expected)
                << "cull mode " << static_cast<int>(c.mode) << (cw ? " clockwise" : " ccw");
        }
    }
}

TEST_F(DeviceTest, DepthLessEqualPassesEqualAndNearerOnly) {
    device_->clear(ClearTarget | ClearDepth, 0xff000000u, 1.0f, 0);
    // Fills the 8 x 8 area with depth 0.5, against which the next three draws are tested.
    drawColored(rect(0, 0, 8, 8, 0.5f), 1, 0, 0, 1);
    drawColored(rect(0, 0, 4, 8, 0.5f), 0, 1, 0, 1);  // equal depth: drawn
    drawColored(rect(0, 0, 8, 4, 0.7f), 0, 0, 1, 1);  // farther: rejected
    drawColored(rect(6, 6, 8, 8, 0.2f), 1, 1, 1, 1);  // nearer: drawn
    const auto image = device_->readBackBuffer();
    // The four samples separate the cases: (1, 1) lies under red, green and the rejected blue; (5,
    // 1) under red and the rejected blue; (5, 6) under red alone; (7, 7) under red and the nearer
    // white.
    EXPECT_EQ(pixel(image, 1, 1), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixel(image, 5, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 5, 6), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 7, 7), (Rgba{255, 255, 255, 255}));

    // Less rejects equal depth; with depth writes off nearer draws leave the z-buffer alone.
    device_->setRenderState(RenderState::DepthFunc, static_cast<uint32_t>(CompareFunc::Less));
    // The stored depth at (1, 1) is 0.5, the same as this draw's, so blue is rejected and green
    // stays.
    drawColored(rect(0, 0, 8, 8, 0.5f), 0, 0, 1, 1);
    EXPECT_EQ(pixel(device_->readBackBuffer(), 1, 1), (Rgba{0, 255, 0, 255}));
    device_->setRenderState(RenderState::DepthWrite, 0);
    drawColored(rect(0, 0, 8, 8, 0.1f), 0, 0, 1, 1);
    // Yellow at 0.3 passes against the stored 0.5. Had the blue draw stored its 0.1, yellow would
    // be rejected and the pixel would read blue.
    drawColored(rect(0, 0, 8, 8, 0.3f), 1, 1, 0, 1);  // still passes: 0.1 was not written
    EXPECT_EQ(pixel(device_->readBackBuffer(), 1, 1), (Rgba{255, 255, 0, 255}));
    // A depth clear works with depth writes off.
    device_->clear(ClearDepth, 0, 0.0f, 0);
    // The cleared depth is 0.0, so 0.05 is not less and yellow stays. GL's own depth clear obeys
    // the depth write mask; had the mask held it back, the old 0.5 would let this magenta through.
    drawColored(rect(0, 0, 8, 8, 0.05f), 1, 0, 1, 1);
    EXPECT_EQ(pixel(device_->readBackBuffer(), 1, 1), (Rgba{255, 255, 0, 255}));
    // Depth test off draws regardless.
    device_->setRenderState(RenderState::DepthEnable, 0);
    // 0.9 would fail against the stored 0.0, so cyan can only appear because the test is off.
    drawColored(rect(0, 0, 8, 8, 0.9f), 0, 1, 1, 1);
    EXPECT_EQ(pixel(device_->readBackBuffer(), 1, 1), (Rgba{0, 255, 255, 255}));
}

TEST_F(DeviceTest, AlphaBlendingUsesTheFactors) {
    device_->clear(ClearTarget | ClearDepth, 0xff0000ffu, 1.0f, 0);  // blue
    device_->setRenderState(RenderState::BlendEnable, 1);
    device_->setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(BlendFactor::SrcAlpha));
    device_->setRenderState(RenderState::DestBlend,
                            static_cast<uint32_t>(BlendFactor::InvSrcAlpha));
    // Red becomes 0.25 * 255 = 63.75 and blue 0.75 * 255 = 191.25. The one level allowed covers
    // the rounding of the blend.
    drawColored(rect(0, 0, 4, 4, 0.5f), 1, 0, 0, 0.25f);
    Rgba got = pixel(device_->readBackBuffer(), 1, 1);
    EXPECT_NEAR(got.r, 64, 1);
    EXPECT_NEAR(got.b, 191, 1);
    device_->setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(BlendFactor::One));
    device_->setRenderState(RenderState::DestBlend, static_cast<uint32_t>(BlendFactor::One));
    // Uses columns 4 to 7, which still hold the blue of the clear. With both factors One the
    // source's alpha of 0 has no effect on the colour: blue stays 255 and green is 0.5 * 255 =
    // 127.5.
    drawColored(rect(4, 0, 8, 4, 0.5f), 0, 0.5f, 0, 0);
    got = pixel(device_->readBackBuffer(), 5, 1);
    EXPECT_EQ(got.b, 255);
    EXPECT_NEAR(got.g, 128, 1);
}

TEST_F(DeviceTest, RenderTargetsReceiveDrawsTopRowFirst) {
    auto target = device_->createTexture(16, 8, 1, Usage::RenderTarget, Format::RGBA8);
    ASSERT_NE(target, nullptr);
    device_->clear(ClearTarget | ClearDepth, 0xff000000u, 1.0f, 0);
    device_->setRenderTarget(target->surfaceLevel0());
    EXPECT_EQ(device_->renderTarget(), target->surfaceLevel0());
    int width = 0;
    int height = 0;
    // Asks the GL side for the size as well, so the check does not rest only on the pointer the
    // device remembers.
    lv::gpu::gl::currentTargetSize(*device_, &width, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);
    // Comes after the switch, so it must reach the texture and leave the back buffer black, as the
    // last check of this test confirms. Depth is cleared too because the depth test is on for the
    // draw.
    device_->clear(ClearTarget | ClearDepth, 0xff0000ffu, 1.0f, 0);
    drawColored(rect(0, 0, 16, 2, 0.5f), 1, 0, 0, 1);  // the two top rows
    device_->setRenderTarget(device_->backBuffer());

    // Four floats a texel, top row first. Index (1 * 16 + 15) * 4 = 124 is the red of row 1's last
    // texel, and (7 * 16) * 4 + 2 = 450 the blue of the bottom row's first. In a flipped target
    // the red rows would be 6 and 7.
    const auto texels = lv::gpu::gl::readTextureLevel0(target.get());
    ASSERT_EQ(texels.size(), size_t{16} * 8 * 4);
    EXPECT_FLOAT_EQ(texels[0], 1.0f);                  // row 0: red
    EXPECT_FLOAT_EQ(texels[(1 * 16 + 15) * 4], 1.0f);  // row 1: red
    EXPECT_FLOAT_EQ(texels[(2 * 16) * 4], 0.0f);       // row 2: blue
    EXPECT_FLOAT_EQ(texels[(7 * 16) * 4 + 2], 1.0f);
    // The back buffer kept its own clear.
    EXPECT_EQ(pixel(device_->readBackBuffer(), 0, 0), (Rgba{0, 0, 0, 255}));
}

TEST_F(DeviceTest, HalfFloatTargetKeepsValuesOutsideZeroToOne) {
    auto target = device_->createTexture(8, 8, 1, Usage::RenderTarget, Format::RGBA16F);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->surfaceLevel0()->desc().format, Format::RGBA16F);
    device_->setRenderTarget(target->surfaceLevel0());
    device_->clear(ClearTarget | ClearDepth, 0, 1.0f, 0);
    // 3.5, -2 and 0.25 are exact in half floats, so they can be compared without a tolerance. An
    // 8-bit target would clamp the first two to 1 and 0.
    drawColored(rect(0, 0, 8, 8, 0.5f), 3.5f, -2.0f, 0.25f, 1.0f);
    device_->setRenderTarget(device_->backBuffer());
    const auto texels = lv::gpu::gl::readTextureLevel0(target.get());
    ASSERT_EQ(texels.size(), size_t{8} * 8 * 4);
    EXPECT_FLOAT_EQ(texels[(5 * 8 + 3) * 4 + 0], 3.5f);
    EXPECT_FLOAT_EQ(texels[(5 * 8 + 3) * 4 + 1], -2.0f);
    EXPECT_FLOAT_EQ(texels[(5 * 8 + 3) * 4 + 2], 0.25f);
}

TEST_F(DeviceTest, OneTexelColumnsLandTexelForPixel) {
    constexpr int kColumns = 32;
    auto texture = device_->createTexture(kColumns, 4, 1, Usage::Plain, Format::RGBA8);
    ASSERT_NE(texture, nullptr);
    std::vector<uint8_t> texels(kColumns * 4 * 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < kColumns; ++x) {
            uint8_t* t = &texels[(y * kColumns + x) * 4];
            // Stays within a byte: at most 31 * 8 = 248 here and 3 * 60 = 180 in blue. Red tells
            // the columns apart and blue the rows, so a shifted texel is recognised.
            t[0] = static_cast<uint8_t>(x * 8);
            t[1] = static_cast<uint8_t>(x % 2 ? 255 : 0);  // neighbours differ sharply
            t[2] = static_cast<uint8_t>(y * 60);
            t[3] = 255;
        }
    }
    texture->upload(0, texels.data());
    TestProgram program(kVertexShader, kTextureShader);
    ASSERT_TRUE(program.ok()) << program.log();
    device_->clear(ClearTarget | ClearDepth, 0xff000000u, 1.0f, 0);
    program.use(*device_);
    program.setTexture("s_tex", lv::gpu::gl::textureName(texture.get()));  // linear filtering
    device_->setVertexDeclaration(declaration_.get());
    // 32 pixels wide for 32 texels. The left edge is at 9.5, so pixel 10 samples u = 0.5 / 32, the
    // centre of texel 0, where linear filtering returns that texel unmixed. Half a texel off, the
    // 0 and 255 neighbours in green would blend to about 128.
    const auto quad = rect(10, 3, 10 + kColumns, 7, 0.5f);
    device_->drawPrimitiveUP(Primitive::TriangleList, 2, quad.data(), sizeof(Vertex));
    const auto image = device_->readBackBuffer();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < kColumns; ++x) {
            const uint8_t* t = &texels[(y * kColumns + x) * 4];
            ASSERT_EQ(pixel(image, 10 + x, 3 + y), (Rgba{t[0], t[1], t[2], t[3]}))
                << "texel " << x << "," << y;
        }
    }
    // Columns 9 and 42 border the quad; black there shows that it did not spill over on either
    // side.
    EXPECT_EQ(pixel(image, 9, 3), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 10 + kColumns, 3), (Rgba{0, 0, 0, 255}));
}

TEST_F(DeviceTest, TexturesHaveTheirLevelsAndFormats) {
    // A level count of 0 asks for the full chain. The longer side decides its length: 16 reaches 1
    // after four halvings, while 64 needs six, which makes seven levels.
    auto chain = device_->createTexture(64, 16, 0, Usage::Plain, Format::RGBA8);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->levels(), 7);  // 64, 32, 16, 8, 4, 2, 1
    EXPECT_EQ(chain->width(), 64);
    EXPECT_EQ(chain->height(), 16);
    const SurfaceDesc desc = chain->surfaceLevel0()->desc();
    EXPECT_EQ(desc.width, 64);
    EXPECT_EQ(desc.height, 16);
    // Sides that are not powers of two are accepted, and an explicit count of 1 gives no further
    // levels.
    auto half = device_->createTexture(5, 3, 1, Usage::Plain, Format::RGBA16F);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->levels(), 1);
    EXPECT_EQ(half->format(), Format::RGBA16F);
    // A plain texture is no render target: tests/gpu/checks (it stops in builds with checks).
    EXPECT_EQ(device_->createTexture(0, 4, 1, Usage::Plain, Format::RGBA8), nullptr);
}

TEST_F(DeviceTest, DestroyingTheCurrentTargetFallsBackToTheBackBuffer) {
    {
        auto target = device_->createTexture(8, 8, 1, Usage::RenderTarget, Format::RGBA8);
        ASSERT_NE(target, nullptr);
        // The texture dies at the end of this block while it is still the current target; nothing
        // here switches back, so the device itself must.
        device_->setRenderTarget(target->surfaceLevel0());
    }
    EXPECT_EQ(device_->renderTarget(), device_->backBuffer());
    // Goes beyond the pointer check: the clear has to land in the back buffer, not merely be
    // reported as aimed there.
    device_->clear(ClearTarget, 0xff00ff00u, 1.0f, 0);
    EXPECT_EQ(pixel(device_->readBackBuffer(), 0, 0), (Rgba{0, 255, 0, 255}));
}

TEST_F(DeviceTest, VertexBufferDrawsFromTheStartVertex) {
    // Room for two rectangles of six vertices each, so that a draw can start in the middle of the
    // buffer.
    auto buffer = device_->createVertexBuffer(12 * sizeof(Vertex));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->size(), 12 * sizeof(Vertex));
    auto* memory = static_cast<Vertex*>(buffer->lockDiscard());
    ASSERT_NE(memory, nullptr);
    const auto first = rect(0, 0, 4, 4, 0.5f);
    const auto second = rect(8, 0, 12, 4, 0.5f);
    // Both rectangles are written before unlock, so the draws below read a filled buffer.
    std::memcpy(memory, first.data(), 6 * sizeof(Vertex));
    std::memcpy(memory + 6, second.data(), 6 * sizeof(Vertex));
    buffer->unlock();

    device_->clear(ClearTarget | ClearDepth, 0xff000000u, 1.0f, 0);
    color_->use(*device_);
    color_->setVec4("u_color", 1, 1, 1, 1);
    device_->setVertexDeclaration(declaration_.get());
    device_->setStreamSource(buffer.get(), 0, sizeof(Vertex));
    // The start is counted in vertices, not bytes: 6 skips the first rectangle, and 2 triangles
    // use up the other six. Pixel (1, 1) staying black shows that the skip worked.
    device_->drawPrimitive(Primitive::TriangleList, 6, 2);  // the second rectangle only
    auto image = device_->readBackBuffer();
    EXPECT_EQ(pixel(image, 1, 1), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 9, 1), (Rgba{255, 255, 255, 255}));

    // A user-memory draw in between does not disturb the stream set before it.
    const auto strip = std::vector<Vertex>{{19.5f, -0.5f, 0.5f, 1, 0, 0},
                                           {23.5f, -0.5f, 0.5f, 1, 1, 0},
                                           {19.5f, 3.5f, 0.5f, 1, 0, 1},
                                           {23.5f, 3.5f, 0.5f, 1, 1, 1}};
    device_->drawPrimitiveUP(Primitive::TriangleStrip, 2, strip.data(), sizeof(Vertex));
    // Sets no stream again on purpose. The strip covers columns 20 to 23, so (1, 1) can turn white
    // only if this draw still reads the first rectangle from the buffer.
    device_->drawPrimitive(Primitive::TriangleList, 0, 2);
    image = device_->readBackBuffer();
    EXPECT_EQ(pixel(image, 21, 1), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(pixel(image, 1, 1), (Rgba{255, 255, 255, 255}));
}

}  // namespace
