/*
 * Turns a 2D outline and a 3D path into rings of vertices, joins neighbouring rings with quads and
 * closes the ends of an open path with the triangulated outline. addSweptSection first checks its
 * input and triangulates the outline, then derives tangents, sideways vectors, distances and, for
 * a closed path, a twist correction, and merges them into one frame per ring. Sides and caps are
 * all placed from those frames. Its own checks come before the first vertex is added, so input
 * they reject leaves the mesh as it was.
 */
#include "kit/sweep_profile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "kit/surface_kind.h"

namespace kit {

namespace {

float length(XVec3 a) {
    return std::sqrt(dot(a, a));
}

// Rodrigues' rotation; `axis` must have unit length. A positive angle turns a v square to the axis
// towards cross(axis, v), the sense in which the twist below is measured.
XVec3 rotateAbout(XVec3 v, XVec3 axis, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1.0f - c));
}

// Carries the frame vector v from tangent a to tangent b by the rotation that takes a to b.
XVec3 transport(XVec3 v, XVec3 a, XVec3 b) {
    // For unit tangents the length of the cross product is the sine of the angle between them and
    // the dot product its cosine. Below 1e-7 there is no usable axis, so v is not rotated.
    const XVec3 axis = cross(a, b);
    const float s = length(axis);
    if (s > 1e-7f)
        v = rotateAbout(v, axis * (1.0f / s), std::atan2(s, dot(a, b)));
    // Removes what is left of v along b, so rounding errors do not build up from point to point.
    return normalize(v - b * dot(v, b));
}

