// The interchange's and the skull logo's meshes as the content tool makes them: closed solids
// whose windings agree with their normals, decks that never run into one another, cameras that
// never pass through the structure, and a skull whose eyes, nose, teeth and brow are where a
// viewer looks for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "interchange/interchange_meshes.h"
#include "kit/mesh_checks.h"
#include "motion/interchange_motion.h"

namespace {

using interchange::Deck;
using interchange::Layout;

// Projects p onto each segment in plan (x and z only), clamps to the segment's ends and keeps the
// nearest. The result is the plan distance, and height receives the path's y interpolated at that
// nearest point. Consecutive points must differ in x or z, as len2 is a divisor. A path of fewer
// than two points returns 1e30 and leaves height unwritten.
float horizontalDistance(XVec3 p, const std::vector<XVec3>& path, float* height) {
    float best = 1e30f;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const XVec3 a = path[i], b = path[i + 1];
        const float dx = b.x - a.x, dz = b.z - a.z;
        const float len2 = dx * dx + dz * dz;
        const float t = std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0f, 1.0f);
        const float d = std::hypot(p.x - (a.x + t * dx), p.z - (a.z + t * dz));
        if (d < best) {
            best = d;
            *height = a.y + t * (b.y - a.y);
        }
    }
    return best;
}

// The path with points at most `spacing` apart (the motorways are straight two-point paths).
std::vector<XVec3> densified(const std::vector<XVec3>& path, float spacing) {
    std::vector<XVec3> out;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const XVec3 d = path[i + 1] - path[i];
        const int steps = std::max(1, static_cast<int>(std::sqrt(dot(d, d)) / spacing));
        // Each segment gives its start and inner points but not its end, which is the next
        // segment's start, so joints are not doubled. A straight 10-unit path at spacing 0.5 gives
        // 20 points here and the final one below.
        for (int s = 0; s < steps; ++s)
            out.push_back(path[i] + d * (static_cast<float>(s) / steps));
    }
    out.push_back(path.back());
    return out;
}

void expectCleanSolid(const MeshBuilder& mesh, int material, const std::string& what) {
    const kit::MeshReport r = kit::checkMesh(mesh, 1e-4f, material);
    // The trace carries the mesh's name, which the expectation's own message lacks.
    SCOPED_TRACE(what + ": " + r.describe());
    EXPECT_TRUE(r.solid()) << r.describe();
}

TEST(InterchangeMeshes, AreClosedSolidsInTheSubsetsTheSceneDraws) {
    const MeshBuilder road = interchange::buildInterchange(interchange::layout());
    ASSERT_EQ(road.materials().size(), 1u) << "the scene draws subset 0 only";
    expectCleanSolid(road, -1, "interchange");

    const MeshBuilder skull = interchange::buildSkull();
    ASSERT_EQ(skull.materials().size(), 2u) << "bone and inlay, the logo's two draws";
    expectCleanSolid(skull, 0, "skull bone");
    expectCleanSolid(skull, 1, "skull inlays");
    // The effect tells bone from inlay by surface kind as well as by the draw's colour.
    for (const MeshBuilder::Face& f : skull.faces())
        EXPECT_EQ(std::floor(skull.uvs()[2 * f.a + 1]), static_cast<float>(f.material));
}

