// The light wall's light rod against the round rod it replaced (a capsule of 192 triangles,
// rebuilt here as it was generated): one rod, lit and unlit, shaded by wall.fx, from the angles
// the wall's camera sees rods at. At the scene's scale the pictures match within the golden
// frames' tolerance, and seen close the lit outline does too: the rod looks as round as before
// with far fewer triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "golden_image.h"
#include "kit/mesh_builder.h"
#include "kit/shapes.h"
#include "motion/projection.h"
#include "platform/fx/effect.h"
#include "platform/gpu/device.h"
#include "platform/math/math3d.h"
#include "platform/mesh/mesh.h"
#include "show_gpu.h"
#include "wall/wall_shapes.h"

namespace {

constexpr int W = 320, H = 180;         // the golden frames' size
constexpr float kWallFov = 1.5707964f;  // the wall's vertical field of view
constexpr float kNarrowFov = 0.42f;

// The rod as the wall drew it before: a lathe of 12 segments round a capsule profile with four
// steps on each rounded end, the same radius, front and length.
MeshBuilder roundRod() {
    constexpr float kPi = std::numbers::pi_v<float>;
    constexpr int kCapSteps = 4;
    const float r = wall::kRodRadius, length = wall::kRodBack - wall::kRodFront;
    MeshBuilder mesh;
    const uint32_t material = mesh.addMaterial(XMaterial{
        "RodGlass", {0.5f, 0.42f, 0.36f, 1.0f}, 32.0f, {0.7f, 0.7f, 0.7f}, {0, 0, 0}, ""});
    std::vector<kit::ProfilePoint> profile;
    for (int k = 0; k <= kCapSteps; ++k) {
        const float phi = 0.5f * kPi * static_cast<float>(k) / kCapSteps;
        profile.push_back({r * std::sin(phi), r * (1.0f - std::cos(phi))});
    }
    for (int k = 0; k <= kCapSteps; ++k) {
        const float phi = 0.5f * kPi * static_cast<float>(k) / kCapSteps;
        profile.push_back({r * std::cos(phi), length - r + r * std::sin(phi)});
    }
    profile.front().radius = 0.0f;
    profile.back().radius = 0.0f;
    kit::addLathe(mesh, profile, 12, XVec3{wall::kRodFront, 0.0f, 0.0f}, XVec3{1.0f, 0.0f, 0.0f},
                  material, 0);
    return mesh;
}

// An eye looking at the middle of the rod from where the wall's camera sees rods: always on the
// wall's front side, at least 0.19 in front of the rods (the camera's circle passes that close
// to the wall's plane), head-on, from three quarters, at the grazing angle the scene opens
// with, and close by, where the rod fills much of the picture like the wall's nearest rods.
struct View {
    const char* name;
    lv::math::Vec3 eye;
};
const View kViews[] = {
    {"head-on", {-0.25f, 0.02f, 0.03f}},
    {"three quarters", {-0.2f, 0.06f, 0.2f}},
    {"grazing", {-0.19f, -0.04f, 0.24f}},
    {"close by", {-0.19f, 0.05f, 0.08f}},
};

class RodLook : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        device_ = lv::gpu::Device::createHeadless(W, H, &error);
        ASSERT_NE(device_, nullptr) << error;
        effect_ = showtest::compileAsset(*device_, "wall.fx");
        ASSERT_NE(effect_, nullptr);
        for (const MeshBuilder& built : {roundRod(), wall::buildRod()}) {
            const std::vector<uint8_t> x = built.writeBinaryX("Rod");
            std::vector<lv::mesh::Material> materials;
            rods_.push_back(
                lv::mesh::Mesh::loadX(*device_, x.data(), x.size(), &materials, &error));
            ASSERT_NE(rods_.back(), nullptr) << error;
        }
    }
    void TearDown() override {
        rods_.clear();
        effect_.reset();
        device_.reset();
    }

    std::vector<uint8_t> render(lv::mesh::Mesh& rod, const View& view, float lightValue,
                                float fovY) {
        lv::math::Matrix worldView;
        lv::math::matrixLookAtLH(&worldView, view.eye, lv::math::Vec3{0.09f, 0.0f, 0.0f},
                                 lv::math::Vec3{0.0f, 1.0f, 0.0f});
        const lv::math::Matrix projection = sceneProjection(fovY, 0.01f);
        device_->clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, 0xFF000000u, 1.0f, 0);
        device_->beginScene();
        effect_->setTechnique("RenderScene");
        effect_->setVector("g_LightDiffuse1", lv::fx::Vec4f{5.5f, 0.73f, 0.225f, 1.0f});
        effect_->setVector("g_color", lv::fx::Vec4f{1.0f, 1.0f, 1.0f, 1.0f});
        effect_->setMatrix("g_mWorldView", worldView.data());
        effect_->setMatrix("g_mProj", projection.data());
        effect_->setFloat("g_lightValue", lightValue);
        const uint32_t passes = effect_->begin(0);
        for (uint32_t pass = 0; pass < passes; ++pass) {
            effect_->beginPass(pass);
            rod.drawSubset(0);
            effect_->endPass();
        }
        effect_->end();
        device_->endScene();
        return device_->readBackBuffer();
    }

    std::unique_ptr<lv::gpu::Device> device_;
    std::unique_ptr<lv::fx::Effect> effect_;
    std::vector<std::unique_ptr<lv::mesh::Mesh>> rods_;  // the round rod, then the light one
};

