// "tunnel.x" and "shipment.x": the turning tunnel and the tumbling cargo container.
//
// tunnel.fx tells the surfaces apart by the integer part of v (the fractional parts are the
// surface's own coordinates): 0 wall panels, 1 ribs, 2 light strips, 3 container shell,
// 4 container frame and fittings.
#include <cmath>
#include <numbers>

#include "content.h"
#include "kit/mesh_builder.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The tunnel is a torus about the vertical axis: the camera sits inside its tube, so turning the
// torus about its own axis streams the tube's ribs and lights past it.
constexpr float kMajorRadius = 2.45f;  // units, axis to the tube's centre line
constexpr float kTubeRadius = 1.0f;
constexpr int kAround = 168;   // segments along the centre line
constexpr int kTube = 28;      // segments around the tube
constexpr int kRibEvery = 6;   // wall segments between ribs
constexpr float kRibDepth = 0.085f;
constexpr float kRibHalfWidth = 0.012f;  // radians of the major circle

XVec3 torusPoint(float theta, float phi, float radius) {
    const float ring = kMajorRadius + radius * std::cos(phi);
    return {ring * std::cos(theta), radius * std::sin(phi), ring * std::sin(theta)};
}
XVec3 centreLine(float theta) {
    return {kMajorRadius * std::cos(theta), 0.0f, kMajorRadius * std::sin(theta)};
}

std::string buildTunnel() {
    MeshBuilder mesh;
    XMaterial wall{"TunnelWall", {0.55f, 0.5f, 0.45f, 1.0f}, 24.0f, {0.6f, 0.6f, 0.6f}, {0, 0, 0}, ""};
    XMaterial rib{"TunnelRib", {0.35f, 0.33f, 0.32f, 1.0f}, 40.0f, {0.8f, 0.8f, 0.8f}, {0, 0, 0}, ""};
    XMaterial light{"TunnelLight", {1.0f, 0.8f, 0.5f, 1.0f}, 1.0f, {0, 0, 0}, {1.0f, 0.8f, 0.5f}, ""};
    const uint32_t wallMaterial = mesh.addMaterial(wall);
    const uint32_t ribMaterial = mesh.addMaterial(rib);
    const uint32_t lightMaterial = mesh.addMaterial(light);

    // Wall: a grid with smooth normals facing the centre line; u counts panels along the tube.
    std::vector<uint32_t> grid((kAround + 1) * (kTube + 1));
    for (int i = 0; i <= kAround; ++i) {
        const float theta = 2.0f * kPi * i / kAround;
        for (int j = 0; j <= kTube; ++j) {
            const float phi = 2.0f * kPi * j / kTube;
            const XVec3 p = torusPoint(theta, phi, kTubeRadius);
            const float u = static_cast<float>(i) / kRibEvery;
            const float v = std::min(static_cast<float>(j) / kTube, 0.999f);
            grid[i * (kTube + 1) + j] = mesh.addVertex(p, centreLine(theta) - p, u, v);
        }
    }
    for (int i = 0; i < kAround; ++i) {
        for (int j = 0; j < kTube; ++j) {
            const uint32_t a = grid[i * (kTube + 1) + j], b = grid[(i + 1) * (kTube + 1) + j];
            const uint32_t c = grid[(i + 1) * (kTube + 1) + j + 1], d = grid[i * (kTube + 1) + j + 1];
            const float theta = 2.0f * kPi * (i + 0.5f) / kAround;
            const float phi = 2.0f * kPi * (j + 0.5f) / kTube;
            const XVec3 inward = centreLine(theta) - torusPoint(theta, phi, kTubeRadius);
            mesh.addQuad(a, b, c, d, wallMaterial, inward);
        }
    }

    // Ribs: rings standing out of the wall towards the centre line, flat-shaded.
    for (int k = 0; k < kAround; k += kRibEvery) {
        const float theta = 2.0f * kPi * k / kAround;
        const float t0 = theta - kRibHalfWidth, t1 = theta + kRibHalfWidth;
        for (int j = 0; j < kTube; ++j) {
            const float p0 = 2.0f * kPi * j / kTube, p1 = 2.0f * kPi * (j + 1) / kTube;
            const float pm = 0.5f * (p0 + p1);
            const float inner = kTubeRadius - kRibDepth;
            const XVec3 inward = centreLine(theta) - torusPoint(theta, pm, kTubeRadius);
            const float v0 = 1.0f + static_cast<float>(j) / kTube;
            const float v1 = 1.0f + static_cast<float>(j + 1) / kTube - 0.001f;
            mesh.addFlatQuad(torusPoint(t0, p0, inner), torusPoint(t1, p0, inner),
                             torusPoint(t1, p1, inner), torusPoint(t0, p1, inner), inward,
                             ribMaterial, 0.0f, v0, 0.999f, v1);
            // Side faces, facing along the centre line either way.
            const XVec3 forward{-std::sin(theta), 0.0f, std::cos(theta)};
            mesh.addFlatQuad(torusPoint(t1, p0, inner), torusPoint(t1, p0, kTubeRadius),
                             torusPoint(t1, p1, kTubeRadius), torusPoint(t1, p1, inner), forward,
                             ribMaterial, 0.5f, v0, 0.999f, v1);
            mesh.addFlatQuad(torusPoint(t0, p0, inner), torusPoint(t0, p0, kTubeRadius),
                             torusPoint(t0, p1, kTubeRadius), torusPoint(t0, p1, inner),
                             forward * -1.0f, ribMaterial, 0.5f, v0, 0.999f, v1);
        }
    }

    // Light strips: two thin bands low on either side and one along the ceiling.
    const float stripAngles[3] = {kPi * 0.5f, kPi * 1.18f, kPi * 1.82f};
    for (float centre : stripAngles) {
        const float half = 0.045f;
        const float radius = kTubeRadius - 0.012f;
        for (int i = 0; i < kAround; ++i) {
            const float t0 = 2.0f * kPi * i / kAround, t1 = 2.0f * kPi * (i + 1) / kAround;
            const XVec3 inward = centreLine(t0) - torusPoint(t0, centre, kTubeRadius);
            mesh.addFlatQuad(torusPoint(t0, centre - half, radius), torusPoint(t1, centre - half, radius),
                             torusPoint(t1, centre + half, radius), torusPoint(t0, centre + half, radius),
                             inward, lightMaterial, static_cast<float>(i) / kRibEvery, 2.0f,
                             static_cast<float>(i + 1) / kRibEvery, 2.999f);
        }
    }
    return mesh.writeX("Tunnel");
}

