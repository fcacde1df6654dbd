// Outlines with holes extruded into closed solids: the holes stay open, the caps are solid,
// windings agree with normals, the winding rule decides what is filled, degenerate input is
// refused with a reason and adds nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "kit/extrude.h"
#include "kit/mesh_checks.h"

namespace {

using kit::Contour;
using kit::Outline;

Contour square(float x0, float y0, float x1, float y1, bool counterClockwise = true) {
    Contour c = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (!counterClockwise)
        std::reverse(c.begin(), c.end());
    return c;
}

Contour circle(float cx, float cy, float r, int n) {
    Contour c;
    for (int i = 0; i < n; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * i / n;
        c.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return c;
}

// Faces crossed by the line through (x, y) along z (the default frame's depth axis).
int hitsAlongZ(const MeshBuilder& mesh, float x, float y) {
    int hits = 0;
    const auto& p = mesh.positions();
    for (const MeshBuilder::Face& f : mesh.faces()) {
        const XVec3 a = p[f.a], b = p[f.b], c = p[f.c];
        const float d = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (std::fabs(d) < 1e-12f)
            continue;  // a wall seen edge-on
        const float u = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / d;
        const float v = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / d;
        if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f)
            ++hits;
    }
    return hits;
}

kit::ExtrudeResult extrude(MeshBuilder& mesh, const Outline& outline, kit::WindingRule rule,
                           float smoothAngle = 0.0f) {
    kit::ExtrudeOptions options;
    options.depth = 0.5f;
    options.rule = rule;
    options.smoothAngle = smoothAngle;
    return kit::extrudeOutline(mesh, outline, kit::ExtrudeFrame{}, options);
}

TEST(Extrude, SquareWithASquareHoleIsClosedAndTheHoleStaysOpen) {
    struct Case {
        const char* name;
        kit::WindingRule rule;
        bool holeAgainstOuter;
    };
    const Case cases[] = {
        {"odd, same directions", kit::WindingRule::Odd, false},
        {"odd, opposite directions", kit::WindingRule::Odd, true},
        {"nonzero, opposite directions", kit::WindingRule::NonZero, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshBuilder mesh;
        const Outline outline{{square(0, 0, 4, 4), square(1, 1, 3, 3, !c.holeAgainstOuter)}};
        const kit::ExtrudeResult r = extrude(mesh, outline, c.rule);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.boundaryContours, 2u);
        EXPECT_EQ(r.sideQuads, 8u);

        const kit::MeshReport report = kit::checkMesh(mesh);
        EXPECT_TRUE(report.closed()) << report.describe();
        EXPECT_EQ(report.misorientedEdges, 0u) << report.describe();
        EXPECT_EQ(report.facesAgainstNormals, 0u) << report.describe();
        EXPECT_EQ(report.degenerateFaces, 0u) << report.describe();
        EXPECT_EQ(report.badNormals, 0u) << report.describe();

        // Points off the triangles' edges, so that each cap counts once.
        EXPECT_EQ(hitsAlongZ(mesh, 2.03f, 1.91f), 0) << "a line through the hole meets nothing";
        EXPECT_EQ(hitsAlongZ(mesh, 1.17f, 2.79f), 0);
        EXPECT_EQ(hitsAlongZ(mesh, 0.53f, 2.07f), 2) << "the ring: the front and the back cap";
        EXPECT_EQ(hitsAlongZ(mesh, 3.61f, 0.43f), 2);
        EXPECT_EQ(hitsAlongZ(mesh, 5.0f, 2.0f), 0) << "outside";
    }
}

TEST(Extrude, TheWindingRuleDecidesWhatIsFilled) {
    // A hole running the same way as its outer contour is filled under nonzero.
    MeshBuilder filled;
    ASSERT_TRUE(extrude(filled, Outline{{square(0, 0, 4, 4), square(1, 1, 3, 3)}},
                        kit::WindingRule::NonZero)
                    .ok);
    EXPECT_EQ(hitsAlongZ(filled, 2.03f, 1.91f), 2);
    EXPECT_TRUE(kit::checkMesh(filled).closed());

    // Overlapping strokes (a plus sign of two bars) merge into one solid under nonzero, with
    // walls only around the merged outline; odd punches their overlap out.
    const Outline plus{{square(0, 1, 3, 2), square(1, 0, 2, 3)}};
    MeshBuilder merged, punched;
    const kit::ExtrudeResult m = extrude(merged, plus, kit::WindingRule::NonZero);
    ASSERT_TRUE(m.ok) << m.reason;
    EXPECT_EQ(m.boundaryContours, 1u);
    EXPECT_EQ(m.sideQuads, 12u);
    EXPECT_EQ(hitsAlongZ(merged, 1.53f, 1.41f), 2);
    EXPECT_TRUE(kit::checkMesh(merged).closed()) << kit::checkMesh(merged).describe();
    const kit::ExtrudeResult p = extrude(punched, plus, kit::WindingRule::Odd);
    ASSERT_TRUE(p.ok) << p.reason;
    EXPECT_EQ(hitsAlongZ(punched, 1.53f, 1.41f), 0);
    EXPECT_EQ(hitsAlongZ(punched, 0.53f, 1.41f), 2);
    // The four arms left touch corner to corner, where four walls share an edge (which the
    // check cannot pair up); no edge is open and every face agrees with its normals.
    const kit::MeshReport report = kit::checkMesh(punched);
    EXPECT_EQ(report.openEdges, 0u) << report.describe();
    EXPECT_EQ(report.facesAgainstNormals, 0u) << report.describe();
    EXPECT_EQ(report.overusedEdges, 4u) << report.describe();
}

TEST(Extrude, PointsInLineAcrossTheShapeLeaveNoSlivers) {
    // An "n" with square corners: its left stem's inner side and the notch above it lie on one
    // line (x = 1), where the tessellator fans zero-area triangles. The caps must still be
    // clean: no degenerate face, every edge shared by two faces that agree.
    const Contour n = {{0, 0}, {1, 0}, {1, 2}, {2, 2},    {2, 0},
                       {3, 0}, {3, 3}, {1, 3}, {1, 3.5f}, {0, 3.5f}};
    MeshBuilder mesh;
    ASSERT_TRUE(extrude(mesh, Outline{{n}}, kit::WindingRule::Odd).ok);
    const kit::MeshReport report = kit::checkMesh(mesh);
    EXPECT_TRUE(report.closed()) << report.describe();
    EXPECT_EQ(report.degenerateFaces, 0u) << report.describe();
    EXPECT_EQ(report.misorientedEdges, 0u) << report.describe();
    EXPECT_EQ(hitsAlongZ(mesh, 1.43f, 2.57f), 2);
    EXPECT_EQ(hitsAlongZ(mesh, 1.43f, 1.57f), 0) << "under the arch";
}

TEST(Extrude, TheFramePlacesTheSolidAndItsCapsFaceOut) {
    // The outline in the x-z plane, extruded along +y from y = -0.25.
    kit::ExtrudeFrame frame;
    frame.origin = {10.0f, -0.25f, 0.0f};
    frame.xAxis = {1, 0, 0};
    frame.yAxis = {0, 0, -1};
    frame.depthAxis = {0, 1, 0};
    kit::ExtrudeOptions options;
    options.depth = 0.5f;
    options.capMaterial = 0;
    options.sideMaterial = 1;
    MeshBuilder mesh;
    mesh.addMaterial({});
    mesh.addMaterial({});
    ASSERT_TRUE(kit::extrudeOutline(mesh, Outline{{square(0, 0, 2, 1)}}, frame, options).ok);
    float minY = 1e9f, maxY = -1e9f, minZ = 1e9f, maxZ = -1e9f, minX = 1e9f;
    for (const XVec3& p : mesh.positions()) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    EXPECT_FLOAT_EQ(minX, 10.0f);
    EXPECT_FLOAT_EQ(minY, -0.25f);
    EXPECT_FLOAT_EQ(maxY, 0.25f);
    EXPECT_FLOAT_EQ(minZ, -1.0f);
    EXPECT_FLOAT_EQ(maxZ, 0.0f);
    // Cap normals point along -y at the front and +y at the back; walls lie in the x-z plane.
    for (size_t i = 0; i < mesh.faces().size(); ++i) {
        const MeshBuilder::Face& f = mesh.faces()[i];
        const XVec3 n = mesh.normals()[f.a];
        const float y = mesh.positions()[f.a].y;
        if (f.material == 0)
            EXPECT_FLOAT_EQ(n.y, y < 0.0f ? -1.0f : 1.0f) << "face " << i;
        else
            EXPECT_FLOAT_EQ(n.y, 0.0f) << "face " << i;
        // The surface kind in v: caps 0, walls 1.
        EXPECT_EQ(static_cast<int>(mesh.uvs()[2 * f.a + 1]), f.material == 0 ? 0 : 1);
    }
    EXPECT_TRUE(kit::checkMesh(mesh).closed());
    EXPECT_EQ(kit::checkMesh(mesh).facesAgainstNormals, 0u);
}

TEST(Extrude, WallsAreSmoothAcrossGentleJointsAndFlatAtCorners) {
    MeshBuilder mesh;
    // A ring: a 48-gon (joints of 7.5 degrees) with a square hole (joints of 90 degrees).
    const kit::ExtrudeResult r = extrude(mesh, Outline{{circle(0, 0, 3, 48), square(-1, -1, 1, 1)}},
                                         kit::WindingRule::Odd, 0.5f);
    ASSERT_TRUE(r.ok) << r.reason;
    const kit::MeshReport report = kit::checkMesh(mesh);
    EXPECT_TRUE(report.closed()) << report.describe();
    EXPECT_EQ(report.facesAgainstNormals, 0u) << report.describe();
    for (size_t i = 0; i < mesh.vertexCount(); ++i) {
        const XVec3 p = mesh.positions()[i], n = mesh.normals()[i];
        if (std::fabs(n.z) > 0.5f)
            continue;  // a cap
        const float radius = std::sqrt(p.x * p.x + p.y * p.y);
        if (radius > 2.0f) {
            // On the circle: the normal is radial, shared by both walls at a joint.
            EXPECT_NEAR(n.x, p.x / radius, 1e-4f) << i;
            EXPECT_NEAR(n.y, p.y / radius, 1e-4f) << i;
        } else {
            // On the square hole: a wall's own normal, along an axis, pointing into the hole.
            EXPECT_NEAR(std::fabs(n.x) + std::fabs(n.y), 1.0f, 1e-5f) << i;
            EXPECT_LT(n.x * p.x + n.y * p.y, 0.0f) << i;
        }
    }
}

TEST(Extrude, DegenerateInputIsRefusedWithAReason) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Outline outline;
        float depth;
        kit::WindingRule rule;
        const char* reasonHas;
    };
    const Case cases[] = {
        {"no contours", Outline{}, 0.5f, kit::WindingRule::Odd, "no contours"},
        {"two points", Outline{{{{0, 0}, {1, 0}}}}, 0.5f, kit::WindingRule::Odd, "three"},
        {"repeated points", Outline{{{{0, 0}, {0, 0}, {1, 1}, {1, 1}}}}, 0.5f,
         kit::WindingRule::Odd, "three"},
        {"collinear", Outline{{{{0, 0}, {1, 1}, {2, 2}}}}, 0.5f, kit::WindingRule::Odd, "no area"},
        {"not finite", Outline{{{{0, 0}, {nan, 1}, {1, 1}}}}, 0.5f, kit::WindingRule::Odd,
         "finite"},
        {"zero depth", Outline{{square(0, 0, 1, 1)}}, 0.0f, kit::WindingRule::Odd, "depth"},
        {"negative depth", Outline{{square(0, 0, 1, 1)}}, -1.0f, kit::WindingRule::Odd, "depth"},
        {"a contour cancelled by its reverse",
         Outline{{square(0, 0, 1, 1), square(0, 0, 1, 1, false)}}, 0.5f, kit::WindingRule::NonZero,
         "fills no area"},
        {"a good contour beside a bad one", Outline{{square(0, 0, 1, 1), {{5, 5}, {6, 5}}}}, 0.5f,
         kit::WindingRule::Odd, "contour 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshBuilder mesh;
        kit::ExtrudeOptions options;
        options.depth = c.depth;
        options.rule = c.rule;
        const kit::ExtrudeResult r = kit::extrudeOutline(mesh, c.outline, {}, options);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.reason.find(c.reasonHas), std::string::npos) << r.reason;
        EXPECT_EQ(mesh.vertexCount(), 0u) << "nothing is added";
        EXPECT_EQ(mesh.faceCount(), 0u);
    }
}

}  // namespace
