/*
 * Derives a stair frame from the show time alone: the camera circles the Z axis once in about 50.3
 * seconds (2 pi * 8000 ms).
 */
#include "motion/spiral_stair_motion.h"

#include <cmath>

#include "motion/projection.h"

using lv::math::Matrix;
using lv::math::Vec3;

namespace {

constexpr float kEyeRadius = 0.6f;
// Must differ from kTargetZ: at a quarter turn eye and target differ only in Y and Z, and without
// the Z part the view would run parallel to the up vector.
constexpr float kEyeZ = -0.8f;
constexpr float kTargetRadius = 2.5f;
constexpr float kTargetZ = 0.0f;
constexpr double kMsPerRadian = 8000.0;
constexpr float kFovY = 0.78539819f;  // pi / 4
constexpr float kNearPlane = 0.5f;

}  // namespace

SpiralStairFrame spiralStairCamera(uint32_t now) {
    using namespace lv::math;
    SpiralStairFrame f;
    matrixTranslation(&f.world, 0.0f, 0.0f, 0.0f);

    // Eye and target share one angle, so the camera always looks straight out from the axis.
    const float theta = static_cast<float>(now / kMsPerRadian);
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    f.eye = {kEyeRadius * c, kEyeRadius * s, kEyeZ};
    f.target = {kTargetRadius * c, kTargetRadius * s, kTargetZ};
    matrixLookAtLH(&f.view, f.eye, f.target, Vec3{0.0f, 1.0f, 0.0f});
    f.projection = sceneProjection(kFovY, kNearPlane);
    return f;
}