// A 20-foot shipping container, about 0.62 units long, with a corrugated shell, corner posts,
// rails, corner castings and door bars.
std::string buildShipment() {
    MeshBuilder mesh;
    XMaterial shell{"ContainerShell", {0.1f, 0.35f, 0.5f, 1.0f}, 12.0f, {0.3f, 0.3f, 0.3f}, {0, 0, 0}, ""};
    XMaterial frame{"ContainerFrame", {0.2f, 0.2f, 0.22f, 1.0f}, 30.0f, {0.6f, 0.6f, 0.6f}, {0, 0, 0}, ""};
    const uint32_t shellMaterial = mesh.addMaterial(shell);
    const uint32_t frameMaterial = mesh.addMaterial(frame);

    const float hx = 0.31f, hy = 0.13f, hz = 0.125f;  // half sizes
    const float post = 0.016f;                         // corner post half width
    const float depth = 0.009f;                        // corrugation depth
    const int ridges = 18;

    // Long sides (+z and -z): trapezoidal corrugation running vertically.
    for (int side = -1; side <= 1; side += 2) {
        const float z = side * (hz - depth);
        const XVec3 out{0.0f, 0.0f, static_cast<float>(side)};
        const float x0 = -hx + post * 2.0f, x1 = hx - post * 2.0f;
        const int steps = ridges * 4;
        for (int s = 0; s < steps; ++s) {
            const float a = x0 + (x1 - x0) * s / steps, b = x0 + (x1 - x0) * (s + 1) / steps;
            // Profile: flat in, slope out, flat out, slope in.
            const float profile[5] = {0.0f, 0.0f, depth, depth, 0.0f};
            const float za = z + side * profile[s % 4], zb = z + side * profile[s % 4 + 1];
            const XVec3 pa{a, -hy + post, za}, pb{b, -hy + post, zb};
            const XVec3 pc{b, hy - post, zb}, pd{a, hy - post, za};
            XVec3 n = normalize(cross(pb - pa, pd - pa));
            if (dot(n, out) < 0.0f) n = n * -1.0f;
            const float u = static_cast<float>(s) / steps;
            mesh.addFlatQuad(pa, pb, pc, pd, n, shellMaterial, u, 3.0f, u + 1.0f / steps, 3.999f);
        }
    }
    // Roof and floor.
    mesh.addFlatQuad({-hx, hy - post, -hz}, {hx, hy - post, -hz}, {hx, hy - post, hz},
                     {-hx, hy - post, hz}, {0, 1, 0}, shellMaterial, 0.0f, 3.0f, 0.999f, 3.999f);
    mesh.addFlatQuad({-hx, -hy + post, -hz}, {hx, -hy + post, -hz}, {hx, -hy + post, hz},
                     {-hx, -hy + post, hz}, {0, -1, 0}, shellMaterial, 0.0f, 3.0f, 0.999f, 3.999f);
    // Ends: a front wall and double doors with four locking bars.
    for (int end = -1; end <= 1; end += 2) {
        const float x = end * (hx - post);
        const XVec3 out{static_cast<float>(end), 0.0f, 0.0f};
        mesh.addFlatQuad({x, -hy, -hz}, {x, -hy, hz}, {x, hy, hz}, {x, hy, -hz}, out,
                         shellMaterial, 0.0f, 3.0f, 0.999f, 3.999f);
        if (end > 0) {
            for (int bar = 0; bar < 4; ++bar) {
                const float z = -hz * 0.75f + bar * hz * 0.5f;
                mesh.addBox({x, -hy + post, z - 0.004f}, {x + 0.008f, hy - post, z + 0.004f},
                            frameMaterial, 0.0f, 4.0f);
            }
        }
    }
    // Corner posts, top and bottom rails, and corner castings.
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sz = -1; sz <= 1; sz += 2)
            mesh.addBox({sx * hx - post, -hy, sz * hz - post}, {sx * hx + post, hy, sz * hz + post},
                        frameMaterial, 0.0f, 4.0f);
    for (int sy = -1; sy <= 1; sy += 2) {
        for (int sz = -1; sz <= 1; sz += 2)
            mesh.addBox({-hx, sy * hy - post, sz * hz - post}, {hx, sy * hy + post, sz * hz + post},
                        frameMaterial, 0.0f, 4.0f);
        for (int sx = -1; sx <= 1; sx += 2)
            mesh.addBox({sx * hx - post, sy * hy - post, -hz}, {sx * hx + post, sy * hy + post, hz},
                        frameMaterial, 0.0f, 4.0f);
    }
    return mesh.writeX("Shipment");
}

void generate(const ContentContext&, std::vector<ContentFile>& out) {
    out.push_back({"tunnel.x", toBytes(buildTunnel()), false});
    out.push_back({"shipment.x", toBytes(buildShipment()), false});
}

const ContentGenerator generator("tunnel", 50, generate);

}  // namespace
