// The second "City": a motorway interchange seen from a camera that circles it, with a skull logo
// swinging around above it. The camera's orbit follows the song's order index (a low orbit
// looking up under the decks, a wide high one over a darker sky in orders 42 to 45, a middle
// one from order 46 on); a radial sweep runs over both meshes on code 0 and widens on code 6.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/beat_decay.h"
#include "motion/interchange_motion.h"
#include "platform/math/math3d.h"
#include "render/scene_camera.h"
#include "resources/mesh_asset.h"
#include "stage/effect.h"

namespace lv::fx {
class Effect;
}

class EffectInterchange : public Effect {
public:
    EffectInterchange(uint32_t startMs, uint32_t endMs);
    ~EffectInterchange() override;
    void render() override;
    void saveFrameState() override { saved = {lastSweep, hits}; }
    void restoreFrameState() override {
        lastSweep = saved.lastSweep;
        hits = saved.hits;
    }

    // The sweep values the latest render() handed to the effect (tests read them).
    InterchangeSweep lastSweep{0.0f, 0.1f};
    // The latest frames of this scene on which codes 0 and 6 occurred (ms, -1000 = never): each
    // frame's trigger step notes its time for the codes on its row, and the sweep falls away
    // from there. They live as long as the scene.
    SweepHits hits;

private:
    struct FrameState {
        InterchangeSweep lastSweep;
        SweepHits hits;
    } saved{};

    void updateCamera(uint32_t now, int32_t order);

    std::unique_ptr<MeshAsset> interchange;
    std::unique_ptr<MeshAsset> skullLogo;
    SceneCamera camera;
    lv::fx::Effect* effect = nullptr;
    lv::math::Matrix world;
    lv::math::Matrix logoWorld;
};
