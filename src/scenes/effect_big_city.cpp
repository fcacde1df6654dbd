#include "scenes/effect_big_city.h"

#include <algorithm>
#include <cmath>

#include "audio/beat_decay.h"
#include "audio/pattern_sync.h"
#include "platform/crt/crt_random.h"
#include "platform/fx/effect.h"
#include "platform/os/system.h"
#include "render/projection.h"
#include "render/screen_quad.h"
#include "resources/assets.h"

using lv::fx::Vec4f;
using lv::math::Matrix;
using lv::math::Vec3;

namespace {

constexpr uint32_t kPathEndMs = 30000;
constexpr float kOrbitRadius = 5.2f;              // scene units
constexpr float kPeriod = 8000.0f;                // ms per radian
constexpr uint32_t kPeriodShrinkFromMs = 205312;  // show time where order 52 begins
constexpr float kFieldOfView = 1.5707964f;        // radians, vertical
constexpr float kNearPlane = 0.01f;

constexpr CameraKey kPathKeys[4] = {
    {0, {0.0f, 0.2f, -2.0f}, {0.0f, -0.1f, -2.0f}},
    {2000, {0.0f, 0.2f, -1.8f}, {0.0f, 0.0f, -2.0f}},
    {12000, {0.0f, 1.0f, 2.0f}, {0.0f, 0.0f, -1.0f}},
    {14000, {0.0f, 1.0f, 2.0f}, {0.0f, 0.0f, -1.0f}},
};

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

struct HorizonLayer {
    Vec3 scale;
    double turnDivisor;  // ms of show time per radian about y; 0 = no turn
};
constexpr HorizonLayer kHorizonLayers[3] = {
    {{1.2f, 1.5f, 1.2f}, 20000.0},
    {{1.1f, 1.0f, 1.1f}, 0.0},
    {{1.0f, 0.6f, 1.0f}, 10000.0},
};

// The latest frames on which code 0 and code 6 occurred.
SweepHits beats;

}  // namespace

CameraPath cityEyePath() {
    return cameraPathFromKeys(kPathEndMs, kPathKeys, CameraPathOf::Eye);
}
CameraPath cityTargetPath() {
    return cameraPathFromKeys(kPathEndMs, kPathKeys, CameraPathOf::Target);
}

int32_t cityLastPositionBeat() {
    return beats.kick;
}
int32_t cityLastWidthBeat() {
    return beats.clap;
}
void resetCityBeats() {
    beats = SweepHits{};
}

float cityOrbitPeriod(uint32_t now, int32_t order, int32_t row) {
    if (order != 52 || row >= 448)
        return kPeriod;
    const int32_t since = static_cast<int32_t>(now - kPeriodShrinkFromMs);
    return std::max(1.0f, kPeriod - static_cast<float>(since) * 0.5f);
}

float cityOrbitRadius(int32_t order, int32_t row) {
    if (order == 4 && row < 8)
        return static_cast<float>(row) * 0.125f * kOrbitRadius;
    return kOrbitRadius;
}

CityView cityCamera(uint32_t now, int32_t order, int32_t row, const Vec3& pathEye,
                    const Vec3& pathTarget) {
    using namespace lv::math;
    CityView v;
    matrixTranslation(&v.world, 0.0f, 0.0f, 0.0f);
    const double period = cityOrbitPeriod(now, order, row);
    const float r = cityOrbitRadius(order, row);
    const float a = static_cast<float>(now / period);
    if (order == 0 || order == 1) {
        v.eye = pathEye;
        v.target = pathTarget;
    } else if (order == 6 || order == 7) {
        // The low orbit runs the other way round.
        const float back = static_cast<float>(-static_cast<int32_t>(now) / period);
        v.eye = {std::cos(back) * kOrbitRadius, 0.2f, std::sin(back) * kOrbitRadius};
        v.target = {0.0f, 0.0f, 0.0f};
    } else if (order == 11 || order == 12) {
        v.eye = {std::cos(a) * 0.1f, 2.7f, std::sin(a) * 0.1f};
        v.target = {0.0f, 0.0f, 0.0f};
    } else if (order == 52 && row >= 129 && row <= 447) {
        v.eye = {std::cos(a) * 0.2f, 2.7f, std::sin(a) * 0.2f};
        v.target = {0.0f, 0.0f, 0.0f};
    } else {
        v.eye = {std::cos(a) * r, 0.7f, std::sin(a) * r};
        v.target = {0.0f, -1.0f, 0.0f};
    }
    matrixLookAtLH(&v.view, v.eye, v.target, {0.0f, 1.0f, 0.0f});
    v.projection = sceneProjection(kFieldOfView, kNearPlane);
    return v;
}

CityView cityCameraAt(uint32_t now, int32_t order, int32_t row) {
    CameraPath eye = cityEyePath(), target = cityTargetPath();
    eye.evaluate(now);
    target.evaluate(now);
    return cityCamera(now, order, row, eye.position, target.position);
}

float cityLightAttenuation(int32_t order, int32_t row) {
    if (order < 4 || order == 52 || order > 60 || (order == 60 && row > 64))
        return 0.0f;
    return 1.0f;
}

float cityMultiplier(int32_t order, int32_t row) {
    if (order != 65)
        return 1.0f;
    return std::max(0.5f, 1.0f - 0.2f * static_cast<float>(row));
}