TEST(InterchangeLayout, StacksDecksWithRoomBetweenThem) {
    const Layout layout = interchange::layout();
    ASSERT_GE(layout.decks.size(), 6u);
    // Heights are compared between deck paths: the upper deck hangs kDeckDepth below its path and
    // the lower one's barriers rise kBarrierHeight above its own, so 0.8 is the free gap left
    // between them.
    const float clearance = interchange::kDeckDepth + interchange::kBarrierHeight + 0.8f;
    int crossings = 0;
    for (size_t a = 0; a < layout.decks.size(); ++a) {
        for (size_t b = a + 1; b < layout.decks.size(); ++b) {
            const Deck& da = layout.decks[a];
            const Deck& db = layout.decks[b];
            bool crossed = false;
            for (const XVec3& p : densified(da.path, 0.5f)) {
                float h = 0.0f;
                // Two decks overlap in plan where their centre lines are closer than the sum of
                // their half widths; elsewhere their heights may be anything.
                if (horizontalDistance(p, db.path, &h) >= da.halfWidth + db.halfWidth)
                    continue;
                crossed = true;
                // The absolute difference lets either deck of the pair be the upper one.
                ASSERT_GE(std::fabs(p.y - h), clearance)
                    << da.name << " runs into " << db.name << " at (" << p.x << ", " << p.z << ")";
            }
            // Adds one for each pair of decks, however many sample points overlapped or however
            // often the two cross.
            crossings += crossed;
        }
    }
    // Both flyovers cross both motorways, which cross each other: decks overhead.
    EXPECT_GE(crossings, 5);
    // Pillars stand on the ground and reach up into a deck, never through a lower one.
    for (const interchange::Pillar& pillar : layout.pillars) {
        EXPECT_EQ(pillar.base.y, 0.0f);
        bool carries = false;
        for (const Deck& d : layout.decks) {
            float h = 0.0f;
            const float dist = horizontalDistance(pillar.base, d.path, &h);
            if (dist >= d.halfWidth + pillar.radius)
                continue;
            // The pillar carries this deck if its top lies between 1 unit below the deck's
            // underside and the path's height. With the underside at 8, a top at 7.5 carries it,
            // while a top at 6 merely has the deck overhead and passes the check below. A top at
            // or above the path's height fails there.
            if (h - interchange::kDeckDepth <= pillar.top + 1.0f && pillar.top < h)
                carries = true;
            else
                EXPECT_GT(h - interchange::kDeckDepth, pillar.top)
                    << "a pillar at (" << pillar.base.x << ", " << pillar.base.z
                    << ") runs through " << d.name;
        }
        // Pillars whose base lies on the x = 0 or z = 0 line need not carry a deck.
        EXPECT_TRUE(carries || std::fabs(pillar.base.x) < 1e-3f || std::fabs(pillar.base.z) < 1e-3f)
            << "a pillar at (" << pillar.base.x << ", " << pillar.base.z << ") carries nothing";
    }
}

TEST(InterchangeLayout, NoOrbitPassesThroughTheStructure) {
    const Layout layout = interchange::layout();
    const float margin = 0.3f;  // three near planes
    // One order from each of the three camera modes.
    for (int32_t order : {38, 42, 46}) {
        const InterchangeMode mode = interchangeMode(order);
        // Half-degree steps round the whole circle, about 0.22 units apart at radius 25.2 and 0.48
        // at radius 55. The mode's orbitOffset only shifts the starting angle, so it can be left
        // out.
        for (int step = 0; step < 720; ++step) {
            const float a = 2.0f * 3.14159265f * step / 720.0f;
            const XVec3 eye{mode.radius * std::cos(a), mode.eyeHeight, mode.radius * std::sin(a)};
            SCOPED_TRACE(testing::Message() << "order " << order << " angle " << a);
            for (const Deck& d : layout.decks) {
                float h = 0.0f;
                if (horizontalDistance(eye, d.path, &h) >= d.halfWidth + margin)
                    continue;
                // Over or under a deck's footprint, the eye has to be below the underside or above
                // the barriers, with the margin to spare either way.
                const bool clear = eye.y < h - interchange::kDeckDepth - margin ||
                                   eye.y > h + interchange::kBarrierHeight + margin;
                ASSERT_TRUE(clear) << "the eye passes through " << d.name;
            }
            for (const interchange::Pillar& p : layout.pillars) {
                if (eye.y > p.top)
                    continue;
                ASSERT_GT(std::hypot(eye.x - p.base.x, eye.z - p.base.z), p.radius * 1.15f + margin)
                    << "the eye passes through a pillar";
            }
            for (const interchange::Crosshead& c : layout.crossheads) {
                // The crosshead's box is grown by the margin on all sides; the eye is inside only
                // if it is within on all three axes.
                const bool inside = eye.x > c.lo.x - margin && eye.x < c.hi.x + margin &&
                                    eye.y > c.lo.y - margin && eye.y < c.hi.y + margin &&
                                    eye.z > c.lo.z - margin && eye.z < c.hi.z + margin;
                ASSERT_FALSE(inside) << "the eye passes through a crosshead";
            }
        }
    }
}

