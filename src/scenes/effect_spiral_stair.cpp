/*
 * Draws the stair mesh in one colour over a full-screen background picture. The picture depends on
 * the show time alone: spiralStairCamera() turns it into a world matrix and a camera, and no state
 * passes from frame to frame.
 */
#include "scenes/effect_spiral_stair.h"

#include <cmath>

#include "audio/pattern_sync.h"
#include "platform/fx/effect.h"
#include "render/mesh_passes.h"
#include "render/screen_quad.h"
#include "resources/assets.h"
#include "resources/pack_entries.h"

using lv::math::Matrix;
using lv::math::Vec3;

namespace {

constexpr lv::fx::Vec4f kColor{1.0f, 1.0f, 100.0f / 255.0f, 1.0f};

}  // namespace

EffectSpiralStair::EffectSpiralStair(uint32_t startMs, uint32_t endMs) {
    initWindow(startMs, endMs, "SpiralStair");
    stair.reset((new MeshAsset)->load(SpiralStairEntries::stair));
    effect = effectFromPack(SpiralStairEntries::effect, EffectFailure::Fatal);
    background = textureFromPack(SpiralStairEntries::background);
}

EffectSpiralStair::~EffectSpiralStair() {
    stair.reset();
}

void EffectSpiralStair::updateCamera(uint32_t now) {
    const SpiralStairFrame f = spiralStairCamera(now);
    world = f.world;
    camera.update(f);
}

void EffectSpiralStair::render() {
    const uint32_t now = PatternSync::instance()->time;

    // No clear: the background quad covers the whole target and its technique resets depth.
    drawScreenQuad(effect, background, "RenderNoLight", false);
    // Selected again each frame, after the background quad has been drawn through the same effect
    // with another technique.
    effect->setTechnique("RenderScene");

    // Fills world and camera, which the next line sends to the effect; the mesh passes then draw
    // with them.
    updateCamera(now);
    camera.apply(*effect, world);
    effect->setVector("g_color", kColor);

    drawMeshPasses(*effect, *stair);
}
