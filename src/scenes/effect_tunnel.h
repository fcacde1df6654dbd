// "BarfTunnel": a turning tunnel with a tumbling shipment in front of a slowly rolling camera;
// the beat value handed to the shader jumps on code 6 and decays over 500 ms.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/math/math3d.h"
#include "render/camera_record.h"
#include "resources/mesh_asset.h"
#include "stage/effect.h"

namespace lv::fx {
class Effect;
}

// Everything a tunnel frame derives from the show time.
struct TunnelFrame {
    lv::math::Matrix tunnelWorld;
    lv::math::Matrix shipmentWorld;
    lv::math::Vec3 eye;
    lv::math::Vec3 target;
    lv::math::Vec3 up;
    lv::math::Matrix view;
    lv::math::Matrix projection;
};

// The tunnel's camera update for show time `now` (ms).
TunnelFrame tunnelCamera(uint32_t now);
// The "g_beat" value at `now` for a last beat at `lastBeat` (ms of show time, -1000 = never):
// 0.1 on a beat, falling linearly to 0 over 500 ms.
float tunnelBeat(int32_t lastBeat, uint32_t now);

class EffectTunnel : public Effect {
public:
    EffectTunnel(uint32_t startMs, uint32_t endMs);
    ~EffectTunnel() override;
    void render() override;

private:
    void draw(MeshAsset& mesh, const lv::math::Matrix& world, const TunnelFrame& frame, float beat);

    std::unique_ptr<MeshAsset> tunnel;
    std::unique_ptr<MeshAsset> shipment;
    // Rewritten from the frame at the start of every render().
    std::unique_ptr<CameraRecord> camera;
    lv::fx::Effect* effect = nullptr;
};
