/*
 * Draws two meshes through one effect each frame. Every render() clears the target, notes the time
 * if the trigger fired, then derives the camera, both world matrices and the beat from the show
 * time. The two draws share the effect, so draw() sets its values again before each mesh.
 */
#include "scenes/effect_tunnel.h"

#include <cmath>

#include "audio/beat_decay.h"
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

constexpr uint32_t kClearColor = 0xFF000000u;
constexpr lv::fx::Vec4f kLightDiffuse{1.0f, 0.5f, 0.25f, 1.0f};
constexpr lv::fx::Vec4f kColor{1.0f, 200.0f / 255.0f, 120.0f / 255.0f, 1.0f};

}  // namespace

EffectTunnel::EffectTunnel(uint32_t startMs, uint32_t endMs) {
    initWindow(startMs, endMs, "BarfTunnel");
    tunnel.reset((new MeshAsset)->load(TunnelEntries::tunnel));
    shipment.reset((new MeshAsset)->load(TunnelEntries::shipment));
    effect = effectFromPack(TunnelEntries::effect, EffectFailure::Fatal);
}

// Resets in declaration order; left to implicit member destruction, shipment would go first. The
// effect pointer is not deleted here.
EffectTunnel::~EffectTunnel() {
    tunnel.reset();
    shipment.reset();
}

void EffectTunnel::draw(MeshAsset& mesh, const Matrix& world, float beat) {
    effect->setVector("g_LightDiffuse1", kLightDiffuse);
    effect->setTechnique("RenderScene");
    effect->setFloat("g_beat", beat);

    camera.apply(*effect, world);
    effect->setVector("g_color", kColor);

    drawMeshPasses(*effect, mesh);
}

void EffectTunnel::render() {
    PatternSync* sync = PatternSync::instance();
    const uint32_t now = sync->time;
    GraphicsDevice::instance()->device()->clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth,
                                                kClearColor, 1.0f, 0);
    // Stored before tunnelBeat runs, so a trigger already counts in its own frame, with lastBeat
    // equal to now.
    if (sync->triggers(kClapCode))
        lastBeat = static_cast<int32_t>(now);

    // One camera for the frame: both draws see the same matrices and the same beat.
    const TunnelFrame frame = tunnelCamera(now);
    camera.update(frame);
    const float beat = tunnelBeat(lastBeat, now);

    draw(*tunnel, frame.tunnelWorld, beat);
    draw(*shipment, frame.shipmentWorld, beat);
}
