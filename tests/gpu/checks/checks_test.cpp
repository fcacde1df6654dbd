// The misuse checks of platform/gpu and platform/fx. In builds with checks (debug, asan) a name
// the effect does not have, a draw that lacks what it reads or reads past its buffers, a target
// that is not one, and a GL error stop the process with a message naming the effect, the name
// or the call; release builds refuse the same calls quietly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fx/effect.h"
#include "platform/gpu/checks.h"
#include "platform/gpu/device.h"
#include "platform/gpu/gl_check.h"

namespace {

using namespace lv;

constexpr const char* kEffect = R"fx(
float    g_beat = 0.25;
float4   g_color = {1.0, 0.0, 0.0, 1.0};
float4x4 g_mWorld;
texture  g_txScene;
sampler  s_scene { texture = g_txScene; filter = point; address = clamp; }

glsl vertex vs_screen {
    in vec4 a_position;
    void main() { gl_Position = fx_pretransformed(a_position); }
}
glsl fragment fs_color {
    out vec4 o_color;
    void main() { o_color = g_color * g_beat * 4.0 + texture(s_scene, vec2(0.5)); }
}
technique RenderPlain {
    pass { depth_test = off; vertex = vs_screen; fragment = fs_color; }
}
)fx";

struct Vertex {
    float x, y, z, rhw;  // render-target pixels
};

// A 4 x 4 rectangle at the top left as two triangles.
const Vertex kQuad[6] = {{-0.5f, -0.5f, 0.5f, 1.0f}, {3.5f, -0.5f, 0.5f, 1.0f},
                         {-0.5f, 3.5f, 0.5f, 1.0f},  {3.5f, -0.5f, 0.5f, 1.0f},
                         {3.5f, 3.5f, 0.5f, 1.0f},   {-0.5f, 3.5f, 0.5f, 1.0f}};

class ChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each death test runs in a fresh process from the start of the test: a forked child
        // would inherit a GL context without the driver's threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        std::string error;
        device_ = gpu::Device::createHeadless(16, 16, &error);
        ASSERT_NE(device_, nullptr) << error;
        const gpu::VertexElement elements[] = {
            {0, 0, gpu::DeclType::Float4, gpu::DeclUsage::PositionT, 0}};
        declaration_ = device_->createVertexDeclaration(elements);
        buffer_ = device_->createVertexBuffer(sizeof(kQuad));
        ASSERT_NE(buffer_, nullptr);
        void* memory = buffer_->lockDiscard();
        ASSERT_NE(memory, nullptr);
        std::memcpy(memory, kQuad, sizeof(kQuad));
        buffer_->unlock();
        indices_ = device_->createIndexBuffer(6 * sizeof(uint32_t));
        ASSERT_NE(indices_, nullptr);
        auto* index = static_cast<uint32_t*>(indices_->lockDiscard());
        for (uint32_t i = 0; i < 6; ++i) index[i] = i;
        indices_->unlock();
        plain_ = device_->createTexture(4, 4, 1, gpu::Usage::Plain, gpu::Format::RGBA8);
        ASSERT_NE(plain_, nullptr);
        effect_ = fx::Effect::create(*device_, kEffect, std::strlen(kEffect), "checks.fx", &error);
        ASSERT_NE(effect_, nullptr) << error;
    }

    void TearDown() override {
        effect_.reset();
        plain_.reset();
        indices_.reset();
        buffer_.reset();
        declaration_.reset();
        device_.reset();
    }

    // Pixel (0, 0) of the back buffer after clearing it black and running `draw` in the
    // effect's one pass.
    uint8_t redAfter(const std::function<void()>& draw) {
        device_->clear(gpu::ClearTarget, 0xff000000u, 1.0f, 0);
        effect_->setTechnique(effect_->techniqueByName("RenderPlain"));
        effect_->begin(0);
        effect_->beginPass(0);
        draw();
        effect_->endPass();
        effect_->end();
        return device_->readBackBuffer()[0];
    }

    std::unique_ptr<gpu::Device> device_;
    std::unique_ptr<gpu::VertexDeclaration> declaration_;
    std::unique_ptr<gpu::VertexBuffer> buffer_;
    std::unique_ptr<gpu::IndexBuffer> indices_;
    std::unique_ptr<gpu::Texture> plain_;
    std::unique_ptr<fx::Effect> effect_;
};

#define LV_SKIP_WITHOUT_CHECKS() \
    if (!gpu::kChecks)           \
    GTEST_SKIP() << "this build has no checks (LV_CHECKS is off): misuse is refused quietly"

