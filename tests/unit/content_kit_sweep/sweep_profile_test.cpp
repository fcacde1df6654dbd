// Sections swept along paths: closed solids whose windings agree with their normals, frames that
// neither flip nor bank, texture coordinates that carry the distance along the path and the
// kind of each edge, and caps that cover non-convex sections.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "kit/mesh_checks.h"
#include "kit/sweep_profile.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

XMaterial plain() {
    return XMaterial{"Plain", {0.8f, 0.8f, 0.8f, 1.0f}, 16.0f, {}, {}, ""};
}

// A deck with a barrier on each side: a U, not convex, with straight corners across its top
// where the lane markings change kind.
std::vector<kit::SectionCorner> deckSection() {
    return {{-4.0f, -0.8f, 3}, {4.0f, -0.8f, 2}, {4.0f, 0.9f, 2}, {3.7f, 0.9f, 2},
            {3.7f, 0.0f, 1},   {1.0f, 0.0f, 4},  {0.8f, 0.0f, 1}, {-3.7f, 0.0f, 2},
            {-3.7f, 0.9f, 2},  {-4.0f, 0.9f, 2}};
}

std::vector<kit::SectionCorner> roundSection(int sides, float radius) {
    std::vector<kit::SectionCorner> s;
    for (int k = 0; k < sides; ++k) {
        const float a = 2.0f * kPi * k / sides;
        s.push_back({radius * std::cos(a), radius * std::sin(a), 5});
    }
    return s;
}

// A ramp that climbs while it turns through three quarters of a circle.
std::vector<XVec3> ramp(int points) {
    std::vector<XVec3> p;
    for (int i = 0; i < points; ++i) {
        const float t = static_cast<float>(i) / (points - 1);
        const float a = 1.5f * kPi * t;
        p.push_back({14.0f * std::cos(a), 9.0f * t, 14.0f * std::sin(a)});
    }
    return p;
}

std::vector<XVec3> knot(int points) {
    std::vector<XVec3> curve;
    for (int i = 0; i < points; ++i) {
        const float t = 2.0f * kPi * static_cast<float>(i) / points;
        const float r = 2.0f + std::cos(3.0f * t);
        curve.push_back({r * std::cos(2.0f * t), r * std::sin(2.0f * t), std::sin(3.0f * t)});
    }
    return curve;
}

std::vector<XVec3> scaled(std::vector<XVec3> points, float s) {
    for (XVec3& p : points) p = p * s;
    return points;
}

struct SweepCase {
    const char* name;
    std::vector<kit::SectionCorner> outline;
    std::vector<XVec3> path;
    kit::SweepOptions options;
};

std::vector<SweepCase> sweepCases() {
    std::vector<kit::SectionCorner> clockwise = deckSection();
    std::reverse(clockwise.begin(), clockwise.end());
    kit::SweepOptions flatLevel;
    kit::SweepOptions smoothTransport;
    smoothTransport.shading = kit::SectionShading::Smooth;
    smoothTransport.frame = kit::SweepFrame::ParallelTransport;
    kit::SweepOptions closedTransport = smoothTransport;
    closedTransport.closedPath = true;
    kit::SweepOptions closedLevel;
    closedLevel.closedPath = true;
    std::vector<XVec3> ring;
    for (int i = 0; i < 48; ++i)
        ring.push_back(
            {20.0f * std::cos(2 * kPi * i / 48), 3.0f, 20.0f * std::sin(2 * kPi * i / 48)});
    return {
        {"deck along a climbing ramp", deckSection(), ramp(40), flatLevel},
        {"deck given clockwise", clockwise, ramp(25), flatLevel},
        {"deck on a straight two-point path", deckSection(), {{0, 0, 0}, {0, 0, 30}}, flatLevel},
        {"rail along a ramp, smooth", roundSection(10, 0.2f), ramp(30), smoothTransport},
        {"rail round a knot, closed", roundSection(8, 0.3f), knot(160), closedTransport},
        {"deck round a ring road, closed", deckSection(), ring, closedLevel},
        // Wide enough a knot that the deck's half width stays inside its tightest bend.
        {"flat deck along a knot", deckSection(), scaled(knot(400), 12.0f),
         kit::SweepOptions{
             kit::SectionShading::Flat, kit::SweepFrame::ParallelTransport, {0, 1, 0}, false, 6}},
    };
}

