// The camera a scene draws with: where it stands and looks, and the view and projection its
// motion function worked out for the frame. One per scene, rewritten at the start of every
// render before anything reads it; the draws hand its matrices to the scene's effect.
#pragma once

#include "motion/camera_record.h"
#include "platform/math/math3d.h"

namespace lv::fx {
class Effect;
}

class SceneCamera {
public:
    // The frame's camera as the scene's motion function gives it (view from look-at, the
    // scene's 16:9 projection).
    void update(const lv::math::Vec3& eye, const lv::math::Vec3& target,
                const lv::math::Matrix& view, const lv::math::Matrix& projection);
    // The same from a motion frame that carries all four.
    template <class Frame>
    void update(const Frame& frame) {
        update(frame.eye, frame.target, frame.view, frame.projection);
    }

    // g_mWorldView = world × view.
    void setWorldView(lv::fx::Effect& effect, const lv::math::Matrix& world) const;
    // g_mProj.
    void setProjection(lv::fx::Effect& effect) const;
    // Both, world-view first.
    void apply(lv::fx::Effect& effect, const lv::math::Matrix& world) const {
        setWorldView(effect, world);
        setProjection(effect);
    }

    const CameraRecord& record() const { return record_; }
    const lv::math::Matrix& view() const { return view_; }
    const lv::math::Matrix& projection() const { return projection_; }

private:
    CameraRecord record_;
    lv::math::Matrix view_;
    lv::math::Matrix projection_;
};
