#include "tunnel/tunnel_shapes.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "kit/shapes.h"

namespace tunnel {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The tunnel is a torus about the vertical axis: the camera sits inside its tube, so turning the
// torus about its own axis streams the tube's ribs and lights past it.
constexpr float kMajorRadius = 2.45f;  // units, axis to the tube's centre line
constexpr float kTubeRadius = 1.0f;    // units
// The wall's facets never show as edges (smooth normals, seen from inside), so it stays coarse;
// the ribs' hoops stand out against the far tube and get the segments.
constexpr int kAround = 112;      // segments along the centre line
constexpr int kTube = 28;         // segments around the tube
constexpr int kRibEvery = 4;      // wall segments between ribs (28 ribs)
constexpr int kRibSegments = 48;  // around each hoop
// A rib is a round hoop half sunk in the wall, standing kRibDepth out of it.
constexpr float kRibDepth = 0.085f;   // units
constexpr float kRibRadius = 0.042f;  // units, of the hoop's section
constexpr int kRibSides = 8;
// Light strips: glowing rods along the tube, two low on either side and one along the ceiling.
constexpr float kStripAngles[3] = {kPi * 0.5f, kPi * 1.18f, kPi * 1.82f};  // around the tube
constexpr float kStripRadius = 0.05f;  // units, of the rod's section
constexpr float kStripSunk = 0.02f;    // units of the rod's centre behind the wall's surface
constexpr int kStripSides = 6;

// A point `radius` from the centre line at angle `theta` along it and `phi` around it (phi = 0
// outward from the torus axis, pi / 2 up).
XVec3 torusPoint(float theta, float phi, float radius) {
    const float ring = kMajorRadius + radius * std::cos(phi);
    return {ring * std::cos(theta), radius * std::sin(phi), ring * std::sin(theta)};
}

XVec3 centreLinePoint(float theta) {
    return torusPoint(theta, 0.0f, 0.0f);
}

// Copies `shape` into `mesh` turned inside out: its normals reversed and every face wound to
// face the other way. The kit's tubes face away from their curve; the camera rides inside
// this one.
void addInsideOut(MeshBuilder& mesh, const MeshBuilder& shape, uint32_t material) {
    const auto base = static_cast<uint32_t>(mesh.vertexCount());
    for (size_t i = 0; i < shape.vertexCount(); ++i) {
        mesh.addVertex(shape.positions()[i], shape.normals()[i] * -1.0f, shape.uvs()[2 * i],
                       shape.uvs()[2 * i + 1]);
    }
    const std::vector<XVec3>& normals = shape.normals();
    for (const MeshBuilder::Face& f : shape.faces()) {
        const XVec3 inward = (normals[f.a] + normals[f.b] + normals[f.c]) * -1.0f;
        mesh.addTriangle(base + f.a, base + f.b, base + f.c, material, inward);
    }
}

}  // namespace

MeshBuilder buildTunnel() {
    MeshBuilder mesh;
    // The scene draws the subsets in material order: the ribs and strips first, so the depth
    // test spares the wall's shading behind them (most of the picture's overdraw).
    const uint32_t ribMaterial = mesh.addMaterial(
        {"TunnelRib", {0.35f, 0.33f, 0.32f, 1.0f}, 40.0f, {0.8f, 0.8f, 0.8f}, {0, 0, 0}, ""});
    const uint32_t lightMaterial = mesh.addMaterial(
        {"TunnelLight", {1.0f, 0.8f, 0.5f, 1.0f}, 1.0f, {0, 0, 0}, {1.0f, 0.8f, 0.5f}, ""});
    const uint32_t wallMaterial = mesh.addMaterial(
        {"TunnelWall", {0.55f, 0.5f, 0.45f, 1.0f}, 24.0f, {0.6f, 0.6f, 0.6f}, {0, 0, 0}, ""});

    // Wall: the tube swept once around the centre line, seen from inside. u runs around the
    // tube, v's local part once along the whole ring (tunnel.fx cuts it into panels).
    std::vector<XVec3> centreLine;
    for (int i = 0; i < kAround; ++i)
        centreLine.push_back(centreLinePoint(2.0f * kPi * i / kAround));
    MeshBuilder wall;
    kit::addSweptTube(wall, centreLine, true, kTubeRadius, kTube, 0, Wall);
    addInsideOut(mesh, wall, wallMaterial);

    // Ribs: hoops around the tube's section at every kRibEvery-th segment.
    for (int k = 0; k < kAround; k += kRibEvery) {
        const float theta = 2.0f * kPi * k / kAround;
        std::vector<XVec3> hoop;
        for (int j = 0; j < kRibSegments; ++j) {
            hoop.push_back(torusPoint(theta, 2.0f * kPi * j / kRibSegments,
                                      kTubeRadius - kRibDepth + kRibRadius));
        }
        kit::addSweptTube(mesh, hoop, true, kRibRadius, kRibSides, ribMaterial, Rib);
    }

    // Light strips: rods along the centre line's direction, just proud of the wall.
    for (float phi : kStripAngles) {
        std::vector<XVec3> rod;
        for (int i = 0; i < kAround; ++i) {
            rod.push_back(torusPoint(2.0f * kPi * i / kAround, phi, kTubeRadius + kStripSunk));
        }
        kit::addSweptTube(mesh, rod, true, kStripRadius, kStripSides, lightMaterial, LightStrip);
    }
    return mesh;
}

