#include "kit/shapes.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "kit/surface_kind.h"

namespace kit {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

float length(XVec3 a) {
    return std::sqrt(dot(a, a));
}

// Any unit vector at right angles to the unit vector n.
XVec3 perpendicular(XVec3 n) {
    const XVec3 helper = std::fabs(n.y) < 0.9f ? XVec3{0, 1, 0} : XVec3{1, 0, 0};
    return normalize(cross(helper, n));
}

// Rotates v about the unit axis by angle (radians), Rodrigues' formula.
XVec3 rotateAbout(XVec3 v, XVec3 axis, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1.0f - c));
}

// A flat polygon (convex, corners in order around it) as a fan of new vertices.
void flatPolygon(MeshBuilder& mesh, const std::vector<XVec3>& corners, XVec3 normal,
                 uint32_t material, int kind) {
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < corners.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(corners.size());
        ids.push_back(mesh.addVertex(corners[i], normal, t, surfaceV(kind, t)));
    }
    for (size_t i = 1; i + 1 < ids.size(); ++i)
        mesh.addTriangle(ids[0], ids[i], ids[i + 1], material, normal);
}

}  // namespace

void addGrid(MeshBuilder& mesh, XVec3 origin, XVec3 edgeU, XVec3 edgeV, int cellsU, int cellsV,
             uint32_t material, int kind, XVec3 facing) {
    if (cellsU < 1 || cellsV < 1)
        throw std::invalid_argument("a grid needs at least one cell each way");
    XVec3 normal = normalize(cross(edgeU, edgeV));
    if (dot(normal, facing) < 0.0f)
        normal = normal * -1.0f;
    const uint32_t first = static_cast<uint32_t>(mesh.vertexCount());
    for (int j = 0; j <= cellsV; ++j) {
        for (int i = 0; i <= cellsU; ++i) {
            const float s = static_cast<float>(i) / cellsU, t = static_cast<float>(j) / cellsV;
            mesh.addVertex(origin + edgeU * s + edgeV * t, normal, s, surfaceV(kind, t));
        }
    }
    const uint32_t row = static_cast<uint32_t>(cellsU + 1);
    for (int j = 0; j < cellsV; ++j) {
        for (int i = 0; i < cellsU; ++i) {
            const uint32_t a = first + j * row + i;
            mesh.addQuad(a, a + 1, a + row + 1, a + row, material, normal);
        }
    }
}

void addLathe(MeshBuilder& mesh, const std::vector<ProfilePoint>& profile, int segments, XVec3 base,
              XVec3 axis, uint32_t material, int kind) {
    if (profile.size() < 2 || segments < 3)
        throw std::invalid_argument("a lathe needs two profile points and three segments");
    axis = normalize(axis);
    const XVec3 e1 = perpendicular(axis);
    const XVec3 e2 = cross(axis, e1);

    // Profile length so far, for the local v.
    std::vector<float> along(profile.size(), 0.0f);
    for (size_t k = 1; k < profile.size(); ++k) {
        const float dr = profile[k].radius - profile[k - 1].radius;
        const float dh = profile[k].height - profile[k - 1].height;
        along[k] = along[k - 1] + std::sqrt(dr * dr + dh * dh);
    }
    const float total = along.back() > 0.0f ? along.back() : 1.0f;

    // The profile's outward normal in the (radius, height) plane: the tangent turned so that
    // it points away from the axis for a profile that runs upward at positive radius.
    auto profileNormal = [&](size_t k) {
        const size_t a = k == 0 ? 0 : k - 1;
        const size_t b = k + 1 < profile.size() ? k + 1 : k;
        const float dr = profile[b].radius - profile[a].radius;
        const float dh = profile[b].height - profile[a].height;
        const float n = std::sqrt(dr * dr + dh * dh);
        return n > 0.0f ? ProfilePoint{dh / n, -dr / n} : ProfilePoint{1.0f, 0.0f};
    };

    const uint32_t first = static_cast<uint32_t>(mesh.vertexCount());
    const uint32_t ring = static_cast<uint32_t>(segments + 1);  // seam repeated for u
    for (size_t k = 0; k < profile.size(); ++k) {
        const ProfilePoint n = profileNormal(k);
        for (int s = 0; s <= segments; ++s) {
            const float angle = kTwoPi * static_cast<float>(s) / segments;
            const XVec3 radial = e1 * std::cos(angle) + e2 * std::sin(angle);
            const XVec3 p = base + radial * profile[k].radius + axis * profile[k].height;
            const XVec3 normal = radial * n.radius + axis * n.height;
            mesh.addVertex(p, normal, static_cast<float>(s) / segments,
                           surfaceV(kind, along[k] / total));
        }
    }
    for (size_t k = 0; k + 1 < profile.size(); ++k) {
        const ProfilePoint n0 = profileNormal(k), n1 = profileNormal(k + 1);
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = first + static_cast<uint32_t>(k) * ring + s;
            const uint32_t b = a + 1, c = a + ring + 1, d = a + ring;
            const float angle = kTwoPi * (static_cast<float>(s) + 0.5f) / segments;
            const XVec3 radial = e1 * std::cos(angle) + e2 * std::sin(angle);
            const XVec3 facing = radial * (n0.radius + n1.radius) + axis * (n0.height + n1.height);
            // A band whose one edge lies on the axis is a fan of triangles, not quads.
            if (profile[k].radius == 0.0f) {
                mesh.addTriangle(a, c, d, material, facing);
            } else if (profile[k + 1].radius == 0.0f) {
                mesh.addTriangle(a, b, c, material, facing);
            } else {
                mesh.addQuad(a, b, c, d, material, facing);
            }
        }
    }
}

