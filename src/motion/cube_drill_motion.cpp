/*
 * Builds the cube drill's frame: the order selects an orbit preset and its direction, the show
 * time gives the angle, and the eye, view and projection follow from them.
 */
#include "motion/cube_drill_motion.h"

#include <cmath>

#include "motion/projection.h"

using lv::math::Matrix;
using lv::math::Vec3;

namespace {

constexpr int32_t kFirstOrder = 17;
constexpr double kKnotMsPerRadian = 8000.0;

}  // namespace

int cubeDrillPreset(int32_t order) {
    // Order 26 gives 9 % 8 = 1, while order 15 gives -2 and falls back to 0, so the result is a
    // valid index into kCubeDrillOrbits.
    const int32_t p = (order - kFirstOrder) % 8;
    return p < 0 ? 0 : p;
}

bool cubeDrillReversed(int32_t order) {
    return (order - kFirstOrder) % 2 == 0;
}

CubeDrillFrame cubeDrillCamera(uint32_t now, int32_t order) {
    using namespace lv::math;
    CubeDrillFrame f;
    const float nowMs = static_cast<float>(now);
    matrixRotationZ(&f.world, static_cast<float>(nowMs / kKnotMsPerRadian));

    const CubeDrillOrbit& orbit = kCubeDrillOrbits[cubeDrillPreset(order)];
    float theta = nowMs / orbit.msPerRadian;
    if (cubeDrillReversed(order))
        theta = -theta;
    f.eye = {std::cos(theta) * orbit.radius, orbit.height, std::sin(theta) * orbit.radius};
    f.target = {0.0f, 0.0f, 0.0f};
    matrixLookAtLH(&f.view, f.eye, f.target, Vec3{0.0f, 1.0f, 0.0f});
    f.projection = sceneProjection(kCubeDrillFovY, kCubeDrillNear);
    return f;
}
