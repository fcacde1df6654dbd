// "City": the show's opening and closing. A night city in front of a sky picture, ringed by
// three horizon layers, seen from a camera that glides in along a keyframed path and then
// circles the city in ways that change with the order. Kicks (code 0) send a ring of light
// across the city and claps (code 6) widen it; late in the song light rays stand over the city
// and 400 cubes rain through it, falling with the wall clock.
//
// Every value a frame hands to the effect is a pure function of the show time, the order and
// the row (motion/city_motion.h), tested with tables; only the cubes carry state from frame to
// frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "audio/beat_decay.h"
#include "motion/city_motion.h"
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

class EffectBigCity : public Effect {
public:
    EffectBigCity(uint32_t startMs, uint32_t endMs);
    ~EffectBigCity() override;
    void render() override;
    void saveFrameState() override { saved = {cubes, lastRenderClock, beats}; }
    void restoreFrameState() override {
        cubes = saved.cubes;
        lastRenderClock = saved.lastRenderClock;
        beats = saved.beats;
    }

    // Where each cube is (scene units) and the wall clock at the end of the latest render (ms).
    CityCubes cubes;
    uint32_t lastRenderClock = 0;
    // The latest frames of this scene on which code 0 (the ring's position) and code 6 (its
    // width) occurred; both windows of the scene share them.
    SweepHits beats;

private:
    struct FrameState {
        CityCubes cubes;
        uint32_t lastRenderClock;
        SweepHits beats;
    } saved{};

    void updateCamera(uint32_t now, int32_t order, int32_t row);
    void setWorldView();
    void drawCity();
    void drawHorizon(uint32_t now);
    void drawRays();
    void drawCubes(uint32_t now);

    std::unique_ptr<MeshAsset> city;
    std::unique_ptr<MeshAsset> horizon;
    std::unique_ptr<MeshAsset> lightRay;
    std::unique_ptr<MeshAsset> cube;
    SceneCamera camera;
    std::unique_ptr<CameraPath> eyePath;
    std::unique_ptr<CameraPath> targetPath;
    lv::fx::Effect* effect = nullptr;
    lv::math::Matrix world;
    lv::gpu::Texture* background = nullptr;
    std::array<lv::gpu::Texture*, 3> horizonTextures{};
};
