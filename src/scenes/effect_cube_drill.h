// "CubeDrill": a golden torus knot turning about Z on a flat green background while the camera
// circles it on one of eight orbits, chosen by the song's order. No beat drives it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "motion/cube_drill_motion.h"
#include "platform/math/math3d.h"
#include "render/scene_camera.h"
#include "resources/mesh_asset.h"
#include "stage/effect.h"

namespace lv::fx {
class Effect;
}

class EffectCubeDrill : public Effect {
public:
    EffectCubeDrill(uint32_t startMs, uint32_t endMs);
    ~EffectCubeDrill() override;
    void render() override;

private:
    void updateCamera(uint32_t now, int32_t order);

    std::unique_ptr<MeshAsset> torusKnot;
    // Loaded so that the pack must hold it, and kept; nothing draws it.
    std::unique_ptr<MeshAsset> chamferedCube;
    SceneCamera camera;
    lv::fx::Effect* effect = nullptr;
    lv::math::Matrix world;
};
