// Effects on a headless GL device: the pass protocol as the show drives it, values reaching
// GLSL, textures and samplers, annotations, enumeration, state save and restore, and compile
// errors that name the file and line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/fx/effect.h"
#include "platform/gpu/device.h"
#include "platform/gpu/gl_access.h"
#include "support/rgba.h"

namespace {

using namespace lv;
using fx::Effect;
using fx::Vec4f;
using gpu::BlendFactor;
using gpu::CompareFunc;
using gpu::RenderState;

struct Vertex {
    float x, y, z, rhw;  // render-target pixels
    float u, v;
};

using lv::test::Rgba;

// One file for most tests: a flat-colour technique of two additive passes, a two-pass
// technique for the "value set inside a pass" rule, a textured technique, and parameters of
// every kind.
constexpr const char* kEffect = R"fx(
float    g_beat = 0.25;
float4   g_color = {1.0, 0.0, 0.0, 1.0};
float4x4 g_mWorld;
float2   g_pixelOffsets[4] = { {-1.0, -1.0}, {1.0, -1.0}, {-1.0, 1.0}, {1.0, 1.0} };
float4   g_texelOffsets[4] < string ConvertPixelsToTexels = "g_pixelOffsets"; int Taps = 4;
                             bool Hidden = true; >;
float3   g_unused;
texture  g_txScene;
sampler  s_scene { texture = g_txScene; filter = point; address = clamp; }

glsl common {
    vec4 opaque(vec3 c) { return vec4(c, 1.0); }
}
glsl vertex vs_screen {
    in vec4 a_position; in vec2 a_texcoord0; out vec2 v_uv;
    void main() { gl_Position = fx_pretransformed(a_position); v_uv = a_texcoord0; }
}
glsl vertex vs_world {
    in vec3 a_position;
    void main() { gl_Position = fx_transform(vec4(a_position, 1.0) * g_mWorld); }
}
glsl fragment fs_color {
    out vec4 o_color;
    void main() { o_color = g_color * g_beat * 4.0; }
}
glsl fragment fs_color2 {
    out vec4 o_color;
    void main() { o_color = opaque((g_color * g_beat * 4.0).rgb); }
}
glsl fragment fs_offsets {
    out vec4 o_color;
    void main() { o_color = g_texelOffsets[2]; }
}
glsl fragment fs_texture {
    in vec2 v_uv; out vec4 o_color;
    void main() { o_color = texture(s_scene, v_uv); }
}
technique RenderAdditive {
    pass first < float fScaleX = 0.25; float fScaleY = 0.5; > {
        blend = on; src_blend = one; dest_blend = one; depth_test = off;
        vertex = vs_screen; fragment = fs_color;
    }
    pass second {
        vertex = vs_screen; fragment = fs_color;
    }
}
technique RenderTwoPasses {
    pass p0 { vertex = vs_screen; fragment = fs_color; }
    pass p1 { vertex = vs_screen; fragment = fs_color; }
}
technique RenderPlain {
    pass { vertex = vs_screen; fragment = fs_color; }
}
technique RenderPlain2 {
    pass { vertex = vs_screen; fragment = fs_color2; }
}
technique RenderWorld {
    pass { cull = none; vertex = vs_world; fragment = fs_color; }
}
technique RenderOffsets {
    pass { vertex = vs_screen; fragment = fs_offsets; }
}
technique RenderTexture {
    pass { vertex = vs_screen; fragment = fs_texture; }
}
)fx";

class EffectTest : public ::testing::Test {
protected:
    static constexpr int kSize = 32;  // back buffer kSize x kSize

