#include "kit/extrude.h"

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <memory>

#include "kit/surface_kind.h"

namespace kit {

namespace {

// One run of the GLU tessellator over a set of contours. Vertices live in a deque so that the
// coordinates handed to gluTessVertex stay where they are while the tessellator holds them.
struct TessVertex {
    double xyz[3];
    size_t id;
};

struct TessRun {
    std::deque<TessVertex> vertices;
    GLenum primitive = 0;
    std::vector<size_t> current;             // vertices of the primitive being emitted
    std::vector<std::vector<size_t>> loops;  // boundary-only output
    std::vector<size_t> triangles;           // triangle output, three ids each
    std::string error;

    size_t add(double x, double y) {
        vertices.push_back({{x, y, 0.0}, vertices.size()});
        return vertices.back().id;
    }
    Point2 point(size_t id) const {
        return {static_cast<float>(vertices[id].xyz[0]), static_cast<float>(vertices[id].xyz[1])};
    }
};

void GLAPIENTRY onBegin(GLenum type, void* data) {
    auto* run = static_cast<TessRun*>(data);
    run->primitive = type;
    run->current.clear();
}
void GLAPIENTRY onVertex(void* vertex, void* data) {
    static_cast<TessRun*>(data)->current.push_back(static_cast<TessVertex*>(vertex)->id);
}
void GLAPIENTRY onEnd(void* data) {
    auto* run = static_cast<TessRun*>(data);
    if (run->primitive == GL_LINE_LOOP)
        run->loops.push_back(run->current);
    else if (run->primitive == GL_TRIANGLES)
        run->triangles.insert(run->triangles.end(), run->current.begin(), run->current.end());
    else
        run->error = "the tessellator emitted a primitive other than triangles";
    run->current.clear();
}
// Registering an edge-flag callback makes the tessellator emit separate triangles only (no
// fans or strips).
void GLAPIENTRY onEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY onCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data) {
    auto* run = static_cast<TessRun*>(data);
    const size_t id = run->add(coords[0], coords[1]);
    *out = &run->vertices[id];
}
void GLAPIENTRY onError(GLenum code, void* data) {
    auto* run = static_cast<TessRun*>(data);
    run->error = std::string("the tessellator failed: ") +
                 reinterpret_cast<const char*>(gluErrorString(code));
}

struct TessDeleter {
    void operator()(GLUtesselator* t) const { gluDeleteTess(t); }
};

// Tessellates `contours` (ids into run.vertices) with `rule`; boundaryOnly gives the filled
// area's boundary as loops (exterior counter-clockwise, holes clockwise, seen from +z),
// otherwise triangles.
bool tessellate(TessRun& run, const std::vector<std::vector<size_t>>& contours, GLdouble rule,
                bool boundaryOnly) {
    std::unique_ptr<GLUtesselator, TessDeleter> tess(gluNewTess());
    if (!tess) {
        run.error = "cannot create a GLU tessellator";
        return false;
    }
    GLUtesselator* t = tess.get();
    gluTessCallback(t, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(onBegin));
    gluTessCallback(t, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(onVertex));
    gluTessCallback(t, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(onEnd));
    gluTessCallback(t, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(onCombine));
    gluTessCallback(t, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(onError));
    if (!boundaryOnly)
        gluTessCallback(t, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(onEdgeFlag));
    gluTessProperty(t, GLU_TESS_WINDING_RULE, rule);
    gluTessProperty(t, GLU_TESS_BOUNDARY_ONLY, boundaryOnly ? GL_TRUE : GL_FALSE);
    // A fixed normal fixes what "counter-clockwise" means for the boundary's loops.
    gluTessNormal(t, 0.0, 0.0, 1.0);

    gluTessBeginPolygon(t, &run);
    for (const std::vector<size_t>& contour : contours) {
        gluTessBeginContour(t);
        for (size_t id : contour) gluTessVertex(t, run.vertices[id].xyz, &run.vertices[id]);
        gluTessEndContour(t);
    }
    gluTessEndPolygon(t);
    return run.error.empty();
}

// The contour without repeated points (consecutive, or the last repeating the first).
Contour cleaned(const Contour& c, float weld) {
    Contour out;
    for (const Point2& p : c) {
        if (!out.empty() && std::fabs(p.x - out.back().x) <= weld &&
            std::fabs(p.y - out.back().y) <= weld)
            continue;
        out.push_back(p);
    }
    while (out.size() > 1 && std::fabs(out.front().x - out.back().x) <= weld &&
           std::fabs(out.front().y - out.back().y) <= weld)
        out.pop_back();
    return out;
}

// The contour without points that lie on the straight line between their neighbours: the
// tessellator would fan zero-area triangles from them, whose windings mean nothing.
Contour withoutStraightJoints(Contour c) {
    bool removed = true;
    while (removed && c.size() > 3) {
        removed = false;
        for (size_t i = 0; i < c.size() && c.size() > 3; ++i) {
            const Point2 p = c[(i + c.size() - 1) % c.size()], q = c[i], r = c[(i + 1) % c.size()];
            const double ax = q.x - p.x, ay = q.y - p.y, bx = r.x - q.x, by = r.y - q.y;
            const double cross = ax * by - ay * bx, along = ax * bx + ay * by;
            const double scale = std::sqrt((ax * ax + ay * ay) * (bx * bx + by * by));
            if (along > 0.0 && std::fabs(cross) <= 1e-7 * scale) {
                c.erase(c.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            }
        }
    }
    return c;
}

// Whether w lies on the segment from u to v, strictly between its ends.
bool insideSegment(Point2 u, Point2 v, Point2 w) {
    const double ex = v.x - u.x, ey = v.y - u.y, wx = w.x - u.x, wy = w.y - u.y;
    const double length2 = ex * ex + ey * ey;
    const double t = (wx * ex + wy * ey) / length2;
    if (!(t > 1e-6 && t < 1.0 - 1e-6))
        return false;
    const double cross = ex * wy - ey * wx;
    return cross * cross <= 1e-14 * length2 * length2;
}

// The cap triangles without the zero-area ones that the tessellator puts between points
// lying on one straight line (the stems of "n" and "h" have such points on both of their
// ends). Those slivers stitch a long edge to the short edges along it; once they are gone the
// triangle on the long edge is split at the points instead, so that every edge of the cap
// still meets exactly one other.
std::vector<std::array<size_t, 3>> repairedTriangles(const TessRun& run) {
    std::vector<std::array<size_t, 3>> tris;
    for (size_t i = 0; i + 2 < run.triangles.size(); i += 3) {
        const size_t ids[3] = {run.triangles[i], run.triangles[i + 1], run.triangles[i + 2]};
        const Point2 a = run.point(ids[0]), b = run.point(ids[1]), c = run.point(ids[2]);
        const double abx = b.x - a.x, aby = b.y - a.y, acx = c.x - a.x, acy = c.y - a.y;
        const double cross = abx * acy - aby * acx;
        const double scale = (abx * abx + aby * aby) * (acx * acx + acy * acy);
        if (cross * cross <= 1e-14 * scale)
            continue;
        tris.push_back({ids[0], ids[1], ids[2]});
    }
    for (size_t i = 0; i < tris.size(); ++i) {
        for (int e = 0; e < 3; ++e) {
            const size_t u = tris[i][e], v = tris[i][(e + 1) % 3], x = tris[i][(e + 2) % 3];
            size_t split = run.vertices.size();
            for (const TessVertex& w : run.vertices) {
                if (w.id != u && w.id != v && w.id != x &&
                    insideSegment(run.point(u), run.point(v), run.point(w.id))) {
                    split = w.id;
                    break;
                }
            }
            if (split == run.vertices.size())
                continue;
            tris[i] = {u, split, x};
            tris.push_back({split, v, x});
            e = -1;  // look at the shortened triangle again
        }
    }
    return tris;
}

ExtrudeResult refuse(std::string reason) {
    ExtrudeResult r;
    r.reason = std::move(reason);
    return r;
}

}  // namespace

ExtrudeResult extrudeOutline(MeshBuilder& mesh, const Outline& outline, const ExtrudeFrame& frame,
                             const ExtrudeOptions& options) {
    if (!std::isfinite(options.depth) || options.depth <= 0.0f)
        return refuse("the depth is not a positive number");
    if (outline.contours.empty())
        return refuse("the outline has no contours");

    // First pass: the boundary of the filled area, crossings and overlaps resolved.
    TessRun input;
    std::vector<std::vector<size_t>> contours;
    for (size_t k = 0; k < outline.contours.size(); ++k) {
        for (const Point2& p : outline.contours[k]) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return refuse("contour " + std::to_string(k) + " has a point that is not finite");
        }
        const Contour c = cleaned(outline.contours[k], options.weld);
        if (c.size() < 3)
            return refuse("contour " + std::to_string(k) + " has fewer than three distinct points");
        if (std::fabs(signedArea(c)) <= static_cast<double>(options.weld) * options.weld)
            return refuse("contour " + std::to_string(k) + " encloses no area");
        std::vector<size_t> ids;
        for (const Point2& p : c) ids.push_back(input.add(p.x, p.y));
        contours.push_back(std::move(ids));
    }
    const GLdouble rule =
        options.rule == WindingRule::Odd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO;
    if (!tessellate(input, contours, rule, true))
        return refuse(input.error);

