// Meshes on a headless GL device: each subset draws its own faces where the file's
// coordinates put them, with the file's winding meeting the device's default culling, normals
// and uv reaching the pass's program, and the device's own draws intact afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../gpu/test_program.h"
#include "platform/fx/effect.h"
#include "platform/gpu/device.h"
#include "platform/mesh/mesh.h"
#include "support/fixtures.h"
#include "support/rgba.h"

namespace {

using lv::test::meshFixture;

using namespace lv;

constexpr int kSize = 64;  // pixels, square back buffer

// Positions go straight to clip space; a pass with no state lines keeps the device defaults.
const char kEffect[] = R"(
float4 g_color = {1.0, 1.0, 1.0, 1.0};
glsl vertex vs_mesh {
    in vec3 a_position; in vec3 a_normal; in vec2 a_texcoord0;
    out vec3 v_normal; out vec2 v_uv;
    void main() {
        gl_Position = fx_transform(vec4(a_position, 1.0));
        v_normal = a_normal; v_uv = a_texcoord0;
    }
}
glsl fragment fs_color {
    out vec4 o_color;
    void main() { o_color = g_color; }
}
glsl fragment fs_attributes {
    in vec3 v_normal; in vec2 v_uv; out vec4 o_color;
    void main() { o_color = vec4(v_uv, -v_normal.z, 1.0); }
}
technique RenderColor { pass p0 { vertex = vs_mesh; fragment = fs_color; } }
technique RenderAttributes { pass p0 { vertex = vs_mesh; fragment = fs_attributes; } }
)";

using lv::test::Rgba;

class MeshDraw : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        device_ = gpu::Device::createHeadless(kSize, kSize, &error);
        ASSERT_NE(device_, nullptr) << error;
        effect_ = fx::Effect::create(*device_, kEffect, sizeof kEffect - 1, "mesh_draw.fx", &error);
        ASSERT_NE(effect_, nullptr) << error;
        const std::string x = meshFixture("draw_two_materials.x");
        mesh_ = mesh::Mesh::loadX(*device_, x.data(), x.size(), &materials_, &error);
        ASSERT_NE(mesh_, nullptr) << error;
        ASSERT_EQ(mesh_->subsetCount(), 3u);
    }
    void TearDown() override {
        // GL objects go before the device that owns the context.
        mesh_.reset();
        effect_.reset();
        device_.reset();
    }

    void drawSubset(const char* technique, uint32_t k, fx::Vec4f color) {
        ASSERT_TRUE(effect_->setTechnique(technique));
        ASSERT_TRUE(effect_->setVector("g_color", color));
        ASSERT_EQ(effect_->begin(0), 1u);
        ASSERT_TRUE(effect_->beginPass(0));
        mesh_->drawSubset(k);
        effect_->endPass();
        effect_->end();
    }

    // Pixel (x, y) of the back buffer, y = 0 the top row.
    Rgba pixel(const std::vector<uint8_t>& rgba, int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * kSize + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // Every pixel of the rectangle [x0, x1) x [y0, y1) is the colour (rgb).
    void expectRegion(const std::vector<uint8_t>& rgba, int x0, int y0, int x1, int y1, int r,
                      int g, int b, const char* what) {
        int wrong = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgba p = pixel(rgba, x, y);
                if (std::abs(p.r - r) > 2 || std::abs(p.g - g) > 2 || std::abs(p.b - b) > 2) {
                    if (wrong++ == 0)
                        ADD_FAILURE()
                            << what << ": pixel (" << x << "," << y << ") is " << p.r << "," << p.g
                            << "," << p.b << ", want " << r << "," << g << "," << b;
                }
            }
        EXPECT_EQ(wrong, 0) << what;
    }

    std::unique_ptr<gpu::Device> device_;
    std::unique_ptr<fx::Effect> effect_;
    std::unique_ptr<mesh::Mesh> mesh_;
    std::vector<mesh::Material> materials_;
};

// Clip x -0.9..-0.1 is columns 3..28 of 64, clip y 0.9..-0.9 rows 3..60, and so on; the checks
// stay two pixels inside every edge.

