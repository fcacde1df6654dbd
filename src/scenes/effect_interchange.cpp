#include "scenes/effect_interchange.h"

#include <cmath>

#include "audio/pattern_sync.h"
#include "core/graphics_device.h"
#include "platform/fx/effect.h"
#include "platform/gpu/device.h"
#include "render/projection.h"
#include "resources/assets.h"

using lv::math::Matrix;
using lv::math::Vec3;

namespace {

constexpr lv::fx::Vec4f kLightDiffuse{1.0f, 0.5f, 0.25f, 1.0f};
constexpr lv::fx::Vec4f kInterchangeColor{1.0f, 230.0f / 255.0f, 1.0f, 1.0f};
constexpr lv::fx::Vec4f kBoneColor{1.0f, 200.0f / 255.0f, 1.0f, 1.0f};
constexpr lv::fx::Vec4f kInlayColor{1.0f, 0.0f, 1.0f, 1.0f};

constexpr InterchangeMode kLowOrbit{1.8f, 10.0f, 25.2f, 0, 0xFF1A1510u};
constexpr InterchangeMode kWideOrbit{10.0f, 1.0f, 55.0f, 12000, 0xFF0B0805u};
constexpr InterchangeMode kMiddleOrbit{5.0f, 2.0f, 25.2f, 0, 0xFF1A1510u};

// The latest frames of this scene on which codes 0 and 6 occurred. They live for the whole run
// and only this scene's frames move them.
SweepHits hits;

// Quotients in double precision, handed on as 32-bit floats.
float over(uint32_t value, double divisor) {
    return static_cast<float>(value / divisor);
}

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

InterchangeMode interchangeMode(int32_t order) {
    if (order < 42)
        return kLowOrbit;
    if (order <= 45)
        return kWideOrbit;
    return kMiddleOrbit;
}

InterchangeSweep interchangeSweep(int32_t lastSweep, int32_t lastPulse, uint32_t now) {
    return radialSweep(lastSweep, lastPulse, now);
}

InterchangeSweep updateInterchangeSweep(const PatternSync& sync) {
    return hits.update(sync);
}

InterchangeFrame interchangeCamera(uint32_t now, int32_t order) {
    using namespace lv::math;
    InterchangeFrame f;
    matrixTranslation(&f.world, 0.0f, 0.0f, 0.0f);

    // The logo turns about its own vertical axis while it runs round its circle above the
    // decks.
    const float phi = over(now + 4000u, 4000.0);
    const float cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    Matrix spin, place;
    matrixRotationY(&spin, over(now, 7000.0));
    matrixTranslation(&place, -25.2f * cosPhi, 25.0f, -25.2f * sinPhi);
    matrixMultiply(&f.logoWorld, spin, place);

    const InterchangeMode mode = interchangeMode(order);
    const float psi = over(now + mode.orbitOffset, 5500.0);
    const float cosPsi = std::cos(psi), sinPsi = std::sin(psi);
    f.eye = {mode.radius * cosPsi, mode.eyeHeight, mode.radius * sinPsi};
    f.target = {0.0f, mode.targetHeight, 0.0f};
    matrixLookAtLH(&f.view, f.eye, f.target, Vec3{0.0f, 1.0f, 0.0f});
    f.projection = sceneProjection(1.5707964f, 0.1f);
    return f;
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