    void SetUp() override {
        std::string error;
        device_ = gpu::Device::createHeadless(kSize, kSize, &error);
        ASSERT_NE(device_, nullptr) << error;
        const gpu::VertexElement screen[] = {
            {0, 0, gpu::DeclType::Float4, gpu::DeclUsage::PositionT, 0},
            {0, 16, gpu::DeclType::Float2, gpu::DeclUsage::TexCoord, 0},
        };
        screenDecl_ = device_->createVertexDeclaration(screen);
        const gpu::VertexElement world[] = {
            {0, 0, gpu::DeclType::Float3, gpu::DeclUsage::Position, 0},
        };
        worldDecl_ = device_->createVertexDeclaration(world);
        effect_ = make(kEffect);
        ASSERT_NE(effect_, nullptr);
        device_->clear(gpu::ClearTarget | gpu::ClearDepth, 0xff000000u, 1.0f, 0);
    }

    void TearDown() override {
        // GL objects of the effect go before the context that holds them.
        effect_.reset();
        texture_.reset();
        screenDecl_.reset();
        worldDecl_.reset();
        device_.reset();
    }

    std::unique_ptr<Effect> make(const std::string& source, std::string* error = nullptr) {
        return Effect::create(*device_, source.data(), source.size(), "test.fx", error);
    }

    // A pixel-exact rectangle of pixels [left, right) x [top, bottom) as a strip.
    void drawRect(int left, int top, int right, int bottom) {
        const float l = left - 0.5f, t = top - 0.5f, r = right - 0.5f, b = bottom - 0.5f;
        const Vertex quad[4] = {{l, t, 0.5f, 1.0f, 0.0f, 0.0f},
                                {r, t, 0.5f, 1.0f, 1.0f, 0.0f},
                                {l, b, 0.5f, 1.0f, 0.0f, 1.0f},
                                {r, b, 0.5f, 1.0f, 1.0f, 1.0f}};
        device_->setVertexDeclaration(screenDecl_.get());
        device_->drawPrimitiveUP(gpu::Primitive::TriangleStrip, 2, quad, sizeof(Vertex));
    }

    // Runs every pass of `technique` over the rectangle, the way the scenes do.
    uint32_t drawTechnique(const char* technique, int left, int top, int right, int bottom) {
        EXPECT_TRUE(effect_->setTechnique(technique));
        const uint32_t passes = effect_->begin(0);
        for (uint32_t p = 0; p < passes; ++p) {
            EXPECT_TRUE(effect_->beginPass(p));
            drawRect(left, top, right, bottom);
            effect_->endPass();
        }
        effect_->end();
        return passes;
    }

    Rgba pixel(int x, int y) {
        const std::vector<uint8_t> image = device_->readBackBuffer();
        const size_t i = (static_cast<size_t>(y) * kSize + x) * 4;
        return {image[i], image[i + 1], image[i + 2], image[i + 3]};
    }

    std::unique_ptr<gpu::Device> device_;
    std::unique_ptr<gpu::VertexDeclaration> screenDecl_;
    std::unique_ptr<gpu::VertexDeclaration> worldDecl_;
    std::unique_ptr<gpu::Texture> texture_;
    std::unique_ptr<Effect> effect_;
};

TEST_F(EffectTest, TwoPassTechniqueDrawsTwice) {
    // Each additive pass adds a quarter of red (g_color x g_beat x 4 with g_beat = 1/16).
    ASSERT_TRUE(effect_->setFloat("g_beat", 1.0f / 16.0f));
    EXPECT_EQ(drawTechnique("RenderAdditive", 0, 0, kSize, kSize), 2u);
    const Rgba got = pixel(5, 5);
    EXPECT_NEAR(got.r, 128, 1) << got;  // 0.25 + 0.25
    EXPECT_EQ(got.g, 0);

    // A one-pass technique adds nothing on top of what it replaces.
    device_->clear(gpu::ClearTarget, 0xff000000u, 1.0f, 0);
    ASSERT_TRUE(effect_->setFloat("g_beat", 0.25f));
    EXPECT_EQ(drawTechnique("RenderPlain", 0, 0, kSize, kSize), 1u);
    EXPECT_EQ(pixel(5, 5), (Rgba{255, 0, 0, 255}));
}

