/*
 * Samples a closed torus-knot curve and sweeps it into a tube mesh, and builds a bevelled cube,
 * each in a fresh MeshBuilder with its own single material.
 */
#include "cube_drill/torus_knot.h"

#include <cmath>
#include <numbers>

#include "kit/shapes.h"

namespace cubedrill {

XVec3 torusKnotPoint(const TorusKnotShape& shape, float t) {
    // Distance from the Z axis: with the default shape, t = 0 gives 1.69 and t = pi/3, where q * t
    // is pi, gives 1.01.
    const float ring = shape.majorRadius + shape.minorRadius * std::cos(shape.q * t);
    return {ring * std::cos(shape.p * t), ring * std::sin(shape.p * t),
            shape.minorRadius * std::sin(shape.q * t)};
}

std::vector<XVec3> torusKnotCurve(const TorusKnotShape& shape) {
    std::vector<XVec3> curve;
    curve.reserve(static_cast<size_t>(shape.rings));
    for (int i = 0; i < shape.rings; ++i) {
        // Dividing by rings, not rings - 1, stops the last sample one step short of 2 pi, so the
        // loop gets no doubled point.
        const float t = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / shape.rings;
        curve.push_back(torusKnotPoint(shape, t));
    }
    return curve;
}

MeshBuilder buildTorusKnot(const TorusKnotShape& shape) {
    MeshBuilder mesh;
    XMaterial gold{"KnotGold", {1.0f, 0.78f, 0.02f, 1.0f}, 48.0f, {1.0f, 0.9f, 0.6f}, {0, 0, 0},
                   ""};
    const uint32_t material = mesh.addMaterial(gold);
    // One surface kind (0); u runs around the tube, v's local part along the whole knot.
    kit::addSweptTube(mesh, torusKnotCurve(shape), true, shape.tubeRadius, shape.sides, material,
                      0);
    return mesh;
}

MeshBuilder buildChamferedCube() {
    MeshBuilder mesh;
    XMaterial steel{"CubeSteel", {0.6f, 0.62f, 0.66f, 1.0f}, 32.0f, {0.8f, 0.8f, 0.8f}, {0, 0, 0},
                    ""};
    // Arguments are evaluated first, so the material exists before the box is built.
    kit::addChamferedBox(mesh, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.08f,
                         mesh.addMaterial(steel), 0);
    return mesh;
}

}  // namespace cubedrill
