/*
 * Clears the target to one flat colour and draws a single mesh, the torus knot, in one golden
 * colour. On each frame the show time and the order go through cubeDrillCamera(), whose result
 * fills world and camera; these are then applied to the effect before the mesh passes run. Nothing
 * is carried from one frame to the next.
 */
#include "scenes/effect_cube_drill.h"

#include <cmath>

#include "audio/pattern_sync.h"
#include "core/graphics_device.h"
#include "platform/fx/effect.h"
#include "platform/gpu/device.h"
#include "render/mesh_passes.h"
#include "resources/assets.h"
#include "resources/pack_entries.h"

using lv::math::Matrix;
using lv::math::Vec3;

namespace {

// Red 130, green 189, blue 36, fully opaque.
constexpr uint32_t kClearColor = 0xFF82BD24u;  // ARGB
constexpr lv::fx::Vec4f kLightDiffuse1{1.0f, 0.5f, 0.25f, 1.0f};
constexpr lv::fx::Vec4f kLightDiffuse2{0.8f, 1.0f, 0.75f, 1.0f};
constexpr lv::fx::Vec4f kGolden{1.0f, 200.0f / 255.0f, 5.0f / 255.0f, 1.0f};

}  // namespace

EffectCubeDrill::EffectCubeDrill(uint32_t startMs, uint32_t endMs) {
    initWindow(startMs, endMs, "CubeDrill");
    torusKnot.reset((new MeshAsset)->load(CubeDrillEntries::torusKnot));
    chamferedCube.reset((new MeshAsset)->load(CubeDrillEntries::chamferedCube));
    effect = effectFromPack(CubeDrillEntries::effect, EffectFailure::Fatal);
}

EffectCubeDrill::~EffectCubeDrill() {
    torusKnot.reset();
    chamferedCube.reset();
}

void EffectCubeDrill::updateCamera(uint32_t now, int32_t order) {
    const CubeDrillFrame f = cubeDrillCamera(now, order);
    world = f.world;
    camera.update(f);
}

void EffectCubeDrill::render() {
    const PatternSync* sync = PatternSync::instance();
    GraphicsDevice::instance()->device()->clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth,
                                                kClearColor, 1.0f, 0);
    effect->setVector("g_LightDiffuse1", kLightDiffuse1);
    effect->setVector("g_LightDiffuse2", kLightDiffuse2);
    effect->setTechnique("RenderScene");
    // Has to come before camera.apply(), which would otherwise send the previous frame's camera
    // and world.
    updateCamera(sync->time, sync->order);

    camera.apply(*effect, world);
    effect->setVector("g_color", kGolden);

    // Comes last, as technique, lights, matrices and colour all have to be in the effect before
    // its passes begin.
    drawMeshPasses(*effect, *torusKnot);
}
