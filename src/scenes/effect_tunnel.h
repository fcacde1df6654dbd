// "BarfTunnel": a turning tunnel with a tumbling shipment in front of a slowly rolling camera;
// the beat value handed to the shader jumps on code 6 and decays over 500 ms.
#pragma once

#include <cstdint>
#include <memory>

#include "motion/beat_values.h"
#include "motion/tunnel_motion.h"
#include "platform/math/math3d.h"
#include "render/scene_camera.h"
#include "resources/mesh_asset.h"
#include "stage/effect.h"

namespace lv::fx {
class Effect;
}

class EffectTunnel : public Effect {
public:
    EffectTunnel(uint32_t startMs, uint32_t endMs);
    ~EffectTunnel() override;
    void render() override;
    void saveFrameState() override { savedLastBeat = lastBeat; }
    void restoreFrameState() override { lastBeat = savedLastBeat; }

private:
    // Show time (ms) of the latest frame of this scene on which code 6 occurred.
    int32_t lastBeat = kNeverMs;
    int32_t savedLastBeat = kNeverMs;

    void draw(MeshAsset& mesh, const lv::math::Matrix& world, float beat);

    std::unique_ptr<MeshAsset> tunnel;
    std::unique_ptr<MeshAsset> shipment;
    // Rewritten from the frame at the start of every render().
    SceneCamera camera;
    lv::fx::Effect* effect = nullptr;
};
