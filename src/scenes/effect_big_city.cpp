/*
 * Draws a city over a background quad, then three horizon layers, and adds light rays and falling
 * cubes when the song position calls for them. render() reads time, order and row once and passes
 * them to the steps that need them, so the parts of a frame agree. The parts share one effect and
 * the world member: updateCamera() fills world for the city, and each later step overwrites it and
 * sends it again through setWorldView(). The city therefore has to be drawn before the others.
 */
#include "scenes/effect_big_city.h"

#include <algorithm>
#include <cmath>

#include "audio/beat_decay.h"
#include "audio/pattern_sync.h"
#include "platform/crt/crt_random.h"
#include "platform/fx/effect.h"
#include "platform/os/system.h"
#include "render/screen_quad.h"
#include "resources/assets.h"
#include "resources/pack_entries.h"

using lv::fx::Vec4f;
using lv::math::Matrix;
using lv::math::Vec3;

namespace {

// Subset colours of the city (RGBA, 0..1): towers, blocks, the landmark, streets and roofs.
constexpr Vec4f kSubsetColours[4] = {
    {250.0f / 255.0f, 200.0f / 255.0f, 1.0f, 1.0f},
    {230.0f / 255.0f, 1.0f, 210.0f / 255.0f, 1.0f},
    {200.0f / 255.0f, 240.0f / 255.0f, 180.0f / 255.0f, 1.0f},
    {250.0f / 255.0f, 200.0f / 255.0f, 1.0f, 1.0f},
};
constexpr Vec4f kCityLight{1.5f, 0.6f, 0.25f, 1.0f};
constexpr Vec4f kOtherLight{1.0f, 0.5f, 0.25f, 1.0f};
constexpr Vec4f kRayColour{100.0f, 100.0f, 100.0f, 1.0f};
constexpr Vec4f kCubeColour{1.0f, 1.0f, 1.0f, 1.0f};

// One ring of the horizon. The layers draw the same mesh and differ only in scale, turn and
// picture.
struct HorizonLayer {
    Vec3 scale;
    double turnDivisor;  // ms of show time per radian about y; 0 = no turn
};
// The index of a layer here also picks its picture in horizonTextures, so the two lists have to
// keep the same order.
constexpr HorizonLayer kHorizonLayers[3] = {
    {{1.2f, 1.5f, 1.2f}, 20000.0},
    {{1.1f, 1.0f, 1.1f}, 0.0},
    {{1.0f, 0.6f, 1.0f}, 10000.0},
};

}  // namespace

EffectBigCity::EffectBigCity(uint32_t startMs, uint32_t endMs) {
    initWindow(startMs, endMs, "City");
    // The mesh that load() hands back belongs to the unique_ptr from here on.
    city.reset((new MeshAsset)->load(CityEntries::city));
    horizon.reset((new MeshAsset)->load(CityEntries::horizon));
    lightRay.reset((new MeshAsset)->load(CityEntries::lightRay));
    cube.reset((new MeshAsset)->load(CityEntries::cube));
    eyePath = std::make_unique<CameraPath>(cityEyePath());
    targetPath = std::make_unique<CameraPath>(cityTargetPath());
    effect = effectFromPack(CityEntries::effect, EffectFailure::Fatal);
    background = textureFromPack(CityEntries::background);
    for (size_t layer = 0; layer < horizonTextures.size(); ++layer)
        horizonTextures[layer] = textureFromPack(CityEntries::horizonPictures[layer]);
    cubes = makeCityCubes();
    // The cubes have not fallen at all since the scene was made.
    lastRenderClock = lv::os::timeGetTime();
}

// Only the meshes are released here; effect, background and horizonTextures are plain pointers
// that this class does not free.
EffectBigCity::~EffectBigCity() {
    city.reset();
    horizon.reset();
    lightRay.reset();
    cube.reset();
}

// Evaluates both paths at the same time before reading their positions, since cityCamera() takes
// eye and target from the paths' latest evaluation. It leaves its result in world and camera,
// which the drawing steps read.
void EffectBigCity::updateCamera(uint32_t now, int32_t order, int32_t row) {
    eyePath->evaluate(now);
    targetPath->evaluate(now);
    const CityView v = cityCamera(now, order, row, eyePath->position, targetPath->position);
    world = v.world;
    camera.update(v);
}

// Sends whatever world holds at the moment, so a caller has to store its own matrix there first.
void EffectBigCity::setWorldView() {
    camera.setWorldView(*effect, world);
}

// Gives each of the four subsets its own beginPass and endPass, because the colour changes between
// them and is set before the pass opens.
void EffectBigCity::drawCity() {
    const uint32_t passes = effect->begin(0);
    for (uint32_t pass = 0; pass < passes; ++pass) {
        for (uint32_t k = 0; k < 4; ++k) {
            effect->setVector("g_color", kSubsetColours[k]);
            effect->beginPass(pass);
            city->drawSubset(k);
            effect->endPass();
        }
    }
    effect->end();
}