TEST(KitSweep, SweepsAreClosedSolidsWhoseFacesAgreeWithTheirNormals) {
    for (const SweepCase& c : sweepCases()) {
        MeshBuilder mesh;
        kit::addSweptSection(mesh, c.outline, c.path, c.options, mesh.addMaterial(plain()));
        const kit::MeshReport r = kit::checkMesh(mesh);
        SCOPED_TRACE(c.name + std::string(": ") + r.describe());
        EXPECT_TRUE(r.solid()) << r.describe();
    }
}

TEST(KitSweep, NormalsPointOutOfTheSection) {
    // Every side vertex's normal leads away from the path point of its ring: for a convex
    // section swept with either frame, the normal and the offset from the centre agree.
    for (kit::SweepFrame frame : {kit::SweepFrame::Level, kit::SweepFrame::ParallelTransport}) {
        MeshBuilder mesh;
        kit::SweepOptions options;
        options.frame = frame;
        const std::vector<XVec3> path = ramp(20);
        kit::addSweptSection(mesh, roundSection(6, 0.5f), path, options, 0);
        const size_t sideVertices = 6 * 2 * path.size();
        for (size_t v = 0; v < sideVertices; ++v) {
            const size_t ringIndex = (v % (2 * path.size())) / 2;
            const XVec3 offset = mesh.positions()[v] - path[ringIndex];
            ASSERT_GT(dot(offset, mesh.normals()[v]), 0.0f) << "vertex " << v;
        }
    }
}

TEST(KitSweep, ALevelDeckDoesNotBankWhereParallelTransportWould) {
    const std::vector<XVec3> path = ramp(60);
    auto maxBank = [&](kit::SweepFrame frame) {
        MeshBuilder mesh;
        kit::SweepOptions options;
        options.frame = frame;
        // A flat plank: its first edge runs across the deck's underside from left to right.
        kit::addSweptSection(mesh, {{-4, 0, 0}, {4, 0, 0}, {4, 0.5f, 0}, {-4, 0.5f, 0}}, path,
                             options, 0);
        float worst = 0.0f;
        for (size_t r = 0; r < path.size(); ++r) {
            const XVec3 across = mesh.positions()[2 * r + 1] - mesh.positions()[2 * r];
            worst = std::max(worst, std::fabs(across.y) / std::sqrt(dot(across, across)));
        }
        return worst;
    };
    EXPECT_LT(maxBank(kit::SweepFrame::Level), 1e-5f);
    // The ramp's torsion turns a transported frame noticeably over three quarters of a turn.
    EXPECT_GT(maxBank(kit::SweepFrame::ParallelTransport), 0.1f);
}

TEST(KitSweep, TransportedFramesNeitherFlipNorSpin) {
    const std::vector<XVec3> path = knot(240);
    MeshBuilder mesh;
    kit::SweepOptions options;
    options.frame = kit::SweepFrame::ParallelTransport;
    options.closedPath = true;
    kit::addSweptSection(mesh, {{-1, -0.1f, 0}, {1, -0.1f, 0}, {1, 0.1f, 0}, {-1, 0.1f, 0}}, path,
                         options, 0);
    const size_t rings = path.size() + 1;
    for (size_t r = 0; r + 1 < rings; ++r) {
        const XVec3 a = normalize(mesh.positions()[2 * r + 1] - mesh.positions()[2 * r]);
        const XVec3 b = normalize(mesh.positions()[2 * r + 3] - mesh.positions()[2 * r + 2]);
        ASSERT_GT(dot(a, b), 0.9f) << "ring " << r;
    }
    // The seam closes: the last ring lies on the first.
    const XVec3 d = mesh.positions()[2 * (rings - 1)] - mesh.positions()[0];
    EXPECT_LT(std::sqrt(dot(d, d)), 1e-3f);
}