bool cityDrawsRays(int32_t order, int32_t row) {
    return (order >= 53 && order <= 59) || (order == 60 && row < 64);
}
bool cityDrawsCubes(int32_t order) {
    return order >= 59;
}

CitySweep citySweep(int32_t lastPositionBeatMs, int32_t lastWidthBeatMs, uint32_t now) {
    const RadialSweep sweep = radialSweep(lastPositionBeatMs, lastWidthBeatMs, now);
    return {sweep.width, sweep.position};
}

CityCubes makeCityCubes() {
    CityCubes cubes;
    for (Vec3& c : cubes) {
        c.x = static_cast<float>((lv::crt::rand() % 100) / 10.0 - 5.0);
        c.y = static_cast<float>((lv::crt::rand() % 300) / 100.0 + 9.2);
        c.z = static_cast<float>((lv::crt::rand() % 100) / 10.0 - 5.0);
    }
    return cubes;
}

float cityCubeFall(float y, uint32_t clockMs, uint32_t lastClockMs) {
    const float fallen = y - static_cast<float>((clockMs - lastClockMs) / 2000.0);
    return fallen < 0.0f ? 4.0f : fallen;
}

Matrix cityCubeWorld(int32_t spinTime, const Vec3& p) {
    using namespace lv::math;
    Matrix spin, move, out;
    matrixRotationYawPitchRoll(&spin, static_cast<float>(spinTime / 500.0),
                               static_cast<float>(spinTime / 720.0),
                               static_cast<float>(spinTime / 810.0));
    matrixTranslation(&move, p.x, p.y, p.z);
    return *matrixMultiply(&out, spin, move);
}

EffectBigCity::EffectBigCity(uint32_t startMs, uint32_t endMs) {
    initWindow(startMs, endMs, "City");
    city.reset((new MeshAsset)->load("city2.x"));
    horizon.reset((new MeshAsset)->load("horizon.x"));
    lightRay.reset((new MeshAsset)->load("lightray.x"));
    cube.reset((new MeshAsset)->load("cube.x"));
    camera = std::make_unique<CameraRecord>();
    eyePath = std::make_unique<CameraPath>(cityEyePath());
    targetPath = std::make_unique<CameraPath>(cityTargetPath());
    effect = effectFromPack("city.fx", EffectFailure::Fatal);
    background = textureFromPack("citybg.png");
    horizonTextures[0] = textureFromPack("horizon.png");
    horizonTextures[1] = textureFromPack("horizon2.png");
    horizonTextures[2] = textureFromPack("horizon3.png");
    cubes = makeCityCubes();
    // The cubes have not fallen at all since the scene was made.
    lastRenderClock = lv::os::timeGetTime();
}

EffectBigCity::~EffectBigCity() {
    city.reset();
    camera.reset();
    horizon.reset();
    lightRay.reset();
    cube.reset();
}

void EffectBigCity::updateCamera(uint32_t now, int32_t order, int32_t row) {
    eyePath->evaluate(now);
    targetPath->evaluate(now);
    const CityView v = cityCamera(now, order, row, eyePath->position, targetPath->position);
    world = v.world;
    camera->eye = v.eye;
    camera->target = v.target;
    view = v.view;
    projection = v.projection;
}

void EffectBigCity::setWorldView() {
    Matrix worldView;
    lv::math::matrixMultiply(&worldView, world, view);
    effect->setMatrix("g_mWorldView", worldView.data());
}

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
    effect->setMatrix("g_mProj", projection.data());
    const uint32_t passes = effect->begin(0);
    for (uint32_t pass = 0; pass < passes; ++pass) {
        for (int layer = 0; layer < 3; ++layer) {
            const HorizonLayer& l = kHorizonLayers[layer];
            const float turn = l.turnDivisor > 0.0 ? static_cast<float>(now / l.turnDivisor) : 0.0f;
            Matrix scale, rotation;
            matrixScaling(&scale, l.scale.x, l.scale.y, l.scale.z);
            matrixRotationY(&rotation, turn);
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

void EffectBigCity::drawRays() {
    effect->setTechnique("RenderFullColor");
    effect->setVector("g_LightDiffuse1", kOtherLight);
    effect->setVector("g_color", kRayColour);
    effect->setMatrix("g_mProj", projection.data());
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

void EffectBigCity::drawCubes(uint32_t now) {
    effect->setTechnique("RenderFullColor");
    effect->setVector("g_LightDiffuse1", kOtherLight);
    for (Vec3& c : cubes) {
        effect->setVector("g_color", kCubeColour);
        effect->setMatrix("g_mProj", projection.data());
        const uint32_t passes = effect->begin(0);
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

    const RadialSweep hit = beats.update(*sync);
    const CitySweep sweep{hit.width, hit.position};

    effect->setTechnique("RenderScene");
    effect->setFloat("g_lightAttenuation", cityLightAttenuation(order, row));
    effect->setVector("g_LightDiffuse1", kCityLight);
    updateCamera(now, order, row);
    setWorldView();
    effect->setMatrix("g_mProj", projection.data());
    effect->setFloat("g_radialSweep", sweep.radialSweep);
    effect->setFloat("g_radialSweepPosition", sweep.radialSweepPosition);
    effect->setFloat("g_cityMultiplier", cityMultiplier(order, row));
    drawCity();

    drawHorizon(now);
    if (cityDrawsRays(order, row))
        drawRays();
    if (cityDrawsCubes(order))
        drawCubes(now);

    lastRenderClock = lv::os::timeGetTime();
}
