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

#include "platform/math/math3d.h"
#include "render/camera_record.h"
#include "resources/mesh_asset.h"
#include "stage/effect.h"

namespace lv::fx {
class Effect;
}

constexpr int kWallColumns = 32;
constexpr int kWallRows = 24;  // the wall reads picture rows 0 to 23
constexpr int kWallRods = kWallColumns * kWallRows;

// The brightness per pixel of the scroller picture: the red byte (0..255) of each pixel, row by
// row from the top, left to right. Empty (width 0) when the picture did not decode.
struct LightMap {
    int32_t count = 0;             // width * height
    std::vector<uint32_t> values;  // `count` values, 0..255
    int32_t width = 0;             // pixels
    int32_t height = 0;            // pixels
};

// The light map of the PNG bytes `data` (`size` bytes). A picture that does not decode prints
// "bitmap loading failed! <path> (<reason>)" to standard output and gives the empty map, which
// shows every rod dark. A picture less than 24 rows high would have the wall read past its last
// row: it is refused with a message box naming `pictureName` and its height (caption "ERROR"),
// and the process exits -1.
LightMap buildLightMap(const void* data, size_t size, const char* pictureName,
                       const std::string& picturePath);

// Where rod column j (0..31, towards +z) and rod row i (0..23, row 0 at the bottom) look in a
// picture `width` pixels wide at show time `now` (ms) for a window that opened at `start` (ms):
// the picture moves one column every 20 ms, its top row on the top row of rods.
struct LightMapPlace {
    uint32_t column;
    uint32_t row;
};
LightMapPlace wallLightPlace(uint32_t now, uint32_t start, uint32_t width, int j, int i);

// The "g_lightValue" of rod (j, i): the light-map value at its place / 300 (0 to 0.85); 0 for a
// place outside the map (the empty map of a picture that did not decode).
float wallLightValue(const LightMap& map, uint32_t now, uint32_t start, int j, int i);

// The rod's translation: (0, i * 0.15 - 1.2, j * 0.15 - 2.4), the wall in the plane x = 0.
lv::math::Matrix wallRodWorld(int j, int i);

// The camera at show time `now` (ms) for a window that opened at `start` (ms): circling the
// wall's middle at radius 1.5, 0.2 below it, from 1.7 rad at the start at 0.1 rad per second.
struct WallCamera {
    float angle;  // radians
    lv::math::Vec3 eye;
    lv::math::Vec3 target;
    lv::math::Matrix view;
    lv::math::Matrix projection;
};
WallCamera wallCamera(uint32_t now, uint32_t start);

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
    std::unique_ptr<CameraRecord> camera;
    lv::fx::Effect* effect = nullptr;
    lv::math::Matrix projection;
    lv::math::Matrix view;
    lv::math::Matrix world;
    std::unique_ptr<LightMap> lights;
};
