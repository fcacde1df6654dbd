// "SpiralStair": a static spiral stair in front of a textured background, seen from a camera
// that stands in the stair's well and turns about the Z axis, one turn every 2 pi x 8 s.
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
namespace lv::gpu {
class Texture;
}

// Everything a stair frame derives from the show time.
struct SpiralStairFrame {
    lv::math::Matrix world;  // the stair never moves: always the identity
    lv::math::Vec3 eye;
    lv::math::Vec3 target;
    lv::math::Matrix view;
    lv::math::Matrix projection;
};

// The stair's camera update for show time `now` (ms).
SpiralStairFrame spiralStairCamera(uint32_t now);

class EffectSpiralStair : public Effect {
public:
    EffectSpiralStair(uint32_t startMs, uint32_t endMs);
    ~EffectSpiralStair() override;
    void render() override;

private:
    void updateCamera(uint32_t now);

    std::unique_ptr<MeshAsset> stair;
    std::unique_ptr<CameraRecord> camera;
    lv::fx::Effect* effect = nullptr;
    lv::math::Matrix projection;
    lv::math::Matrix view;
    lv::math::Matrix world;
    lv::gpu::Texture* background = nullptr;
};