TEST(KitSweep, TextureCoordinatesCarryDistanceAndKind) {
    MeshBuilder mesh;
    kit::SweepOptions options;
    options.capKind = 7;
    const std::vector<XVec3> path = {{0, 0, 0}, {0, 0, 10}, {0, 0, 25}};
    const std::vector<kit::SectionCorner> outline = deckSection();
    kit::addSweptSection(mesh, outline, path, options, 0);
    const auto& uv = mesh.uvs();
    const float expectedU[3] = {0.0f, 10.0f, 25.0f};
    for (size_t e = 0; e < outline.size(); ++e) {
        for (size_t r = 0; r < 3; ++r) {
            const size_t v = (e * 3 + r) * 2;  // the edge's first corner on ring r
            SCOPED_TRACE(testing::Message() << "edge " << e << " ring " << r);
            EXPECT_FLOAT_EQ(uv[2 * v], expectedU[r]);
            EXPECT_FLOAT_EQ(std::floor(uv[2 * v + 1]), static_cast<float>(outline[e].kind));
            EXPECT_FLOAT_EQ(std::floor(uv[2 * v + 3]), static_cast<float>(outline[e].kind));
            EXPECT_LT(uv[2 * v + 1], uv[2 * v + 3]);  // across the edge
        }
    }
    for (size_t v = outline.size() * 6; v < mesh.vertexCount(); ++v)
        EXPECT_EQ(std::floor(uv[2 * v + 1]), 7.0f) << "cap vertex " << v;
}

float outlineArea(const std::vector<kit::SectionCorner>& o) {
    float a = 0.0f;
    for (size_t i = 0; i < o.size(); ++i)
        a += o[i].x * o[(i + 1) % o.size()].y - o[(i + 1) % o.size()].x * o[i].y;
    return 0.5f * a;
}

TEST(KitSweep, TriangulationCoversTheOutlineExactly) {
    std::vector<kit::SectionCorner> clockwise = deckSection();
    std::reverse(clockwise.begin(), clockwise.end());
    const std::vector<std::vector<kit::SectionCorner>> outlines = {
        deckSection(),
        clockwise,
        roundSection(12, 1.0f),
        {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}},  // a corner on a straight edge
        {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}},  // a notch
    };
    for (size_t k = 0; k < outlines.size(); ++k) {
        const auto& o = outlines[k];
        const std::vector<uint32_t> tris = kit::triangulateOutline(o);
        ASSERT_EQ(tris.size(), 3 * (o.size() - 2)) << "outline " << k;
        float sum = 0.0f;
        for (size_t t = 0; t < tris.size(); t += 3) {
            const float a = outlineArea({o[tris[t]], o[tris[t + 1]], o[tris[t + 2]]});
            // Each triangle runs in the outline's own direction and has an area.
            EXPECT_GT(a * outlineArea(o), 0.0f) << "outline " << k << " triangle " << t / 3;
            sum += a;
        }
        EXPECT_NEAR(sum, outlineArea(o), 1e-4f) << "outline " << k;
    }
}

TEST(KitSweep, RefusesWhatItCannotSweep) {
    MeshBuilder mesh;
    const kit::SweepOptions level;
    kit::SweepOptions closed;
    closed.closedPath = true;
    const auto deck = deckSection();
    EXPECT_THROW(kit::addSweptSection(mesh, {{0, 0}, {1, 0}}, {{0, 0, 0}, {0, 0, 1}}, level, 0),
                 std::invalid_argument);
    EXPECT_THROW(kit::addSweptSection(mesh, deck, {{0, 0, 0}}, level, 0), std::invalid_argument);
    EXPECT_THROW(kit::addSweptSection(mesh, deck, {{0, 0, 0}, {0, 0, 1}}, closed, 0),
                 std::invalid_argument);
    EXPECT_THROW(kit::addSweptSection(mesh, deck, {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}}, level, 0),
                 std::invalid_argument);
    EXPECT_THROW(kit::addSweptSection(mesh, deck, {{0, 0, 0}, {0, 5, 0}}, level, 0),
                 std::invalid_argument);
    // A bow tie crosses itself.
    EXPECT_THROW(kit::triangulateOutline({{0, 0}, {1, 1}, {1, 0}, {0, 1}}), std::invalid_argument);
    EXPECT_EQ(mesh.faceCount(), 0u) << "a refused sweep adds nothing";
}

}  // namespace