TEST_F(MeshDraw, EachSubsetLandsWhereItsCoordinatesSayAndBackFacesAreCulled) {
    device_->clear(gpu::ClearTarget | gpu::ClearDepth, 0xff000000u, 1.0f, 0);
    device_->beginScene();
    drawSubset("RenderColor", 0, {1, 0, 0, 1});
    device_->endScene();
    std::vector<uint8_t> after0 = device_->readBackBuffer();
    expectRegion(after0, 5, 5, 27, 59, 255, 0, 0, "subset 0: left quad");
    expectRegion(after0, 33, 0, 64, 64, 0, 0, 0, "subset 0 leaves the right half alone");
    expectRegion(after0, 30, 0, 34, 64, 0, 0, 0, "the gap between the halves");

    device_->beginScene();
    drawSubset("RenderColor", 1, {0, 1, 0, 1});
    drawSubset("RenderColor", 2, {0, 0, 1, 1});  // the unused material draws nothing
    device_->endScene();
    std::vector<uint8_t> after1 = device_->readBackBuffer();
    expectRegion(after1, 5, 5, 27, 59, 255, 0, 0, "subset 0 still there");
    expectRegion(after1, 37, 35, 59, 59, 0, 255, 0, "subset 1: bottom-right quad");
    // The counter-clockwise triangle of subset 1 sits in the top right: culled.
    expectRegion(after1, 34, 0, 64, 30, 0, 0, 0, "counter-clockwise triangle culled");
}

TEST_F(MeshDraw, CullingOffShowsTheCounterClockwiseTriangle) {
    // The triangle is really there: with culling off it covers its spot.
    device_->setRenderState(gpu::RenderState::CullMode, static_cast<uint32_t>(gpu::CullMode::None));
    device_->clear(gpu::ClearTarget | gpu::ClearDepth, 0xff000000u, 1.0f, 0);
    device_->beginScene();
    drawSubset("RenderColor", 1, {0, 1, 0, 1});
    device_->endScene();
    std::vector<uint8_t> rgba = device_->readBackBuffer();
    // Centre of the triangle (0.5, 0.37) in clip space -> about pixel (48, 20).
    expectRegion(rgba, 46, 18, 51, 22, 0, 255, 0, "triangle with culling off");
}

TEST_F(MeshDraw, NormalsAndTexCoordsReachTheProgram) {
    device_->clear(gpu::ClearTarget | gpu::ClearDepth, 0xff000000u, 1.0f, 0);
    device_->beginScene();
    drawSubset("RenderAttributes", 0, {1, 1, 1, 1});
    device_->endScene();
    // uv (0.25, 0.75) and normal z = -1 -> (64, 191, 255).
    std::vector<uint8_t> rgba = device_->readBackBuffer();
    expectRegion(rgba, 5, 5, 27, 59, 64, 191, 255, "uv and normal");
}

TEST_F(MeshDraw, TheDeviceDrawsItsOwnVerticesAfterAMesh) {
    lv::test::TestProgram program(
        "in vec4 a_position; void main() { gl_Position = fx_pretransformed(a_position); }",
        "uniform vec4 u_color; out vec4 o_color; void main() { o_color = u_color; }");
    ASSERT_TRUE(program.ok()) << program.log();
    const gpu::VertexElement elements[] = {
        {0, 0, gpu::DeclType::Float4, gpu::DeclUsage::PositionT, 0}};
    std::unique_ptr<gpu::VertexDeclaration> declaration =
        device_->createVertexDeclaration(elements);
    ASSERT_NE(declaration, nullptr);

    device_->clear(gpu::ClearTarget | gpu::ClearDepth, 0xff000000u, 1.0f, 0);
    device_->beginScene();
    drawSubset("RenderColor", 0, {1, 0, 0, 1});
    // A clockwise quad over columns 40..55, rows 8..23, pre-transformed, from user memory.
    device_->setRenderState(gpu::RenderState::CullMode, static_cast<uint32_t>(gpu::CullMode::None));
    device_->setVertexDeclaration(declaration.get());
    program.use(*device_);
    program.setVec4("u_color", 0, 0, 1, 1);
    const float quad[] = {39.5f, 7.5f,  0.5f, 1.0f, 55.5f, 7.5f,  0.5f, 1.0f,
                          39.5f, 23.5f, 0.5f, 1.0f, 55.5f, 7.5f,  0.5f, 1.0f,
                          55.5f, 23.5f, 0.5f, 1.0f, 39.5f, 23.5f, 0.5f, 1.0f};
    device_->drawPrimitiveUP(gpu::Primitive::TriangleList, 2, quad, 16);
    device_->endScene();
    std::vector<uint8_t> rgba = device_->readBackBuffer();
    expectRegion(rgba, 40, 8, 56, 24, 0, 0, 255, "device quad after the mesh");
    expectRegion(rgba, 5, 5, 27, 59, 255, 0, 0, "mesh subset");
}

}  // namespace