TEST_F(ChecksTest, NamesTheEffectDoesNotHaveStopWithTheName) {
    LV_SKIP_WITHOUT_CHECKS();
    const float matrix[16] = {};
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { effect_->setFloat("g_beats", 1.0f); },
         "effect \"checks\\.fx\": setFloat\\(\"g_beats\"\\): it has no parameter of that name "
         "\\(it has: g_beat, g_color, g_mWorld, g_txScene\\)"},
        {[&] { effect_->setVector("g_colour", fx::Vec4f{}); },
         "effect \"checks\\.fx\": setVector\\(\"g_colour\"\\): it has no parameter"},
        {[&] { effect_->setMatrix("g_mworld", matrix); },
         "effect \"checks\\.fx\": setMatrix\\(\"g_mworld\"\\)"},
        {[&] { effect_->setTexture("g_txscene", nullptr); },
         "effect \"checks\\.fx\": setTexture\\(\"g_txscene\"\\)"},
        {[&] { effect_->setTechnique("RenderPlane"); },
         "effect \"checks\\.fx\": setTechnique\\(\"RenderPlane\"\\): it has no technique of that "
         "name \\(it has: RenderPlain\\)"},
    };
    for (const Case& c : cases) EXPECT_DEATH(c.call(), c.message);
    // The names it has pass, and so does looking up a name it lacks.
    EXPECT_TRUE(effect_->setFloat("g_beat", 0.5f));
    EXPECT_TRUE(effect_->setTechnique("RenderPlain"));
    EXPECT_EQ(effect_->parameterByName("g_beats"), 0u);
}

TEST_F(ChecksTest, DrawsWithoutWhatTheyReadStopNamingTheCall) {
    LV_SKIP_WITHOUT_CHECKS();
    gpu::Device& d = *device_;
    const auto list = gpu::Primitive::TriangleList;
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] {
             d.setStreamSource(buffer_.get(), 0, sizeof(Vertex));
             d.drawPrimitive(list, 0, 2);
         },
         "drawPrimitive without a vertex declaration \\(setVertexDeclaration\\)"},
        {[&] {
             d.setVertexDeclaration(declaration_.get());
             d.drawPrimitive(list, 0, 2);
         },
         "drawPrimitive without a vertex stream \\(setStreamSource\\)"},
        {[&] {
             // A stream destroyed while set is no longer set.
             d.setVertexDeclaration(declaration_.get());
             d.setStreamSource(buffer_.get(), 0, sizeof(Vertex));
             buffer_.reset();
             d.drawPrimitive(list, 0, 2);
         },
         "drawPrimitive without a vertex stream"},
        {[&] {
             d.setVertexDeclaration(declaration_.get());
             d.setStreamSource(buffer_.get(), 0, sizeof(Vertex));
             d.drawPrimitive(list, 3, 2);  // vertices 3..8 of 6
         },
         "drawPrimitive reads vertex 8 \\(bytes up to 144\\) of a vertex stream of 96 bytes"},
        {[&] {
             d.setVertexDeclaration(declaration_.get());
             d.setStreamSource(buffer_.get(), 0, sizeof(Vertex));
             d.drawIndexedPrimitive(list, 0, 0, 2);
         },
         "drawIndexedPrimitive without an index buffer \\(setIndices\\)"},
        {[&] {
             d.setVertexDeclaration(declaration_.get());
             d.setStreamSource(buffer_.get(), 0, sizeof(Vertex));
             d.setIndices(indices_.get());
             d.drawIndexedPrimitive(list, 0, 3, 2);
         },
         "drawIndexedPrimitive reads indices 3 to 8 of an index buffer of 6"},
        {[&] {
             d.setVertexDeclaration(declaration_.get());
             d.drawPrimitiveUP(list, 2, nullptr, sizeof(Vertex));
         },
         "drawPrimitiveUP without vertices"},
        {[&] { d.setRenderTarget(nullptr); }, "setRenderTarget\\(nullptr\\)"},
        {[&] { d.setRenderTarget(plain_->surfaceLevel0()); },
         "setRenderTarget: the surface is not a render target"},
    };
    for (const Case& c : cases) EXPECT_DEATH(c.call(), c.message);

    // What the checks let through draws: the same quad from the buffer, through indices and
    // from user memory.
    d.setVertexDeclaration(declaration_.get());
    d.setStreamSource(buffer_.get(), 0, sizeof(Vertex));
    d.setIndices(indices_.get());
    EXPECT_EQ(redAfter([&] { d.drawPrimitive(list, 0, 2); }), 255);
    EXPECT_EQ(redAfter([&] { d.drawIndexedPrimitive(list, 0, 0, 2); }), 255);
    EXPECT_EQ(redAfter([&] { d.drawPrimitiveUP(list, 2, kQuad, sizeof(Vertex)); }), 255);
}