TEST_F(EffectTest, ValueSetInsidePassTakesEffectAtNextBeginPass) {
    ASSERT_TRUE(effect_->setTechnique("RenderTwoPasses"));
    ASSERT_TRUE(effect_->setVector("g_color", Vec4f{1.0f, 0.0f, 0.0f, 1.0f}));
    ASSERT_EQ(effect_->begin(0), 2u);
    ASSERT_TRUE(effect_->beginPass(0));
    ASSERT_TRUE(effect_->setVector("g_color", Vec4f{0.0f, 1.0f, 0.0f, 1.0f}));
    drawRect(0, 0, 16, kSize);  // still red: the pass began with it
    effect_->endPass();
    ASSERT_TRUE(effect_->beginPass(1));
    drawRect(16, 0, kSize, kSize);  // green from here on
    effect_->endPass();
    effect_->end();
    EXPECT_EQ(pixel(4, 4), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(20, 4), (Rgba{0, 255, 0, 255}));

    // The value stays in the effect for the next begin.
    drawTechnique("RenderPlain", 0, 0, 16, kSize);
    EXPECT_EQ(pixel(4, 4), (Rgba{0, 255, 0, 255}));
}

TEST_F(EffectTest, EveryProgramGetsTheCurrentValues) {
    // Two programs share g_color; whichever draws must see its latest value, also when it was
    // changed while the other program was drawing, and also when it goes back to an old value.
    const Vec4f red{1.0f, 0.0f, 0.0f, 1.0f};
    const Vec4f green{0.0f, 1.0f, 0.0f, 1.0f};
    ASSERT_TRUE(effect_->setVector("g_color", red));
    drawTechnique("RenderPlain", 0, 0, 8, 8);
    ASSERT_TRUE(effect_->setVector("g_color", green));
    drawTechnique("RenderPlain2", 8, 0, 16, 8);
    drawTechnique("RenderPlain", 16, 0, 24, 8);
    ASSERT_TRUE(effect_->setVector("g_color", red));
    drawTechnique("RenderPlain2", 24, 0, 32, 8);
    ASSERT_TRUE(effect_->setVector("g_color", red));  // the same value again
    drawTechnique("RenderPlain", 0, 8, 8, 16);
    EXPECT_EQ(pixel(4, 4), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(12, 4), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixel(20, 4), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixel(28, 4), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(4, 12), (Rgba{255, 0, 0, 255}));
}

TEST_F(EffectTest, ProtocolMisuseIsRefused) {
    // A pass before begin() or past the last: tests/gpu/checks (refused quietly without checks,
    // stopped with them), as is an unknown name given to setTechnique.
    EXPECT_EQ(effect_->techniqueByName("renderplain"), 0u);  // names are case-sensitive
}

TEST_F(EffectTest, PassAndParameterAnnotationsReadBack) {
    const fx::TechniqueHandle additive = effect_->techniqueByName("RenderAdditive");
    ASSERT_NE(additive, 0u);
    const fx::PassHandle first = effect_->pass(additive, 0);
    const fx::PassHandle second = effect_->pass(additive, 1);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(effect_->pass(additive, 2), 0u);

    float v = 0.0f;
    EXPECT_TRUE(effect_->annotationFloat(effect_->passAnnotation(first, "fScaleX"), &v));
    EXPECT_FLOAT_EQ(v, 0.25f);
    EXPECT_TRUE(effect_->annotationFloat(effect_->passAnnotation(first, "fScaleY"), &v));
    EXPECT_FLOAT_EQ(v, 0.5f);
    EXPECT_EQ(effect_->passAnnotation(second, "fScaleX"), 0u);  // the chain keeps scale 1
    EXPECT_EQ(effect_->passAnnotation(first, "fscalex"), 0u);

    const fx::ParamHandle texels = effect_->parameterByName("g_texelOffsets");
    const fx::AnnotationHandle convert = effect_->paramAnnotation(texels, "ConvertPixelsToTexels");
    std::string source;
    EXPECT_TRUE(effect_->annotationString(convert, &source));
    EXPECT_EQ(source, "g_pixelOffsets");
    EXPECT_FALSE(effect_->annotationFloat(convert, &v));  // a string is not a float

    int32_t taps = 0;
    bool hidden = false;
    EXPECT_TRUE(effect_->annotationInt(effect_->paramAnnotation(texels, "Taps"), &taps));
    EXPECT_EQ(taps, 4);
    EXPECT_TRUE(effect_->annotationFloat(effect_->paramAnnotation(texels, "Taps"), &v));
    EXPECT_FLOAT_EQ(v, 4.0f);
    EXPECT_TRUE(effect_->annotationBool(effect_->paramAnnotation(texels, "Hidden"), &hidden));
    EXPECT_TRUE(hidden);
    EXPECT_FALSE(effect_->annotationString(effect_->paramAnnotation(texels, "Taps"), &source));
    EXPECT_EQ(
        effect_->paramAnnotation(effect_->parameterByName("g_color"), "ConvertPixelsToTexels"), 0u);
    EXPECT_EQ(effect_->paramAnnotation(0, "ConvertPixelsToTexels"), 0u);
}

