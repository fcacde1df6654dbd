#include "scenes/effect_interchange.h"

#include <cmath>

#include "audio/pattern_sync.h"
#include "core/graphics_device.h"
#include "motion/projection.h"
#include "platform/fx/effect.h"
#include "platform/gpu/device.h"
#include "resources/assets.h"

using lv::math::Matrix;
using lv::math::Vec3;

namespace {

constexpr lv::fx::Vec4f kLightDiffuse{1.0f, 0.5f, 0.25f, 1.0f};
constexpr lv::fx::Vec4f kInterchangeColor{1.0f, 230.0f / 255.0f, 1.0f, 1.0f};
constexpr lv::fx::Vec4f kBoneColor{1.0f, 200.0f / 255.0f, 1.0f, 1.0f};
constexpr lv::fx::Vec4f kInlayColor{1.0f, 0.0f, 1.0f, 1.0f};

// The latest frames of this scene on which codes 0 and 6 occurred. They live for the whole run
// and only this scene's frames move them.
SweepHits hits;

}  // namespace

int32_t interchangeLastSweepHit() {
    return hits.kick;
}

int32_t interchangeLastPulseHit() {
    return hits.clap;
}

void resetInterchangeHits() {
    hits = SweepHits{};
}

InterchangeSweep updateInterchangeSweep(const PatternSync& sync) {
    return hits.update(sync);
}

EffectInterchange::EffectInterchange(uint32_t startMs, uint32_t endMs) {
    initWindow(startMs, endMs, "City");
    interchange.reset((new MeshAsset)->load("interchange.x"));
    skullLogo.reset((new MeshAsset)->load("skullogo.x"));
    camera = std::make_unique<CameraRecord>();
    effect = effectFromPack("interchange.fx", EffectFailure::Fatal);
}

EffectInterchange::~EffectInterchange() {
    interchange.reset();
    camera.reset();
    skullLogo.reset();
}

void EffectInterchange::updateCamera(uint32_t now, int32_t order) {
    const InterchangeFrame f = interchangeCamera(now, order);
    world = f.world;
    logoWorld = f.logoWorld;
    camera->eye = f.eye;
    camera->target = f.target;
    view = f.view;
    projection = f.projection;
}

void EffectInterchange::render() {
    PatternSync* sync = PatternSync::instance();
    const uint32_t now = sync->time;
    const int32_t order = sync->currentOrder();
    GraphicsDevice::instance()->device()->clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth,
                                                interchangeMode(order).clearColor, 1.0f, 0);
    lastSweep = updateInterchangeSweep(*sync);

    // The interchange: subset 0 holds the whole structure.
    effect->setTechnique("RenderScene");
    effect->setVector("g_LightDiffuse1", kLightDiffuse);
    updateCamera(now, order);
    Matrix worldView;
    lv::math::matrixMultiply(&worldView, world, view);
    effect->setMatrix("g_mWorldView", worldView.data());
    effect->setMatrix("g_mProj", projection.data());
    effect->setFloat("g_radialSweep", lastSweep.width);
    effect->setFloat("g_radialSweepPosition", lastSweep.position);
    uint32_t passes = effect->begin(0);
    for (uint32_t pass = 0; pass < passes; ++pass) {
        effect->setVector("g_color", kInterchangeColor);
        effect->beginPass(pass);
        interchange->drawSubset(0);
        effect->endPass();
    }
    effect->end();

    // The logo: bone, then the inlay with its own colour in a second begin of the same pass.
    effect->setTechnique("RenderSceneLogo");
    effect->setVector("g_LightDiffuse1", kLightDiffuse);
    lv::math::matrixMultiply(&worldView, logoWorld, view);
    effect->setMatrix("g_mWorldView", worldView.data());
    effect->setMatrix("g_mProj", projection.data());
    effect->setFloat("g_radialSweep", lastSweep.width);
    effect->setFloat("g_radialSweepPosition", lastSweep.position);
    passes = effect->begin(0);
    for (uint32_t pass = 0; pass < passes; ++pass) {
        effect->setVector("g_color", kBoneColor);
        effect->beginPass(pass);
        skullLogo->drawSubset(0);
        effect->endPass();
        effect->setVector("g_color", kInlayColor);
        effect->beginPass(pass);
        skullLogo->drawSubset(1);
        effect->endPass();
    }
    effect->end();
}