void addSweptTube(MeshBuilder& mesh, const std::vector<XVec3>& curveIn, bool closed, float radius,
                  int sides, uint32_t material, int kind, bool caps) {
    std::vector<XVec3> curve = curveIn;
    // A closed curve may repeat its first point at the end; the ring is made once.
    if (closed && curve.size() > 1 && length(curve.back() - curve.front()) < 1e-6f)
        curve.pop_back();
    const size_t n = curve.size();
    if (n < (closed ? 3u : 2u) || sides < 3)
        throw std::invalid_argument("a tube needs a curve of enough points and three sides");

    std::vector<XVec3> tangents(n);
    for (size_t i = 0; i < n; ++i) {
        const XVec3 prev = closed ? curve[(i + n - 1) % n] : curve[i == 0 ? 0 : i - 1];
        const XVec3 next = closed ? curve[(i + 1) % n] : curve[i + 1 < n ? i + 1 : i];
        tangents[i] = normalize(next - prev);
    }
    // Parallel transport: each frame is the previous one turned by the rotation that takes the
    // previous tangent to the next, so the frame never spins about the curve.
    std::vector<XVec3> normals(n);
    normals[0] = perpendicular(tangents[0]);
    for (size_t i = 1; i < n; ++i) {
        const XVec3 axis = cross(tangents[i - 1], tangents[i]);
        const float s = length(axis);
        XVec3 v = normals[i - 1];
        if (s > 1e-7f) {
            const float angle = std::atan2(s, dot(tangents[i - 1], tangents[i]));
            v = rotateAbout(v, axis * (1.0f / s), angle);
        }
        // Keep it exactly perpendicular against rounding.
        normals[i] = normalize(v - tangents[i] * dot(v, tangents[i]));
    }
    float twist = 0.0f;
    if (closed) {
        // Carry the last frame once more to the first point and measure how far it ended up
        // from the frame it started with; spread that angle over the curve.
        XVec3 v = normals[n - 1];
        const XVec3 axis = cross(tangents[n - 1], tangents[0]);
        const float s = length(axis);
        if (s > 1e-7f)
            v = rotateAbout(v, axis * (1.0f / s), std::atan2(s, dot(tangents[n - 1], tangents[0])));
        v = normalize(v - tangents[0] * dot(v, tangents[0]));
        const XVec3 b0 = cross(tangents[0], normals[0]);
        twist = std::atan2(dot(v, b0), dot(v, normals[0]));
    }

    std::vector<float> along(n + 1, 0.0f);
    for (size_t i = 1; i <= n; ++i) {
        if (i < n || closed)
            along[i] = along[i - 1] + length(curve[i % n] - curve[i - 1]);
        else
            along[i] = along[i - 1];
    }
    const float total = along[closed ? n : n - 1] > 0.0f ? along[closed ? n : n - 1] : 1.0f;

    const uint32_t first = static_cast<uint32_t>(mesh.vertexCount());
    const uint32_t ring = static_cast<uint32_t>(sides + 1);  // seam repeated for u
    const size_t rings = closed ? n + 1 : n;                 // closed: the first ring again
    for (size_t r = 0; r < rings; ++r) {
        const size_t i = r % n;
        // The closing ring (r = n) repeats the first exactly.
        const float spread = closed && r < n ? -twist * along[r] / total : 0.0f;
        const XVec3 normal = rotateAbout(normals[i], tangents[i], spread);
        const XVec3 binormal = cross(tangents[i], normal);
        for (int s = 0; s <= sides; ++s) {
            // The seam's repeated side takes angle 0 again, so its corners are bit-identical.
            const float angle = kTwoPi * static_cast<float>(s % sides) / sides;
            const XVec3 radial = normal * std::cos(angle) + binormal * std::sin(angle);
            mesh.addVertex(curve[i] + radial * radius, radial, static_cast<float>(s) / sides,
                           surfaceV(kind, along[r] / total));
        }
    }
    for (size_t r = 0; r + 1 < rings; ++r) {
        for (int s = 0; s < sides; ++s) {
            const uint32_t a = first + static_cast<uint32_t>(r) * ring + s;
            const uint32_t b = a + 1, c = a + ring + 1, d = a + ring;
            const XVec3 mid = (mesh.positions()[a] + mesh.positions()[c]) * 0.5f;
            const XVec3 centre = (curve[r % n] + curve[(r + 1) % n]) * 0.5f;
            mesh.addQuad(a, b, c, d, material, mid - centre);
        }
    }
    if (!closed && caps) {
        for (int end = 0; end < 2; ++end) {
            const size_t i = end == 0 ? 0 : n - 1;
            const XVec3 out = end == 0 ? tangents[0] * -1.0f : tangents[n - 1];
            const uint32_t centre = mesh.addVertex(curve[i], out, 0.5f, surfaceV(kind, 0.5f));
            const uint32_t ringFirst = static_cast<uint32_t>(mesh.vertexCount());
            for (int s = 0; s < sides; ++s) {
                const XVec3 p = mesh.positions()[first + static_cast<uint32_t>(i) * ring + s];
                mesh.addVertex(p, out, static_cast<float>(s) / sides, surfaceV(kind, 0.5f));
            }
            for (int s = 0; s < sides; ++s)
                mesh.addTriangle(centre, ringFirst + s, ringFirst + (s + 1) % sides, material, out);
        }
    }
}