TEST_F(ChecksTest, UploadsLocksStatesAndTechniqueHandlesStopNamingTheCall) {
    LV_SKIP_WITHOUT_CHECKS();
    const uint8_t texels[4 * 4 * 4] = {};
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { plain_->upload(1, texels); },
         "upload of level 1 to a texture of 1 levels \\(0 to 0\\)"},
        {[&] { plain_->upload(-1, texels); }, "upload of level -1 to a texture of 1 levels"},
        {[&] { plain_->upload(0, nullptr); }, "upload without pixels \\(nullptr\\)"},
        {[&] { buffer_->unlock(); }, "unlock of a buffer that is not locked"},
        {[&] {
             buffer_->lockDiscard();
             buffer_->lockDiscard();
         },
         "lockDiscard of a buffer that is locked already"},
        {[&] { device_->setRenderState(static_cast<gpu::RenderState>(200), 1); },
         "setRenderState\\(200\\): not a render state"},
        {[&] { effect_->setTechnique(fx::TechniqueHandle{0}); },
         "effect \"checks\\.fx\": setTechnique\\(0\\): not a technique handle of it"},
        {[&] { effect_->setTechnique(fx::TechniqueHandle{99}); },
         "effect \"checks\\.fx\": setTechnique\\(99\\)"},
        {[&] { effect_->beginPass(0); }, "effect \"checks\\.fx\": beginPass\\(0\\) before begin"},
        {[&] {
             effect_->setTechnique("RenderPlain");
             effect_->begin(0);
             effect_->beginPass(1);
         },
         "effect \"checks\\.fx\": beginPass\\(1\\) of a technique of 1 passes"},
    };
    for (const Case& c : cases) EXPECT_DEATH(c.call(), c.message);

    // The calls the checks let through still work: a level the texture has, a lock then its
    // unlock, a state the device has.
    plain_->upload(0, texels);
    ASSERT_NE(buffer_->lockDiscard(), nullptr);
    buffer_->unlock();
    device_->setRenderState(gpu::RenderState::DepthEnable, 1);
    EXPECT_EQ(device_->renderState(gpu::RenderState::DepthEnable), 1u);
}

TEST_F(ChecksTest, GlErrorsStopNamingTheCall) {
    LV_SKIP_WITHOUT_CHECKS();
    EXPECT_DEATH(
        LV_GL(glEnable(0x1234)),
        "GL error 0x0500 \\(GL_INVALID_ENUM\\) in glEnable\\(0x1234\\) \\(.*checks_test\\.cpp:");
    // The device's own calls make none on a sound frame.
    EXPECT_EQ(redAfter([&] {
                  device_->setVertexDeclaration(declaration_.get());
                  device_->setStreamSource(buffer_.get(), 0, sizeof(Vertex));
                  device_->drawPrimitive(gpu::Primitive::TriangleList, 0, 2);
              }),
              255);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Release builds keep the quiet refusals the show was written against.
TEST_F(ChecksTest, WithoutChecksMisuseIsRefusedQuietly) {
    if (gpu::kChecks)
        GTEST_SKIP() << "this build has checks (LV_CHECKS is on): misuse stops instead";
    EXPECT_FALSE(effect_->setFloat("g_beats", 1.0f));
    EXPECT_FALSE(effect_->setTechnique("RenderPlane"));
    EXPECT_FALSE(effect_->beginPass(0));  // before begin
    ASSERT_TRUE(effect_->setTechnique("RenderPlain"));
    ASSERT_EQ(effect_->begin(0), 1u);
    EXPECT_FALSE(effect_->beginPass(1));  // past the last pass
    effect_->end();
    fx::Vec4f color;
    ASSERT_TRUE(effect_->getVector(effect_->parameterByName("g_color"), &color));
    EXPECT_FLOAT_EQ(color.x, 1.0f);

    device_->setRenderTarget(nullptr);
    device_->setRenderTarget(plain_->surfaceLevel0());
    EXPECT_EQ(device_->renderTarget(), device_->backBuffer());

    // Draws that lack a stream or indices draw nothing.
    device_->setVertexDeclaration(declaration_.get());
    EXPECT_EQ(redAfter([&] { device_->drawPrimitive(gpu::Primitive::TriangleList, 0, 2); }), 0);
    device_->setStreamSource(buffer_.get(), 0, sizeof(Vertex));
    EXPECT_EQ(
        redAfter([&] { device_->drawIndexedPrimitive(gpu::Primitive::TriangleList, 0, 0, 2); }), 0);
}

}  // namespace
