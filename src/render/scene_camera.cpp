/*
 * Copies a frame's camera and writes it into an effect's parameters by name: the view multiplied
 * with the caller's world matrix, the projection as stored.
 */
#include "render/scene_camera.h"

#include "platform/fx/effect.h"

void SceneCamera::update(const lv::math::Vec3& eye, const lv::math::Vec3& target,
                         const lv::math::Matrix& view, const lv::math::Matrix& projection) {
    record_.eye = eye;
    record_.target = target;
    view_ = view;
    projection_ = projection;
}

void SceneCamera::setWorldView(lv::fx::Effect& effect, const lv::math::Matrix& world) const {
    lv::math::Matrix worldView;
    // Row vectors (v * M) meet the left factor first, so world must stand before view.
    lv::math::matrixMultiply(&worldView, world, view_);
    effect.setMatrix("g_mWorldView", worldView.data());
}

void SceneCamera::setProjection(lv::fx::Effect& effect) const {
    effect.setMatrix("g_mProj", projection_.data());
}