// A 20-foot shipping container, about 0.62 units long: a painted steel body with corrugated
// long sides, corner posts, top and bottom rails, and four locking bars on its doors. The
// corrugation is shading only (tunnel.fx, kind CorrugatedSide): its ridges are a few pixels
// wide at the camera's distance and finer than a pixel when the container turns edge on, where
// modelled ridges would crawl.
MeshBuilder buildShipment() {
    MeshBuilder mesh;
    const uint32_t shellMaterial = mesh.addMaterial(
        {"ContainerShell", {0.1f, 0.35f, 0.5f, 1.0f}, 12.0f, {0.3f, 0.3f, 0.3f}, {0, 0, 0}, ""});
    const uint32_t frameMaterial = mesh.addMaterial(
        {"ContainerFrame", {0.2f, 0.2f, 0.22f, 1.0f}, 30.0f, {0.6f, 0.6f, 0.6f}, {0, 0, 0}, ""});

    const float hx = 0.31f, hy = 0.13f, hz = 0.125f;  // half sizes (units)
    const float post = 0.016f;                        // corner post half width
    const float inset = 0.006f;                       // of the body inside the frame's faces

    // Body: six panels inside the frame, each with v's local part running up its face (or
    // across the roof), so tunnel.fx can weather the top; on the long sides u runs along the
    // length, across the ridges.
    const XVec3 lo{-hx + post, -hy + post, -hz + inset}, hi{hx - post, hy - post, hz - inset};
    const XVec3 size = hi - lo;
    const XVec3 dx{size.x, 0, 0}, dy{0, size.y, 0}, dz{0, 0, size.z};
    kit::addGrid(mesh, lo, dx, dy, 1, 1, shellMaterial, CorrugatedSide, {0, 0, -1});
    kit::addGrid(mesh, lo + dz, dx, dy, 1, 1, shellMaterial, CorrugatedSide, {0, 0, 1});
    kit::addGrid(mesh, lo, dz, dy, 1, 1, shellMaterial, Shell, {-1, 0, 0});
    kit::addGrid(mesh, lo + dx, dz, dy, 1, 1, shellMaterial, Shell, {1, 0, 0});
    kit::addGrid(mesh, lo, dx, dz, 1, 1, shellMaterial, Shell, {0, -1, 0});
    kit::addGrid(mesh, lo + dy, dx, dz, 1, 1, shellMaterial, Shell, {0, 1, 0});

    // Locking bars on the doors at +x.
    for (int bar = 0; bar < 4; ++bar) {
        const float z = -hz * 0.75f + bar * hz * 0.5f;
        kit::addChamferedBox(mesh, {hx - post, -hy + post * 1.5f, z - 0.004f},
                             {hx - post + 0.008f, hy - post * 1.5f, z + 0.004f}, 0.002f,
                             frameMaterial, Frame);
    }
    // Corner posts, then the rails between them along the length and across the ends.
    const float bevel = 0.004f;
    for (int sx = -1; sx <= 1; sx += 2) {
        for (int sz = -1; sz <= 1; sz += 2) {
            kit::addChamferedBox(mesh, {sx * hx - post, -hy, sz * hz - post},
                                 {sx * hx + post, hy, sz * hz + post}, bevel, frameMaterial, Frame);
        }
    }
    for (int sy = -1; sy <= 1; sy += 2) {
        for (int sz = -1; sz <= 1; sz += 2) {
            kit::addChamferedBox(mesh, {-hx + post * 0.5f, sy * hy - post, sz * hz - post},
                                 {hx - post * 0.5f, sy * hy + post, sz * hz + post}, bevel,
                                 frameMaterial, Frame);
        }
        for (int sx = -1; sx <= 1; sx += 2) {
            kit::addChamferedBox(mesh, {sx * hx - post, sy * hy - post, -hz + post * 0.5f},
                                 {sx * hx + post, sy * hy + post, hz - post * 0.5f}, bevel,
                                 frameMaterial, Frame);
        }
    }
    return mesh;
}

}  // namespace tunnel