void addChamferedBox(MeshBuilder& mesh, XVec3 lo, XVec3 hi, float chamfer, uint32_t material,
                     int kind) {
    const XVec3 centre = (lo + hi) * 0.5f;
    const XVec3 half = (hi - lo) * 0.5f;
    const float shortest = std::min({half.x, half.y, half.z});
    if (!(chamfer > 0.0f && chamfer < shortest))
        throw std::invalid_argument("a chamfer must be above 0 and below half the shortest side");
    const float h[3] = {half.x, half.y, half.z};
    auto point = [&](const float p[3]) { return XVec3{p[0], p[1], p[2]} + centre; };

    // A corner of the box inset by the chamfer on the two axes other than `keep`.
    auto corner = [&](int sx, int sy, int sz, int keep) {
        const int sign[3] = {sx, sy, sz};
        float p[3];
        for (int a = 0; a < 3; ++a) p[a] = sign[a] * (a == keep ? h[a] : h[a] - chamfer);
        return point(p);
    };
    // The six faces.
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            std::vector<XVec3> corners;
            const int su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
            for (int k = 0; k < 4; ++k) {
                int s[3];
                s[axis] = sign;
                s[u] = su[k];
                s[v] = sv[k];
                corners.push_back(corner(s[0], s[1], s[2], axis));
            }
            float n[3] = {0, 0, 0};
            n[axis] = static_cast<float>(sign);
            flatPolygon(mesh, corners, {n[0], n[1], n[2]}, material, kind);
        }
    }
    // The twelve bevels: along axis `along`, between the faces of the other two axes.
    for (int along = 0; along < 3; ++along) {
        const int a = (along + 1) % 3, b = (along + 2) % 3;
        for (int sa = -1; sa <= 1; sa += 2) {
            for (int sb = -1; sb <= 1; sb += 2) {
                std::vector<XVec3> corners;
                for (int k = 0; k < 4; ++k) {
                    int s[3];
                    s[along] = (k == 0 || k == 3) ? -1 : 1;
                    s[a] = sa;
                    s[b] = sb;
                    corners.push_back(corner(s[0], s[1], s[2], (k < 2) ? a : b));
                }
                float n[3] = {0, 0, 0};
                n[a] = static_cast<float>(sa);
                n[b] = static_cast<float>(sb);
                flatPolygon(mesh, corners, normalize({n[0], n[1], n[2]}), material, kind);
            }
        }
    }
    // The eight corner triangles.
    for (int sx = -1; sx <= 1; sx += 2) {
        for (int sy = -1; sy <= 1; sy += 2) {
            for (int sz = -1; sz <= 1; sz += 2) {
                flatPolygon(mesh,
                            {corner(sx, sy, sz, 0), corner(sx, sy, sz, 1), corner(sx, sy, sz, 2)},
                            normalize({static_cast<float>(sx), static_cast<float>(sy),
                                       static_cast<float>(sz)}),
                            material, kind);
            }
        }
    }
}

}  // namespace kit
