#include "scenes/effect_spiral_stair.h"

#include <cmath>

#include "audio/pattern_sync.h"
#include "platform/fx/effect.h"
#include "render/projection.h"
#include "render/screen_quad.h"
#include "resources/assets.h"

using lv::math::Matrix;
using lv::math::Vec3;

namespace {

constexpr lv::fx::Vec4f kColor{1.0f, 1.0f, 100.0f / 255.0f, 1.0f};
constexpr float kEyeRadius = 0.6f;
constexpr float kEyeZ = -0.8f;
constexpr float kTargetRadius = 2.5f;
constexpr float kTargetZ = 0.0f;
constexpr double kMsPerRadian = 8000.0;
constexpr float kFovY = 0.78539819f;  // pi / 4
constexpr float kNearPlane = 0.5f;

}  // namespace

SpiralStairFrame spiralStairCamera(uint32_t now) {
    using namespace lv::math;
    SpiralStairFrame f;
    matrixTranslation(&f.world, 0.0f, 0.0f, 0.0f);

    // Eye and target share one angle, so the camera always looks straight out from the axis.
    const float theta = static_cast<float>(now / kMsPerRadian);
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    f.eye = {kEyeRadius * c, kEyeRadius * s, kEyeZ};
    f.target = {kTargetRadius * c, kTargetRadius * s, kTargetZ};
    matrixLookAtLH(&f.view, f.eye, f.target, Vec3{0.0f, 1.0f, 0.0f});
    f.projection = sceneProjection(kFovY, kNearPlane);
    return f;
}

EffectSpiralStair::EffectSpiralStair(uint32_t startMs, uint32_t endMs) {
    initWindow(startMs, endMs, "SpiralStair");
    stair.reset((new MeshAsset)->load("stairs2.x"));
    camera = std::make_unique<CameraRecord>();
    effect = effectFromPack("stairs.fx", EffectFailure::Fatal);
    background = textureFromPack("bg1.png");
}

EffectSpiralStair::~EffectSpiralStair() {
    stair.reset();
    camera.reset();
}

void EffectSpiralStair::updateCamera(uint32_t now) {
    const SpiralStairFrame f = spiralStairCamera(now);
    world = f.world;
    camera->eye = f.eye;
    camera->target = f.target;
    view = f.view;
    projection = f.projection;
}

void EffectSpiralStair::render() {
    const uint32_t now = PatternSync::instance()->time;

    // No clear: the background quad covers the whole target and its technique resets depth.
    drawScreenQuad(effect, background, "RenderNoLight", false);
    effect->setTechnique("RenderScene");

    updateCamera(now);
    Matrix worldView;
    lv::math::matrixMultiply(&worldView, world, view);
    effect->setMatrix("g_mWorldView", worldView.data());
    effect->setMatrix("g_mProj", projection.data());
    effect->setVector("g_color", kColor);

    const uint32_t passes = effect->begin(0);
    for (uint32_t pass = 0; pass < passes; ++pass) {
        effect->beginPass(pass);
        for (uint32_t subset = 0; subset < stair->materialCount; ++subset)
            stair->drawSubset(subset);
        effect->endPass();
    }
    effect->end();
}