TEST_F(EffectTest, ParameterEnumerationStopsAfterTheLastWithSizesInBytes) {
    struct Expected {
        const char* name;
        fx::ParamType type;
        uint32_t elements;
        uint32_t bytes;
    };
    const Expected expected[] = {
        {"g_beat", fx::ParamType::Float, 0, 4},
        {"g_color", fx::ParamType::Float4, 0, 16},
        {"g_mWorld", fx::ParamType::Float4x4, 0, 64},
        {"g_pixelOffsets", fx::ParamType::Float2, 4, 32},
        {"g_texelOffsets", fx::ParamType::Float4, 4, 64},
        {"g_unused", fx::ParamType::Float3, 0, 12},
        {"g_txScene", fx::ParamType::Texture, 0, 0},
    };
    uint32_t index = 0;
    for (fx::ParamHandle p = effect_->parameter(index); p != 0; p = effect_->parameter(++index)) {
        ASSERT_LT(index, std::size(expected));
        fx::ParamDesc desc;
        ASSERT_TRUE(effect_->parameterDesc(p, &desc));
        EXPECT_EQ(desc.name, expected[index].name);
        EXPECT_EQ(desc.type, expected[index].type) << desc.name;
        EXPECT_EQ(desc.elements, expected[index].elements) << desc.name;
        EXPECT_EQ(desc.bytes, expected[index].bytes) << desc.name;
        EXPECT_EQ(effect_->parameterByName(desc.name), p);
    }
    EXPECT_EQ(index, std::size(expected));
    EXPECT_EQ(effect_->parameter(1000), 0u);
    EXPECT_EQ(effect_->parameterByName("s_scene"), 0u);  // samplers are not parameters
    EXPECT_EQ(effect_->parameterByName("G_BEAT"), 0u);
}