    // The boundary loops, cleaned again: the tessellator may repeat a point where loops touch.
    std::vector<Contour> loops;
    for (const std::vector<size_t>& loop : input.loops) {
        Contour c;
        for (size_t id : loop) c.push_back(input.point(id));
        c = withoutStraightJoints(cleaned(c, options.weld));
        if (c.size() >= 3 && std::fabs(signedArea(c)) > 0.0)
            loops.push_back(std::move(c));
    }
    if (loops.empty())
        return refuse("the outline fills no area under its winding rule");

    // Second pass: the caps, triangles over the boundary loops (which no longer cross, so the
    // triangles use the loops' own points and meet the walls edge for edge).
    TessRun caps;
    std::vector<std::vector<size_t>> capContours;
    for (const Contour& c : loops) {
        std::vector<size_t> ids;
        for (const Point2& p : c) ids.push_back(caps.add(p.x, p.y));
        capContours.push_back(std::move(ids));
    }
    if (!tessellate(caps, capContours, GLU_TESS_WINDING_ODD, false))
        return refuse(caps.error);
    const std::vector<std::array<size_t, 3>> triangles = repairedTriangles(caps);
    if (triangles.empty())
        return refuse("the outline's caps have no triangles");

    const Bounds2 box = options.capUvBox ? *options.capUvBox : bounds(Outline{loops});
    const float spanX = std::max(box.maxX - box.minX, 1e-12f);
    const float spanY = std::max(box.maxY - box.minY, 1e-12f);
    auto place = [&](Point2 p, float d) {
        return frame.origin + frame.xAxis * p.x + frame.yAxis * p.y + frame.depthAxis * d;
    };
    auto direction = [&](float nx, float ny) {
        return normalize(frame.xAxis * nx + frame.yAxis * ny);
    };
    const XVec3 back = normalize(frame.depthAxis);
    const XVec3 front = back * -1.0f;

