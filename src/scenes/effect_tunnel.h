// "BarfTunnel": a turning tunnel with a tumbling shipment in front of a slowly rolling camera;
// the beat value handed to the shader jumps on code 6 and decays over 500 ms.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/math/math3d.h"
#include "resources/mesh_asset.h"
#include "timeline/effect.h"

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

// The module's memory of the last frame on which code 6 occurred (ms of show time).
int32_t tunnelLastBeat();
void resetTunnelLastBeat();  // back to -1000 (tests)

class EffectTunnel : public Effect {
public:
    EffectTunnel(uint32_t startMs, uint32_t endMs);
    ~EffectTunnel() override;
    void render() override;

    // The values the latest render() handed to the effect (tests read them).
    float lastBeatValue = 0.0f;

private:
    struct Camera {
        lv::math::Vec3 target;
        lv::math::Vec3 eye;
    };

    void updateCamera(uint32_t now);
    void draw(MeshAsset& mesh, const lv::math::Matrix& world, uint32_t now);

    std::unique_ptr<MeshAsset> tunnel;
    std::unique_ptr<MeshAsset> shipment;
    std::unique_ptr<Camera> camera;
    lv::fx::Effect* effect = nullptr;
    lv::math::Matrix projection;
    lv::math::Matrix view;
    lv::math::Matrix tunnelWorld;
    lv::math::Matrix shipmentWorld;
};