// Pixels where the two pictures differ by more than the golden frames' tolerance, and pixels
// where the round rod shows at all.
struct Difference {
    int differing = 0, covered = 0;
};
Difference compare(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                   bool outlineOnly) {
    Difference d;
    for (size_t p = 0; p < before.size(); p += 4) {
        bool differs = false, showsBefore = false, showsAfter = false;
        for (size_t c = 0; c < 3; ++c) {
            differs |= std::abs(before[p + c] - after[p + c]) > golden::kChannelTolerance;
            showsBefore |= before[p + c] > 0;
            showsAfter |= after[p + c] > 0;
        }
        d.differing += outlineOnly ? showsBefore != showsAfter : differs;
        d.covered += showsBefore;
    }
    return d;
}

// At the wall's own field of view and the golden frames' size: the rod as the scene shows it,
// lit, half lit and dark, every pixel within the golden tolerance.
TEST_F(RodLook, ShadesLikeTheRoundRodAtTheWallsScale) {
    for (const View& view : kViews) {
        for (float light : {0.85f, 0.4f, 0.0f}) {
            SCOPED_TRACE(std::string(view.name) + ", light value " + std::to_string(light));
            const Difference d = compare(render(*rods_[0], view, light, kWallFov),
                                         render(*rods_[1], view, light, kWallFov), false);
            EXPECT_GE(d.covered, W * H / 80);
            EXPECT_LE(d.differing, golden::kMaxDifferingShare * W * H)
                << d.differing << " of " << W * H << " pixels differ (" << d.covered
                << " show the rod)";
        }
    }
}

// Seen through a narrow view, so that the lit rod fills a good part of the picture: its outline
// covers the round rod's but for the golden share of the pixels.
TEST_F(RodLook, LitOutlineIsTheRoundRodsSeenClose) {
    for (const View& view : kViews) {
        SCOPED_TRACE(view.name);
        const Difference d = compare(render(*rods_[0], view, 0.85f, kNarrowFov),
                                     render(*rods_[1], view, 0.85f, kNarrowFov), true);
        EXPECT_GE(d.covered, W * H / 8);
        EXPECT_LE(d.differing, golden::kMaxDifferingShare * W * H)
            << d.differing << " of " << W * H << " pixels differ (" << d.covered
            << " show the rod)";
    }
}

}  // namespace
