// "LightWall": a wall of 32 x 24 rods, each glowing by its own brightness, on which the picture
// "scroller.png" runs sideways like a running text display while the camera circles slowly
// around the middle of the wall.
//
// The picture is decoded once into the light map; every frame each rod looks up the value at
// its place in the scrolling window. Scroll position and camera angle both count from the start
// of the scene's first window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "motion/wall_motion.h"
#include "platform/math/math3d.h"
#include "render/scene_camera.h"
#include "resources/mesh_asset.h"
#include "stage/effect.h"

namespace lv::fx {
class Effect;
}

// The light map of the PNG bytes `data` (`size` bytes). A picture that does not decode prints
// "bitmap loading failed! <path> (<reason>)" to standard output and gives the empty map, which
// shows every rod dark. A picture less than 24 rows high would have the wall read past its last
// row: it is refused with a message box naming `pictureName` and its height (caption "ERROR"),
// and the process exits -1.
LightMap buildLightMap(const void* data, size_t size, const char* pictureName,
                       const std::string& picturePath);

class EffectWall : public Effect {
public:
    EffectWall(uint32_t startMs, uint32_t endMs);
    ~EffectWall() override;
    void render() override;

    const LightMap& lightMap() const { return *lights; }

private:
    void updateCamera(uint32_t now);

    std::unique_ptr<MeshAsset> rod;
    lv::math::Vec3 rodMin;  // the rod mesh's bounding box
    lv::math::Vec3 rodMax;
    SceneCamera camera;
    lv::fx::Effect* effect = nullptr;
    lv::math::Matrix world;
    std::unique_ptr<LightMap> lights;
};
