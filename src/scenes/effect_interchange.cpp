/*
 * Draws two meshes, the interchange and the logo, with one effect and one camera. Each frame
 * clears the target, updates the beat hits, works out the camera, and then draws the meshes in
 * turn, each with its own technique and world matrix. The sweep is computed once and handed to
 * both, so the ring of light stays in step across them.
 */
#include "scenes/effect_interchange.h"

#include <cmath>

#include "audio/pattern_sync.h"
#include "core/graphics_device.h"
#include "platform/fx/effect.h"
#include "platform/gpu/device.h"
#include "resources/assets.h"
#include "resources/pack_entries.h"

using lv::math::Matrix;
using lv::math::Vec3;

namespace {

constexpr lv::fx::Vec4f kLightDiffuse{1.0f, 0.5f, 0.25f, 1.0f};
constexpr lv::fx::Vec4f kInterchangeColor{1.0f, 230.0f / 255.0f, 1.0f, 1.0f};
constexpr lv::fx::Vec4f kBoneColor{1.0f, 200.0f / 255.0f, 1.0f, 1.0f};
constexpr lv::fx::Vec4f kInlayColor{1.0f, 0.0f, 1.0f, 1.0f};

}  // namespace

EffectInterchange::EffectInterchange(uint32_t startMs, uint32_t endMs) {
    initWindow(startMs, endMs, "City");
    interchange.reset((new MeshAsset)->load(InterchangeEntries::interchange));
    skullLogo.reset((new MeshAsset)->load(InterchangeEntries::skullLogo));
    effect = effectFromPack(InterchangeEntries::effect, EffectFailure::Fatal);
}

EffectInterchange::~EffectInterchange() {
    interchange.reset();
    skullLogo.reset();
}

// One call yields the camera and both world matrices, so the interchange and the logo are always
// placed for the same time and order.
void EffectInterchange::updateCamera(uint32_t now, int32_t order) {
    const InterchangeFrame f = interchangeCamera(now, order);
    world = f.world;
    logoWorld = f.logoWorld;
    camera.update(f);
}

void EffectInterchange::render() {
    PatternSync* sync = PatternSync::instance();
    const uint32_t now = sync->time;
    const int32_t order = sync->currentOrder();
    // The clear colour comes from the same order that updateCamera() gets below, so the sky and
    // the orbit change on the same frame.
    GraphicsDevice::instance()->device()->clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth,
                                                interchangeMode(order).clearColor, 1.0f, 0);
    // Runs once per frame, ahead of both meshes. The result is kept in a member, which
    // saveFrameState() stores along with the hits.
    lastSweep = hits.update(*sync);

    // The interchange: subset 0 holds the whole structure.
    effect->setTechnique("RenderScene");
    effect->setVector("g_LightDiffuse1", kLightDiffuse);
    updateCamera(now, order);
    camera.apply(*effect, world);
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
    // The camera is the one already updated for the interchange; only the world matrix differs.
    camera.apply(*effect, logoWorld);
    effect->setFloat("g_radialSweep", lastSweep.width);
    effect->setFloat("g_radialSweepPosition", lastSweep.position);
    passes = effect->begin(0);
    for (uint32_t pass = 0; pass < passes; ++pass) {
        effect->setVector("g_color", kBoneColor);
        effect->beginPass(pass);
        skullLogo->drawSubset(0);
        effect->endPass();
        // The colour changes between endPass and the next beginPass, never inside an open pass, so
        // the inlay needs a pass of its own.
        effect->setVector("g_color", kInlayColor);
        effect->beginPass(pass);
        skullLogo->drawSubset(1);
        effect->endPass();
    }
    effect->end();
}