// Shoelace sum, positive for a counter-clockwise outline: the square (0,0), (1,0), (1,1), (0,1)
// adds 0 + 1 + 1 + 0 and gives 1.
float signedArea(const std::vector<SectionCorner>& o) {
    float area = 0.0f;
    for (size_t i = 0; i < o.size(); ++i) {
        const SectionCorner& a = o[i];
        const SectionCorner& b = o[(i + 1) % o.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return 0.5f * area;
}

// Twice the signed area of triangle a, b, c: positive for a left turn at b, zero when the three
// lie on a line.
float turn(const SectionCorner& a, const SectionCorner& b, const SectionCorner& c) {
    return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

// The border counts as inside. In (0,0), (1,0), (2,0), (0,2) this refuses the ear at (0,2), whose
// cut passes through (1,0) and would leave three corners on a line.
bool insideOrOn(const SectionCorner& p, const SectionCorner& a, const SectionCorner& b,
                const SectionCorner& c) {
    // Counter-clockwise triangle a, b, c.
    return turn(a, b, p) >= 0.0f && turn(b, c, p) >= 0.0f && turn(c, a, p) >= 0.0f;
}

}  // namespace

std::vector<uint32_t> triangulateOutline(const std::vector<SectionCorner>& outline) {
    const size_t n = outline.size();
    if (n < 3)
        throw std::invalid_argument("an outline needs three corners");
    const float area = signedArea(outline);
    if (std::fabs(area) < 1e-12f)
        throw std::invalid_argument("an outline must enclose an area");
    // Work counter-clockwise; hand the triples back in the outline's own direction.
    std::vector<uint32_t> left(n);
    // A clockwise square becomes 3, 2, 1, 0, so the convexity tests below need only one sign. Its
    // first ear is 0, 3, 2, handed back reversed as 2, 3, 0.
    for (size_t i = 0; i < n; ++i) left[i] = static_cast<uint32_t>(area > 0.0f ? i : n - 1 - i);
    std::vector<uint32_t> out;
    // Each pass removes one corner and emits one triangle, so n corners give n - 2 triangles. A
    // pass that finds no ear throws, which also keeps the loop from running forever.
    while (left.size() > 3) {
        bool clipped = false;
        for (size_t i = 0; i < left.size() && !clipped; ++i) {
            const uint32_t ia = left[(i + left.size() - 1) % left.size()];
            const uint32_t ib = left[i];
            const uint32_t ic = left[(i + 1) % left.size()];
            const SectionCorner &a = outline[ia], &b = outline[ib], &c = outline[ic];
            // Only convex corners with some area make ears; a straight corner waits until a
            // neighbour's ear takes it in.
            if (turn(a, b, c) <= 1e-9f)
                continue;
            bool empty = true;
            for (uint32_t k : left) {
                if (k == ia || k == ib || k == ic)
                    continue;
                if (insideOrOn(outline[k], a, b, c)) {
                    empty = false;
                    break;
                }
            }
            if (!empty)
                continue;
            if (area > 0.0f)
                out.insert(out.end(), {ia, ib, ic});
            else
                out.insert(out.end(), {ic, ib, ia});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
        }
        if (!clipped)
            throw std::invalid_argument("an outline must be a simple polygon");
    }
    if (turn(outline[left[0]], outline[left[1]], outline[left[2]]) <= 1e-9f)
        throw std::invalid_argument("an outline must be a simple polygon");
    if (area > 0.0f)
        out.insert(out.end(), {left[0], left[1], left[2]});
    else
        out.insert(out.end(), {left[2], left[1], left[0]});
    return out;
}

void addSweptSection(MeshBuilder& mesh, const std::vector<SectionCorner>& outline,
                     const std::vector<XVec3>& path, const SweepOptions& options,
                     uint32_t material) {
    const bool closed = options.closedPath;
    const size_t n = path.size();
    if (outline.size() < 3)
        throw std::invalid_argument("a section needs three corners");
    if (n < (closed ? 3u : 2u))
        throw std::invalid_argument("a sweep needs a path of two points (three when closed)");
    // A closed path is also checked from its last point to its first, so it must not list the
    // first point again at the end.
    for (size_t i = 0; i + (closed ? 0 : 1) < n; ++i) {
        if (length(path[(i + 1) % n] - path[i]) < 1e-6f)
            throw std::invalid_argument("a sweep's path repeats a point");
    }
    const std::vector<uint32_t> cap = triangulateOutline(outline);  // also checks the outline
    const float area = signedArea(outline);

    // Tangents, then the section's frame (x right, y up) at every point.
    std::vector<XVec3> tangents(n);
    // The direction between both neighbours, so the side surface bends smoothly through a point;
    // the ends of an open path use their single segment.
    for (size_t i = 0; i < n; ++i) {
        const XVec3 prev = closed ? path[(i + n - 1) % n] : path[i == 0 ? 0 : i - 1];
        const XVec3 next = closed ? path[(i + 1) % n] : path[i + 1 < n ? i + 1 : i];
        tangents[i] = normalize(next - prev);
    }
    const XVec3 up = normalize(options.up);
    std::vector<XVec3> right(n);
    for (size_t i = 0; i < n; ++i) {
        // The first point takes this branch in both modes, because parallel transport needs a
        // vector to start from. With up (0,1,0) and tangent (0,0,1) x is (1,0,0), and
        // cross(tangent, x) gives back (0,1,0) as y.
        if (options.frame == SweepFrame::Level || i == 0) {
            const XVec3 r = cross(up, tangents[i]);
            if (length(r) < 1e-4f)
                throw std::invalid_argument("a level sweep's path may not run along its up");
            right[i] = normalize(r);
        } else {
            right[i] = transport(right[i - 1], tangents[i - 1], tangents[i]);
        }
    }

    // Entry n holds the length including the closing segment. A closed path with sides 3, 4 and 5
    // gets 0, 3, 7, 12, so its repeated first ring carries u = 12 and the texture does not run
    // backwards over the last side.
    std::vector<float> along(n + 1, 0.0f);
    for (size_t i = 1; i <= n; ++i)
        along[i] = along[i - 1] + (i < n || closed ? length(path[i % n] - path[i - 1]) : 0.0f);
    const float total = along[closed ? n : n - 1];

    float twist = 0.0f;
    if (closed && options.frame == SweepFrame::ParallelTransport) {
        // Spread what one more transport to the first point leaves over, as the tube does.
        const XVec3 v = transport(right[n - 1], tangents[n - 1], tangents[0]);
        const XVec3 y0 = cross(tangents[0], right[0]);
        twist = std::atan2(dot(v, y0), dot(v, right[0]));
    }

    // The rings: one per path point, plus the first again for a closed path.
    const size_t rings = closed ? n + 1 : n;
    struct Frame {
        XVec3 origin, x, y, t;
        float u;
    };
    std::vector<Frame> frames(rings);
    for (size_t r = 0; r < rings; ++r) {
        const size_t i = r % n;
        // Ring n repeats ring 0 and stays unturned, so the two coincide. With a twist of 90
        // degrees over four equal sides the rings turn by 0, -22.5, -45 and -67.5, and the closing
        // side takes up the rest.
        const float spread = closed && r < n && total > 0.0f ? -twist * along[r] / total : 0.0f;
        const XVec3 x = rotateAbout(right[i], tangents[i], spread);
        frames[r] = {path[i], x, cross(tangents[i], x), tangents[i], along[r]};
    }
    auto place = [](const Frame& f, float x, float y) { return f.origin + f.x * x + f.y * y; };

    // The outward normal of each edge in the section's plane.
    const size_t m = outline.size();
    // The edge turned by a right angle: (0,0) to (1,0), the bottom of a counter-clockwise square,
    // gives (0,-1). A clockwise outline needs the opposite sign.
    auto edgeNormal = [&](size_t e) {
        const SectionCorner& a = outline[e];
        const SectionCorner& b = outline[(e + 1) % m];
        float nx = b.y - a.y, ny = a.x - b.x;  // outward for a counter-clockwise outline
        if (area < 0.0f) {
            nx = -nx;
            ny = -ny;
        }
        const float len = std::sqrt(nx * nx + ny * ny);
        return std::pair<float, float>{nx / len, ny / len};
    };

    if (options.shading == SectionShading::Flat) {
        for (size_t e = 0; e < m; ++e) {
            const SectionCorner& a = outline[e];
            const SectionCorner& b = outline[(e + 1) % m];
            const auto [nx, ny] = edgeNormal(e);
            // Every edge gets its own two vertices per ring, since neighbouring edges differ in
            // normal and may differ in kind. Successive quads along the path share them, which
            // keeps that direction smooth.
            const uint32_t first = static_cast<uint32_t>(mesh.vertexCount());
            for (const Frame& f : frames) {
                const XVec3 normal = f.x * nx + f.y * ny;
                mesh.addVertex(place(f, a.x, a.y), normal, f.u, surfaceV(a.kind, 0.0f));
                mesh.addVertex(place(f, b.x, b.y), normal, f.u, surfaceV(a.kind, 1.0f));
            }
            for (size_t r = 0; r + 1 < rings; ++r) {
                const uint32_t v0 = first + static_cast<uint32_t>(2 * r);
                const XVec3 facing = mesh.normals()[v0] + mesh.normals()[v0 + 2];
                mesh.addQuad(v0, v0 + 1, v0 + 3, v0 + 2, material, facing);
            }
        }
    } else {
        // Smooth: corners shared by their two edges, the first corner repeated for the seam.
        std::vector<float> around(m + 1, 0.0f);
        for (size_t k = 1; k <= m; ++k) {
            const SectionCorner& a = outline[k - 1];
            const SectionCorner& b = outline[k % m];
            around[k] = around[k - 1] + std::hypot(b.x - a.x, b.y - a.y);
        }
        const int kind = outline[0].kind;
        const uint32_t first = static_cast<uint32_t>(mesh.vertexCount());
        // One more than the corners: the seam corner needs v near 0 and near 1 at once, or the
        // last edge would squeeze the whole texture backwards.
        const uint32_t ring = static_cast<uint32_t>(m + 1);
        for (const Frame& f : frames) {
            for (size_t k = 0; k <= m; ++k) {
                // The sum of two unit normals points midway between them. k = 0 and k = m pick the
                // same two edges, so the shading shows no seam.
                const auto [ax, ay] = edgeNormal((k + m - 1) % m);
                const auto [bx, by] = edgeNormal(k % m);
                const XVec3 normal = f.x * (ax + bx) + f.y * (ay + by);
                const SectionCorner& c = outline[k % m];
                mesh.addVertex(place(f, c.x, c.y), normal, f.u,
                               surfaceV(kind, around[k] / around[m]));
            }
        }
        for (size_t r = 0; r + 1 < rings; ++r) {
            for (size_t k = 0; k < m; ++k) {
                // With four corners a ring has five vertices: r = 1, k = 2 gives first + 7, and
                // the quad runs round 7, 8, 13, 12.
                const uint32_t a =
                    first + static_cast<uint32_t>(r) * ring + static_cast<uint32_t>(k);
                const auto [nx, ny] = edgeNormal(k);
                const Frame& f = frames[r];
                const Frame& g = frames[r + 1];
                const XVec3 facing = (f.x + g.x) * nx + (f.y + g.y) * ny;
                mesh.addQuad(a, a + 1, a + ring + 1, a + ring, material, facing);
            }
        }
    }

    if (!closed) {
        float lowY = outline[0].y, highY = outline[0].y;
        for (const SectionCorner& c : outline) {
            lowY = std::min(lowY, c.y);
            highY = std::max(highY, c.y);
        }
        const float height = highY > lowY ? highY - lowY : 1.0f;
        for (int end = 0; end < 2; ++end) {
            const Frame& f = frames[end == 0 ? 0 : rings - 1];
            const XVec3 out = end == 0 ? f.t * -1.0f : f.t;
            // Caps need vertices of their own because their normals point along the path. They are
            // added in outline order, so the indices in `cap` only need `first` added.
            const uint32_t first = static_cast<uint32_t>(mesh.vertexCount());
            for (const SectionCorner& c : outline)
                mesh.addVertex(place(f, c.x, c.y), out, c.x,
                               surfaceV(options.capKind, (c.y - lowY) / height));
            for (size_t k = 0; k + 2 < cap.size(); k += 3)
                mesh.addTriangle(first + cap[k], first + cap[k + 1], first + cap[k + 2], material,
                                 out);
        }
    }
}

}  // namespace kit
