/*
 * Draws a grid of copies of one mesh, each lit by a value looked up in a light map. The
 * constructor loads the mesh, its bounding box and the effect, and turns the picture into the map
 * once. Each render() then walks the grid: it places a rod, skips it if its box is out of view,
 * and otherwise sets the effect's values and draws the passes. Scroll and camera both take the
 * first window's start, so that window must be set before rendering.
 */
#include "scenes/effect_wall.h"

#include <cmath>
#include <cstdio>

#include "audio/pattern_sync.h"
#include "core/demo_settings.h"
#include "core/fatal.h"
#include "core/graphics_device.h"
#include "platform/fx/effect.h"
#include "platform/gpu/device.h"
#include "platform/image/image.h"
#include "platform/os/system.h"
#include "render/view_cull.h"
#include "resources/assets.h"
#include "resources/pack_entries.h"
#include "resources/resource_pack.h"

using lv::math::Matrix;
using lv::math::Vec3;

namespace {

constexpr const char* kPictureName = WallEntries::picture;
constexpr uint32_t kClearColor = 0xFF000000u;
constexpr lv::fx::Vec4f kLightDiffuse{5.5f, 0.73f, 0.225f, 1.0f};
constexpr lv::fx::Vec4f kColorBeforeBegin{1.0f, 1.0f, 1.0f, 1.0f};
constexpr lv::fx::Vec4f kColorInPass{1.0f, 200.0f / 255.0f, 1.0f, 1.0f};

}  // namespace

LightMap buildLightMap(const void* data, size_t size, const char* pictureName,
                       const std::string& picturePath) {
    LightMap map;
    lv::image::RgbImage picture;
    std::string reason;
    if (!lv::image::decodeRgb(data, size, &picture, &reason)) {
        std::printf("bitmap loading failed! %s (%s)\n", picturePath.c_str(), reason.c_str());
        return map;
    }
    if (picture.height < kWallRows) {
        fail(Failure::PictureTooSmall,
             {pictureName, std::to_string(picture.height), std::to_string(kWallRows)});
    }
    map.width = picture.width;
    map.height = picture.height;
    map.count = picture.width * picture.height;
    map.values.resize(static_cast<size_t>(map.count));
    // Keeps the first of each pixel's three bytes, the red one, in the picture's own pixel order:
    // in a picture 100 wide, column 2 of row 1 is n = 102 and reads byte 306.
    for (size_t n = 0; n < map.values.size(); ++n) map.values[n] = picture.pixels[3 * n];
    return map;
}

EffectWall::EffectWall(uint32_t startMs, uint32_t endMs) {
    initWindow(startMs, endMs, "LightWall");
    rod.reset((new MeshAsset)->load(WallEntries::rod));
    rod->mesh->bounds(&rodMin, &rodMax);
    effect = effectFromPack(WallEntries::effect, EffectFailure::Fatal);
    PackEntry& picture = ResourcePack::instance()->find(kPictureName);
    lights = std::make_unique<LightMap>(
        buildLightMap(picture.data, picture.size, kPictureName, baseDirectory + kPictureName));
}

EffectWall::~EffectWall() {
    rod.reset();
    lights.reset();
}

void EffectWall::updateCamera(uint32_t now) {
    // Resets world as well, so render() must assign the rod's matrix after this call, not before.
    lv::math::matrixTranslation(&world, 0.0f, 0.0f, 0.0f);
    const WallCamera c = wallCamera(now, windowStart[0]);
    camera.update(c);
}

void EffectWall::render() {
    const uint32_t now = PatternSync::instance()->time;
    const uint32_t start = windowStart[0];
    GraphicsDevice::instance()->device()->clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth,
                                                kClearColor, 1.0f, 0);
    effect->setTechnique("RenderScene");
    effect->setVector("g_LightDiffuse1", kLightDiffuse);

    for (int a = 0; a < kWallRods; ++a) {
        // Rods are numbered along a row first: with 32 columns, a = 70 gives column j = 6 in row i
        // = 2.
        const int j = a % kWallColumns;
        const int i = a / kWallColumns;
        // Every rod runs the same camera update with the same time, so all see the same view.
        updateCamera(now);
        world = wallRodWorld(j, i);
        Matrix worldView;
        lv::math::matrixMultiply(&worldView, world, camera.view());
        // The camera stands close to the wall: many rods are beside the picture at any time,
        // and each rod's triangles cost the device's geometry stage even when all are clipped.
        Matrix worldViewProj;
        lv::math::matrixMultiply(&worldViewProj, worldView, camera.projection());
        // Skipping here, ahead of begin(), leaves no pass open and saves the light lookup for a
        // rod out of view.
        if (boxOutsideView(rodMin, rodMax, worldViewProj)) {
            continue;
        }
        camera.apply(*effect, world);
        // Set anew for each rod, because the pass loop leaves kColorInPass in the effect and the
        // next rod's first pass would take it.
        effect->setVector("g_color", kColorBeforeBegin);
        effect->setFloat("g_lightValue", wallLightValue(*lights, now, start, j, i));

        const uint32_t passes = effect->begin(0);
        for (uint32_t pass = 0; pass < passes; ++pass) {
            effect->beginPass(pass);
            // Values reach the device at beginPass: this colour is for a later pass only.
            effect->setVector("g_color", kColorInPass);
            rod->drawSubset(0);
            effect->endPass();
        }
        effect->end();
    }
}