    ExtrudeResult result;
    result.ok = true;
    result.boundaryContours = loops.size();

    // Caps: one vertex per tessellator point and side, each triangle facing out of its cap.
    std::vector<uint32_t> frontIds(caps.vertices.size()), backIds(caps.vertices.size());
    for (const TessVertex& v : caps.vertices) {
        const Point2 p = caps.point(v.id);
        const float u = (p.x - box.minX) / spanX;
        const float local = (p.y - box.minY) / spanY;
        frontIds[v.id] = mesh.addVertex(place(p, 0.0f), front, u, surfaceV(options.capKind, local));
        backIds[v.id] =
            mesh.addVertex(place(p, options.depth), back, u, surfaceV(options.capKind, local));
    }
    for (const auto& [a, b, c] : triangles) {
        mesh.addTriangle(frontIds[a], frontIds[b], frontIds[c], options.capMaterial, front);
        mesh.addTriangle(backIds[a], backIds[b], backIds[c], options.capMaterial, back);
        ++result.capTriangles;
    }

    // Walls: the filled area lies left of every boundary edge (exterior loops run
    // counter-clockwise, holes clockwise), so an edge's outward normal is its direction turned
    // right.
    const float cosSmooth = std::cos(options.smoothAngle);
    for (const Contour& c : loops) {
        const size_t n = c.size();
        std::vector<Point2> normals(n);  // of edge i, from point i to point i + 1
        std::vector<float> along(n + 1, 0.0f);
        for (size_t i = 0; i < n; ++i) {
            const Point2 p = c[i], q = c[(i + 1) % n];
            const float dx = q.x - p.x, dy = q.y - p.y;
            const float length = std::sqrt(dx * dx + dy * dy);
            normals[i] = {dy / length, -dx / length};
            along[i + 1] = along[i] + length;
        }
        // The normal a wall uses at point i on the side of edge `edge` (i is one of its ends).
        auto jointNormal = [&](size_t i, size_t edge) {
            const Point2 a = normals[(i + n - 1) % n], b = normals[i];
            const float cosTurn = a.x * b.x + a.y * b.y;
            if (options.smoothAngle > 0.0f && cosTurn > cosSmooth)
                return direction(a.x + b.x, a.y + b.y);
            return direction(normals[edge].x, normals[edge].y);
        };
        const float total = along[n];
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            const XVec3 outward = direction(normals[i].x, normals[i].y);
            const XVec3 ni = jointNormal(i, i), nj = jointNormal(j, i);
            const float u0 = along[i] / total, u1 = along[i + 1] / total;
            const uint32_t a =
                mesh.addVertex(place(c[i], 0.0f), ni, u0, surfaceV(options.sideKind, 0.0f));
            const uint32_t b =
                mesh.addVertex(place(c[j], 0.0f), nj, u1, surfaceV(options.sideKind, 0.0f));
            const uint32_t cc = mesh.addVertex(place(c[j], options.depth), nj, u1,
                                               surfaceV(options.sideKind, 1.0f));
            const uint32_t d = mesh.addVertex(place(c[i], options.depth), ni, u0,
                                              surfaceV(options.sideKind, 1.0f));
            mesh.addQuad(a, b, cc, d, options.sideMaterial, outward);
            ++result.sideQuads;
        }
    }
    return result;
}

}  // namespace kit