TEST_F(EffectTest, VectorArraysRoundTripAndReachTheProgram) {
    // What the post chain does at load time: read the pixel table, divide by the screen size,
    // write it into the texel table.
    const fx::ParamHandle pixels = effect_->parameterByName("g_pixelOffsets");
    const fx::ParamHandle texels = effect_->parameterByName("g_texelOffsets");
    fx::ParamDesc desc;
    ASSERT_TRUE(effect_->parameterDesc(pixels, &desc));
    const uint32_t n = desc.bytes / 8;
    ASSERT_EQ(n, 4u);
    Vec4f table[4];
    ASSERT_TRUE(effect_->getVectorArray(pixels, table, n));
    EXPECT_FLOAT_EQ(table[1].x, 1.0f);
    EXPECT_FLOAT_EQ(table[1].y, -1.0f);
    EXPECT_FLOAT_EQ(table[1].z, 0.0f);  // a float2 reads back with z = w = 0
    EXPECT_FLOAT_EQ(table[1].w, 0.0f);
    for (Vec4f& v : table) {
        v.x /= 4.0f;
        v.y /= 2.0f;
    }
    table[2].z = 0.75f;
    table[2].w = 1.0f;
    ASSERT_TRUE(effect_->setVectorArray(texels, table, n));
    Vec4f back[4];
    ASSERT_TRUE(effect_->getVectorArray(texels, back, n));
    for (uint32_t i = 0; i < n; ++i) {
        EXPECT_FLOAT_EQ(back[i].x, table[i].x) << i;
        EXPECT_FLOAT_EQ(back[i].y, table[i].y) << i;
        EXPECT_FLOAT_EQ(back[i].z, table[i].z) << i;
        EXPECT_FLOAT_EQ(back[i].w, table[i].w) << i;
    }

    // A float2 array keeps only x and y of what is written.
    const Vec4f written[2] = {{5.0f, 6.0f, 7.0f, 8.0f}, {9.0f, 10.0f, 11.0f, 12.0f}};
    ASSERT_TRUE(effect_->setVectorArray(pixels, written, 2));
    ASSERT_TRUE(effect_->getVectorArray(pixels, back, 4));
    EXPECT_FLOAT_EQ(back[1].y, 10.0f);
    EXPECT_FLOAT_EQ(back[1].z, 0.0f);
    EXPECT_FLOAT_EQ(back[2].x, -1.0f);  // untouched

    EXPECT_FALSE(effect_->getVectorArray(texels, back, 5));  // more than it holds
    EXPECT_FALSE(effect_->setVectorArray(effect_->parameterByName("g_mWorld"), table, 1));

    // Element 2 reaches GLSL: (-1/4, 1/2, 0.75, 1).
    drawTechnique("RenderOffsets", 0, 0, kSize, kSize);
    const Rgba got = pixel(3, 3);
    EXPECT_EQ(got.r, 0);
    EXPECT_NEAR(got.g, 128, 1);
    EXPECT_NEAR(got.b, 191, 1);
    EXPECT_EQ(got.a, 255);
}

TEST_F(EffectTest, ValuesOfTheWrongKindAreRefused) {
    const fx::ParamHandle color = effect_->parameterByName("g_color");
    const fx::ParamHandle matrix = effect_->parameterByName("g_mWorld");
    const fx::ParamHandle texture = effect_->parameterByName("g_txScene");
    const float m[16] = {};
    EXPECT_FALSE(effect_->setFloat(color, 1.0f));
    EXPECT_FALSE(effect_->setMatrix(color, m));
    EXPECT_FALSE(effect_->setVector(matrix, Vec4f{}));
    EXPECT_FALSE(effect_->setTexture(color, nullptr));
    EXPECT_FALSE(effect_->setFloat(texture, 1.0f));
    // A name the effect does not have: tests/gpu/checks (it stops in builds with checks).
    EXPECT_FALSE(effect_->setFloat(fx::ParamHandle{0}, 1.0f));
    Vec4f v;
    ASSERT_TRUE(effect_->getVector(color, &v));
    EXPECT_FLOAT_EQ(v.x, 1.0f);  // unchanged by the refusals, still the initial value
    EXPECT_FLOAT_EQ(v.w, 1.0f);
    float beat = 0.0f;
    ASSERT_TRUE(effect_->getFloat(effect_->parameterByName("g_beat"), &beat));
    EXPECT_FLOAT_EQ(beat, 0.25f);
}

