// "SpiralStair": a static spiral stair in front of a textured background, seen from a camera
// that stands in the stair's well and turns about the Z axis, one turn every 2 pi x 8 s.
#pragma once

#include <cstdint>
#include <memory>

#include "motion/spiral_stair_motion.h"
#include "platform/math/math3d.h"
#include "render/scene_camera.h"
#include "resources/mesh_asset.h"
#include "stage/effect.h"

namespace lv::fx {
class Effect;
}
namespace lv::gpu {
class Texture;
}

class EffectSpiralStair : public Effect {
public:
    EffectSpiralStair(uint32_t startMs, uint32_t endMs);
    ~EffectSpiralStair() override;
    void render() override;

private:
    void updateCamera(uint32_t now);

    std::unique_ptr<MeshAsset> stair;
    SceneCamera camera;
    lv::fx::Effect* effect = nullptr;
    lv::math::Matrix world;
    lv::gpu::Texture* background = nullptr;
};