void EffectBigCity::drawHorizon(uint32_t now) {
    using namespace lv::math;
    effect->setTechnique("RenderSceneAlpha");
    effect->setVector("g_LightDiffuse1", kOtherLight);
    camera.setProjection(*effect);
    const uint32_t passes = effect->begin(0);
    for (uint32_t pass = 0; pass < passes; ++pass) {
        for (int layer = 0; layer < 3; ++layer) {
            const HorizonLayer& l = kHorizonLayers[layer];
            // The test keeps a zero divisor out of the division. The divisor is a double, so the
            // fraction survives: 50000 ms over 20000 gives 2.5 radians, where integer division
            // would give 2.
            const float turn = l.turnDivisor > 0.0 ? static_cast<float>(now / l.turnDivisor) : 0.0f;
            Matrix scale, rotation;
            matrixScaling(&scale, l.scale.x, l.scale.y, l.scale.z);
            matrixRotationY(&rotation, turn);
            // Each layer has equal x and z scales, so scaling and turning about y could swap
            // places without effect; unequal ones would make this order matter.
            matrixMultiply(&world, scale, rotation);
            setWorldView();
            effect->setTexture("g_txScene", horizonTextures[layer]);
            effect->beginPass(pass);
            horizon->drawSubset(0);
            effect->endPass();
        }
    }
    effect->end();
}

// Replaces world with a plain scale, so the rays take neither the city's matrix nor the turn of
// the last horizon layer.
void EffectBigCity::drawRays() {
    effect->setTechnique("RenderFullColor");
    effect->setVector("g_LightDiffuse1", kOtherLight);
    effect->setVector("g_color", kRayColour);
    camera.setProjection(*effect);
    const uint32_t passes = effect->begin(0);
    for (uint32_t pass = 0; pass < passes; ++pass) {
        lv::math::matrixScaling(&world, 1.2f, 3.0f, 1.2f);
        setWorldView();
        effect->beginPass(pass);
        lightRay->drawSubset(0);
        effect->endPass();
    }
    effect->end();
}

// Moves and draws each cube in one go, writing the new height back into cubes so that the fall
// adds up over the frames.
void EffectBigCity::drawCubes(uint32_t now) {
    effect->setTechnique("RenderFullColor");
    effect->setVector("g_LightDiffuse1", kOtherLight);
    for (Vec3& c : cubes) {
        effect->setVector("g_color", kCubeColour);
        camera.setProjection(*effect);
        const uint32_t passes = effect->begin(0);
        // Starts again from the show time for each cube, so in a given pass all cubes get the same
        // spin time. Later passes run ahead by 230 ms each: at 1000 ms the second pass uses 1230.
        int32_t spinTime = static_cast<int32_t>(now);
        for (uint32_t pass = 0; pass < passes; ++pass) {
            c.y = cityCubeFall(c.y, lv::os::timeGetTime(), lastRenderClock);
            world = cityCubeWorld(spinTime, c);
            setWorldView();
            effect->beginPass(pass);
            cube->drawSubset(0);
            effect->endPass();
            spinTime += 230;
        }
        effect->end();
    }
}

void EffectBigCity::render() {
    PatternSync* sync = PatternSync::instance();
    const uint32_t now = sync->time;
    const int32_t order = sync->currentOrder();
    const int32_t row = sync->currentRow();

    drawScreenQuad(effect, background, "RenderNoLight", false);

    // Updated on each frame, whatever else is drawn, so that a hit on this row is noted before the
    // sweep is worked out from it.
    const RadialSweep hit = beats.update(*sync);
    const CitySweep sweep{hit.width, hit.position};

    effect->setTechnique("RenderScene");
    effect->setFloat("g_lightAttenuation", cityLightAttenuation(order, row));
    // Has to be set again each frame, because drawHorizon() leaves its own light in the same
    // parameter of the shared effect.
    effect->setVector("g_LightDiffuse1", kCityLight);
    updateCamera(now, order, row);
    setWorldView();
    camera.setProjection(*effect);
    effect->setFloat("g_radialSweep", sweep.radialSweep);
    effect->setFloat("g_radialSweepPosition", sweep.radialSweepPosition);
    effect->setFloat("g_cityMultiplier", cityMultiplier(order, row));
    drawCity();

    drawHorizon(now);
    if (cityDrawsRays(order, row))
        drawRays();
    if (cityDrawsCubes(order))
        drawCubes(now);

    // Taken on frames without cubes too. Otherwise the first frame that draws them would hand
    // cityCubeFall() the whole time since the cubes were last drawn, not just one frame's worth.
    lastRenderClock = lv::os::timeGetTime();
}