TEST_F(EffectTest, MatricesAreRowVectorProductsInTheShowsClipSpace) {
    // Translation lives in row 3 (row-vector convention): x + 0.5, y + 0.5 in clip space.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};
    ASSERT_TRUE(effect_->setMatrix("g_mWorld", m));
    float back[16] = {};
    ASSERT_TRUE(effect_->getMatrix(effect_->parameterByName("g_mWorld"), back));
    EXPECT_FLOAT_EQ(back[12], 0.5f);
    // The square clip [-0.5, 0] x [-0.5, 0] lands at [0, 0.5] x [0, 0.5]: right of the centre
    // and, since clip y points up, above it. Columns 16..23, rows 8..15.
    const float tri[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.5f, 0.0f, -0.5f, 0.5f,
                         -0.5f, 0.0f,  0.5f, 0.0f,  0.0f, 0.5f, 0.0f, -0.5f, 0.5f};
    ASSERT_TRUE(effect_->setTechnique("RenderWorld"));
    ASSERT_EQ(effect_->begin(0), 1u);
    ASSERT_TRUE(effect_->beginPass(0));
    device_->setVertexDeclaration(worldDecl_.get());
    device_->drawPrimitiveUP(gpu::Primitive::TriangleList, 2, tri, 12);
    effect_->endPass();
    effect_->end();
    const std::vector<uint8_t> image = device_->readBackBuffer();
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const bool inside = x >= 16 && x < 24 && y >= 8 && y < 16;
            EXPECT_EQ(image[(y * kSize + x) * 4], inside ? 255 : 0) << x << "," << y;
        }
    }
}

TEST_F(EffectTest, PretransformedPixelsFollowTheCurrentTarget) {
    // A 16 x 8 half-float target: the helper maps pixels of this target, not of the back buffer.
    std::unique_ptr<gpu::Texture> target =
        device_->createTexture(16, 8, 1, gpu::Usage::RenderTarget, gpu::Format::RGBA16F);
    ASSERT_NE(target, nullptr);
    gpu::Surface* backBuffer = device_->renderTarget();
    device_->setRenderTarget(target->surfaceLevel0());
    device_->clear(gpu::ClearTarget | gpu::ClearDepth, 0xff000000u, 1.0f, 0);
    ASSERT_TRUE(effect_->setVector("g_color", Vec4f{2.0f, 0.0f, 0.0f, 1.0f}));
    drawTechnique("RenderPlain", 3, 1, 7, 4);  // pixels x 3..6, y 1..3
    device_->setRenderTarget(backBuffer);
    const std::vector<float> texels = gpu::gl::readTextureLevel0(target.get());
    ASSERT_EQ(texels.size(), 16u * 8u * 4u);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 1 && y < 4;
            EXPECT_FLOAT_EQ(texels[(y * 16 + x) * 4], inside ? 2.0f : 0.0f) << x << "," << y;
        }
    }
}