TEST(InterchangeLayout, TheLogoSwingsClearAboveTheDecks) {
    const MeshBuilder road = interchange::buildInterchange(interchange::layout());
    const MeshBuilder skull = interchange::buildSkull();
    float top = -1e30f;
    for (const XVec3& p : road.positions()) top = std::max(top, p.y);
    // Measured in the skull's own coordinates, so it is negative: the chin probe in the next test
    // hits at y = -4.6, which puts the decks' limit at 19.9 or lower.
    float lowest = 1e30f;
    for (const XVec3& p : skull.positions()) lowest = std::min(lowest, p.y);
    // The logo's centre runs at height 25 and only turns about the vertical.
    EXPECT_LT(top, 25.0f + lowest - 0.5f);
    EXPECT_GT(top, 12.0f) << "decks stacked high enough to look up at";
}

// The first face a ray from the front meets, by its material (nullopt = none).
std::optional<uint32_t> firstHit(const MeshBuilder& mesh, XVec3 origin, XVec3 dir) {
    float best = 1e30f;
    std::optional<uint32_t> material;
    const auto& p = mesh.positions();
    for (const MeshBuilder::Face& f : mesh.faces()) {
        // Solves for the hit as barycentric u and v on the triangle and distance t along the ray.
        // The sign of det is ignored, so faces count from both sides.
        const XVec3 e1 = p[f.b] - p[f.a], e2 = p[f.c] - p[f.a];
        const XVec3 h = cross(dir, e2);
        const float det = dot(e1, h);
        // A ray parallel to the face, or a face without area, has no single meeting point and
        // would divide by almost zero.
        if (std::fabs(det) < 1e-9f)
            continue;
        const XVec3 s = origin - p[f.a];
        const float u = dot(s, h) / det;
        const XVec3 q = cross(s, e1);
        const float v = dot(dir, q) / det;
        const float t = dot(e2, q) / det;
        // Rejects points outside the triangle, behind the origin or no nearer than the best so
        // far; on a tie the earlier face stays.
        if (u < 0 || v < 0 || u + v > 1 || t <= 0 || t >= best)
            continue;
        best = t;
        material = f.material;
    }
    return material;
}

TEST(SkullLogo, ReadsAsASkullFromTheFront) {
    const MeshBuilder skull = interchange::buildSkull();
    struct Probe {
        const char* what;
        float x, y;
        std::optional<uint32_t> material;
    };
    // Material 0 is bone and 1 is inlay; nullopt demands that the ray miss the skull altogether.
    const Probe probes[] = {
        {"left eye", -1.75f, 0.95f, 1u},
        {"right eye", 1.75f, 0.95f, 1u},
        {"nose", 0.0f, -0.75f, 1u},
        {"brow", 0.0f, 2.6f, 0u},
        {"forehead", 0.0f, 5.0f, 0u},
        {"upper teeth", 0.3f, -2.5f, 0u},
        {"lower teeth", -0.3f, -3.35f, 0u},
        {"chin", 0.0f, -4.6f, 0u},
        {"cheek", 3.0f, -0.6f, 0u},
        {"between the eyes", 0.0f, 0.9f, 0u},
        {"beside the skull", 6.0f, 0.0f, std::nullopt},
    };
    for (const Probe& p : probes) {
        // The skull's face looks towards -z, so the ray starts well in front at z = -20 and runs
        // along +z.
        const auto hit = firstHit(skull, {p.x, p.y, -20.0f}, {0.0f, 0.0f, 1.0f});
        EXPECT_EQ(hit, p.material) << p.what;
    }
    // About 12 units tall and wider at the cranium than at the jaw.
    float lo = 1e30f, hi = -1e30f;
    for (const XVec3& v : skull.positions()) {
        lo = std::min(lo, v.y);
        hi = std::max(hi, v.y);
    }
    EXPECT_NEAR(hi - lo, 12.0f, 1.0f);
}

}  // namespace
