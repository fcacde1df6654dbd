// "lightray.x" and "cube.x": the light rays that stand over the city late in the song and one
// of the cubes that rain through it.
//
// The scene scales the rays by (1.2, 3, 1.2) about the origin, so the mesh is built a third as
// tall: searchlight cones from the television tower's pod (at (0.47, 1.46, 0.47) in the city)
// and from the centre of the city. Both meshes are drawn additively by city.fx's
// RenderFullColor: the rays are kind 0 (local v 0 at a ray's far end, 1 at its foot), the cube
// kind 1 (local u and v 0..1 across each face).
#include <cmath>
#include <numbers>

#include "content.h"
#include "kit/mesh_builder.h"
#include "kit/surface_kind.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr XVec3 kRayScale{1.2f, 3.0f, 1.2f};  // what the scene scales the rays by

// A point of the city in the ray mesh's own coordinates.
XVec3 unscaled(XVec3 p) {
    return {p.x / kRayScale.x, p.y / kRayScale.y, p.z / kRayScale.z};
}

// An open cone from `foot` (radius r0) to `tip` (radius r1), its normals facing out.
void addCone(MeshBuilder& mesh, XVec3 foot, XVec3 tip, float r0, float r1, int sides) {
    const XVec3 axis = normalize(tip - foot);
    const XVec3 helper = std::abs(axis.y) < 0.9f ? XVec3{0, 1, 0} : XVec3{1, 0, 0};
    const XVec3 side = normalize(cross(axis, helper));
    const XVec3 other = cross(axis, side);
    std::vector<uint32_t> ring;
    for (int s = 0; s <= sides; ++s) {
        const float a = 2.0f * kPi * static_cast<float>(s) / sides;
        const XVec3 out = side * std::cos(a) + other * std::sin(a);
        const float u = static_cast<float>(s) / sides;
        ring.push_back(mesh.addVertex(foot + out * r0, out, u, kit::surfaceV(0, 1.0f)));
        ring.push_back(mesh.addVertex(tip + out * r1, out, u, kit::surfaceV(0, 0.0f)));
    }
    for (int s = 0; s < sides; ++s) {
        const float a = 2.0f * kPi * (static_cast<float>(s) + 0.5f) / sides;
        const XVec3 out = side * std::cos(a) + other * std::sin(a);
        mesh.addQuad(ring[2 * s], ring[2 * s + 1], ring[2 * s + 3], ring[2 * s + 2], 0, out);
    }
}

std::vector<uint8_t> buildLightRays() {
    MeshBuilder mesh;
    mesh.addMaterial(
        {"LightRay", {1.0f, 0.95f, 0.85f, 1.0f}, 1.0f, {0, 0, 0}, {1.0f, 0.95f, 0.85f}, ""});
    // From the tower's pod, six searchlights fanning out and up.
    const XVec3 pod{0.47f, 1.5f, 0.47f};
    for (int k = 0; k < 6; ++k) {
        const float a = 2.0f * kPi * static_cast<float>(k) / 6.0f + 0.3f;
        const float lean = 0.55f + 0.25f * static_cast<float>(k % 2);
        const XVec3 far = pod + XVec3{std::cos(a) * lean * 4.5f, 5.0f, std::sin(a) * lean * 4.5f};
        addCone(mesh, unscaled(pod), unscaled(far), 0.012f, 0.16f, 16);
    }
    // One straight up from the tower, and a wide column over the central crossing.
    addCone(mesh, unscaled(pod), unscaled({0.47f, 7.0f, 0.47f}), 0.01f, 0.06f, 16);
    addCone(mesh, unscaled({0.0f, 0.0f, 0.0f}), unscaled({0.0f, 6.5f, 0.0f}), 0.05f, 0.22f, 24);
    return mesh.writeBinaryX("LightRay");
}

std::vector<uint8_t> buildCube() {
    MeshBuilder mesh;
    mesh.addMaterial(
        {"Cube", {0.85f, 0.92f, 1.0f, 1.0f}, 30.0f, {0.6f, 0.6f, 0.6f}, {0, 0, 0}, ""});
    const float h = 0.035f;  // half the edge, units
    mesh.addBox({-h, -h, -h}, {h, h, h}, 0, 0.0f, 1.0f);
    return mesh.writeBinaryX("Cube");
}

void generate(const ContentContext&, std::vector<ContentFile>& out) {
    out.push_back({"lightray.x", buildLightRays(), false});
    out.push_back({"cube.x", buildCube(), false});
}

const ContentGenerator generator("city-props", 61, generate);

}  // namespace
