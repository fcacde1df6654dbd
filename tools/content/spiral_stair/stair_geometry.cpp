#include "spiral_stair/stair_geometry.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "kit/shapes.h"
#include "kit/surface_kind.h"

namespace spiral_stair {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kStepAngle = 2.0f * kPi / kStepsPerTurn;  // radians per step
constexpr int kArcSegments = 2;                           // facets along a step's curved edges
constexpr float kSlab = 0.1f;                             // stone below the next tread's level
constexpr float kRailRadius = kOuterRadius - 0.09f;
constexpr float kRailHeight = 0.72f;
constexpr float kBalusterRadius = 0.016f;
constexpr float kHandrailRadius = 0.032f;

XVec3 at(float radius, float angle, float z) {
    return {radius * std::cos(angle), radius * std::sin(angle), z};
}
XVec3 radial(float angle) {
    return {std::cos(angle), std::sin(angle), 0.0f};
}
XVec3 tangent(float angle) {
    return {-std::sin(angle), std::cos(angle), 0.0f};
}

// Step i (0 the highest) of flight f spans the angles [start, start + kStepAngle]; lower steps
// lie at smaller angles, so its riser, at `start`, faces the next step down.
float stepStart(int f, int i) {
    return -static_cast<float>(i) * kStepAngle + 2.0f * kPi * f / kFlights;
}
float treadZ(int i) {
    return kTopTreadZ + static_cast<float>(i) * kRise;
}

void addStep(MeshBuilder& mesh, uint32_t stone, int f, int i) {
    const float a0 = stepStart(f, i);
    const float top = treadZ(i);
    const float bottom = top + kRise + kSlab;

    for (int j = 0; j < kArcSegments; ++j) {
        // The nosing is at a0; t runs from it towards the step's back.
        const float t0 = static_cast<float>(j) / kArcSegments;
        const float t1 = static_cast<float>(j + 1) / kArcSegments;
        const float p0 = a0 + kStepAngle * t0, p1 = a0 + kStepAngle * t1;
        const float mid = 0.5f * (p0 + p1);
        mesh.addFlatQuad(at(kWellRadius, p0, top), at(kOuterRadius, p0, top),
                         at(kOuterRadius, p1, top), at(kWellRadius, p1, top), {0, 0, -1}, stone,
                         0.0f, kit::surfaceV(kTread, t0), 1.0f, kit::surfaceV(kTread, t1));
        mesh.addFlatQuad(at(kWellRadius, p0, bottom), at(kOuterRadius, p0, bottom),
                         at(kOuterRadius, p1, bottom), at(kWellRadius, p1, bottom), {0, 0, 1},
                         stone, 0.0f, kit::surfaceV(kStone, t0), 1.0f, kit::surfaceV(kStone, t1));
        // The well side and the outer side, one facet per segment; u along the edge, v down.
        mesh.addFlatQuad(at(kWellRadius, p0, top), at(kWellRadius, p1, top),
                         at(kWellRadius, p1, bottom), at(kWellRadius, p0, bottom),
                         radial(mid) * -1.0f, stone, t0, kit::surfaceV(kStone, 0.0f), t1,
                         kit::surfaceV(kStone, 1.0f));
        mesh.addFlatQuad(at(kOuterRadius, p0, top), at(kOuterRadius, p1, top),
                         at(kOuterRadius, p1, bottom), at(kOuterRadius, p0, bottom), radial(mid),
                         stone, t0, kit::surfaceV(kStone, 0.0f), t1, kit::surfaceV(kStone, 1.0f));
    }
    // Riser: its visible part is the top kRise / (kRise + kSlab) of v.
    const float a1 = a0 + kStepAngle;
    mesh.addFlatQuad(at(kWellRadius, a0, top), at(kOuterRadius, a0, top),
                     at(kOuterRadius, a0, bottom), at(kWellRadius, a0, bottom), tangent(a0) * -1.0f,
                     stone, 0.0f, kit::surfaceV(kRiser, 0.0f), 1.0f, kit::surfaceV(kRiser, 1.0f));
    mesh.addFlatQuad(at(kWellRadius, a1, top), at(kOuterRadius, a1, top),
                     at(kOuterRadius, a1, bottom), at(kWellRadius, a1, bottom), tangent(a1), stone,
                     0.0f, kit::surfaceV(kStone, 0.0f), 1.0f, kit::surfaceV(kStone, 1.0f));
}

void addRailing(MeshBuilder& mesh, uint32_t iron, int f) {
    // One baluster at the middle of every tread, standing slightly sunk into the stone.
    for (int i = 0; i < kStepCount; ++i) {
        const float angle = stepStart(f, i) + 0.5f * kStepAngle;
        const float z = treadZ(i);
        kit::addSweptTube(
            mesh,
            {at(kRailRadius, angle, z + 0.02f), at(kRailRadius, angle, z - kRailHeight + 0.01f)},
            false, kBalusterRadius, 6, iron, kIron);
    }
    // The handrail climbs with the treads over the balusters' tops.
    constexpr int kSamplesPerStep = 2;
    std::vector<XVec3> curve;
    const float first = stepStart(f, 0) + 0.5f * kStepAngle;
    for (int s = 0; s <= (kStepCount - 1) * kSamplesPerStep; ++s) {
        const float steps = static_cast<float>(s) / kSamplesPerStep;
        curve.push_back(
            at(kRailRadius, first - steps * kStepAngle, treadZ(0) + steps * kRise - kRailHeight));
    }
    kit::addSweptTube(mesh, curve, false, kHandrailRadius, 6, iron, kIron);
}

}  // namespace

void buildStair(MeshBuilder& mesh) {
    const uint32_t stone = mesh.addMaterial(
        XMaterial{"StairStone", {0.78f, 0.74f, 0.66f, 1.0f}, 12.0f, {0.2f, 0.2f, 0.2f}, {}, ""});
    const uint32_t iron = mesh.addMaterial(
        XMaterial{"StairIron", {0.16f, 0.15f, 0.15f, 1.0f}, 40.0f, {0.7f, 0.7f, 0.7f}, {}, ""});
    for (int f = 0; f < kFlights; ++f) {
        for (int i = 0; i < kStepCount; ++i) addStep(mesh, stone, f, i);
        addRailing(mesh, iron, f);
    }
}

}  // namespace spiral_stair