TEST_F(EffectTest, TexturesBindThroughSamplersAndUnsetReadsZero) {
    // Never set: the sampler reads vec4(0), alpha included.
    drawTechnique("RenderTexture", 0, 0, kSize, kSize);
    EXPECT_EQ(pixel(7, 9), (Rgba{0, 0, 0, 0}));

    // A 2 x 2 texture drawn over 2 x 2 pixels lands texel for pixel, top row first.
    texture_ = device_->createTexture(2, 2, 1, gpu::Usage::Plain, gpu::Format::RGBA8);
    ASSERT_NE(texture_, nullptr);
    const uint8_t texels[16] = {255, 0, 0,   255, 0,   255, 0,   255,   // top: red, green
                                0,   0, 255, 255, 255, 255, 255, 255};  // bottom: blue, white
    texture_->upload(0, texels);
    ASSERT_TRUE(effect_->setTexture("g_txScene", texture_.get()));
    drawTechnique("RenderTexture", 10, 20, 12, 22);
    EXPECT_EQ(pixel(10, 20), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(11, 20), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixel(10, 21), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(11, 21), (Rgba{255, 255, 255, 255}));

    // Point filtering and clamping over a larger area: each quadrant one texel's colour.
    drawTechnique("RenderTexture", 0, 0, 8, 8);
    EXPECT_EQ(pixel(1, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(6, 6), (Rgba{255, 255, 255, 255}));

    // Set back to nothing: zero again.
    ASSERT_TRUE(effect_->setTexture("g_txScene", nullptr));
    drawTechnique("RenderTexture", 0, 0, 8, 8);
    EXPECT_EQ(pixel(1, 1), (Rgba{0, 0, 0, 0}));
}

TEST_F(EffectTest, EndRestoresTheStatesThePassesChanged) {
    device_->setRenderState(RenderState::BlendEnable, 0);
    device_->setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(BlendFactor::SrcAlpha));
    device_->setRenderState(RenderState::DestBlend,
                            static_cast<uint32_t>(BlendFactor::InvSrcAlpha));
    device_->setRenderState(RenderState::DepthEnable, 1);
    device_->setRenderState(RenderState::DepthFunc, static_cast<uint32_t>(CompareFunc::Greater));

    ASSERT_TRUE(effect_->setTechnique("RenderAdditive"));
    ASSERT_EQ(effect_->begin(0), 2u);
    ASSERT_TRUE(effect_->beginPass(0));
    EXPECT_EQ(device_->renderState(RenderState::BlendEnable), 1u);
    EXPECT_EQ(device_->renderState(RenderState::SrcBlend), uint32_t(BlendFactor::One));
    EXPECT_EQ(device_->renderState(RenderState::DepthEnable), 0u);
    effect_->endPass();
    // The second pass sets nothing, so it keeps what the first left.
    ASSERT_TRUE(effect_->beginPass(1));
    EXPECT_EQ(device_->renderState(RenderState::BlendEnable), 1u);
    effect_->endPass();
    effect_->end();

    EXPECT_EQ(device_->renderState(RenderState::BlendEnable), 0u);
    EXPECT_EQ(device_->renderState(RenderState::SrcBlend), uint32_t(BlendFactor::SrcAlpha));
    EXPECT_EQ(device_->renderState(RenderState::DestBlend), uint32_t(BlendFactor::InvSrcAlpha));
    EXPECT_EQ(device_->renderState(RenderState::DepthEnable), 1u);
    // Not named by any pass: never touched.
    EXPECT_EQ(device_->renderState(RenderState::DepthFunc), uint32_t(CompareFunc::Greater));

    // And GL agrees: with blending off again a plain draw replaces instead of adding.
    device_->setRenderState(RenderState::DepthEnable, 0);
    ASSERT_TRUE(effect_->setFloat("g_beat", 1.0f / 16.0f));
    drawTechnique("RenderPlain", 0, 0, kSize, kSize);
    drawTechnique("RenderPlain", 0, 0, kSize, kSize);
    EXPECT_NEAR(pixel(2, 2).r, 64, 1);
}

TEST_F(EffectTest, SourcesThatDoNotCompileNameFileAndLine) {
    struct Case {
        const char* source;
        const char* where;  // "test.fx:<line>:" expected in the message
    };
    const Case cases[] = {
        // GLSL error in a fragment program, line 6 of the file.
        {"float4 g_color;\n"
         "glsl vertex vs { in vec4 a_position;\n"
         "  void main() { gl_Position = a_position; } }\n"
         "glsl fragment fs {\n"
         "  out vec4 o_color;\n"
         "  void main() { o_color = g_colour; }\n"
         "}\n"
         "technique T { pass { vertex = vs; fragment = fs; } }\n",
         "test.fx:6:"},
        // GLSL error in the common block, line 3.
        {"glsl common {\n"
         "  float halve(float x) { return x * 0.5; }\n"
         "  float broken() { return undefined_thing; }\n"
         "}\n"
         "glsl vertex vs { void main() { gl_Position = vec4(halve(1.0)); } }\n"
         "glsl fragment fs { out vec4 o_color; void main() { o_color = vec4(1.0); } }\n"
         "technique T { pass { vertex = vs; fragment = fs; } }\n",
         "test.fx:3:"},
        // A language error, line 2.
        {"float a;\nfloat4 b = {1, 2};\n", "test.fx:2:"},
    };
    for (const Case& c : cases) {
        std::string error;
        ::testing::internal::CaptureStderr();
        std::unique_ptr<Effect> bad = make(c.source, &error);
        const std::string stderrText = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(bad, nullptr) << c.source;
        EXPECT_NE(stderrText.find(c.where), std::string::npos) << stderrText;
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
    }
}

}  // namespace
