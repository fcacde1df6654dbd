// "stairs2.x" as the content tool builds it: closed solids wound the way their normals face,
// treads and risers told apart by their surface kind, nothing the turning camera could stand in
// or clip, and two subsets that the show's own X loader reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "kit/mesh_builder.h"
#include "kit/mesh_checks.h"
#include "platform/mesh/mesh.h"
#include "spiral_stair/stair_geometry.h"

namespace {

const MeshBuilder& stair() {
    static const MeshBuilder mesh = [] {
        MeshBuilder m;
        spiral_stair::buildStair(m);
        return m;
    }();
    return mesh;
}

int kindOf(const MeshBuilder& mesh, uint32_t vertex) {
    return static_cast<int>(std::floor(mesh.uvs()[vertex * 2 + 1] + 0.0005f));
}

TEST(StairMesh, SolidsAreClosedAndWoundWithTheirNormals) {
    const kit::MeshReport all = kit::checkMesh(stair());
    EXPECT_TRUE(all.closed()) << all.describe();
    EXPECT_EQ(all.misorientedEdges, 0u) << all.describe();
    EXPECT_EQ(all.facesAgainstNormals, 0u) << all.describe();
    EXPECT_EQ(all.degenerateFaces, 0u) << all.describe();
    EXPECT_EQ(all.badNormals, 0u) << all.describe();
    // Each subset on its own is made of whole solids too (steps in one, railing in the other).
    for (int material = 0; material < 2; ++material) {
        const kit::MeshReport part = kit::checkMesh(stair(), 1e-4f, material);
        EXPECT_TRUE(part.closed()) << "material " << material << ": " << part.describe();
        EXPECT_EQ(part.misorientedEdges, 0u) << part.describe();
    }
}

TEST(StairMesh, TreadsFaceUpTheStairAndRisersFaceTheStepBelow) {
    // The stair climbs towards -z: a tread faces -z, a riser faces along the turn (no z part).
    const MeshBuilder& mesh = stair();
    size_t treads = 0, risers = 0;
    for (const MeshBuilder::Face& f : mesh.faces()) {
        const int kind = kindOf(mesh, f.a);
        ASSERT_EQ(kindOf(mesh, f.b), kind);
        ASSERT_EQ(kindOf(mesh, f.c), kind);
        const XVec3 n = mesh.normals()[f.a];
        if (kind == spiral_stair::kTread) {
            ++treads;
            EXPECT_NEAR(n.z, -1.0f, 1e-5f);
        } else if (kind == spiral_stair::kRiser) {
            ++risers;
            EXPECT_NEAR(n.z, 0.0f, 1e-5f);
            // Perpendicular to the radius through its corner: a radial plane.
            const XVec3 p = mesh.positions()[f.a];
            EXPECT_NEAR(n.x * p.x + n.y * p.y, 0.0f, 1e-4f);
        } else {
            EXPECT_TRUE(kind == spiral_stair::kStone || kind == spiral_stair::kIron) << kind;
        }
    }
    const size_t steps = static_cast<size_t>(spiral_stair::kFlights) * spiral_stair::kStepCount;
    EXPECT_EQ(risers, steps * 2) << "one quad (two triangles) per step";
    EXPECT_GT(treads, steps * 2);
}

TEST(StairMesh, LeavesTheCameraAnOpenWell) {
    // The eye circles the axis at radius 0.6 with its near plane 0.5 ahead: nothing of the
    // stair may come within 0.6 + 0.5 of the axis, at any height, so the eye is never inside a
    // solid and nothing in front of it is cut by the near plane.
    float closest = 1e9f, zMin = 1e9f, zMax = -1e9f;
    for (const XVec3& p : stair().positions()) {
        closest = std::min(closest, std::hypot(p.x, p.y));
        zMin = std::min(zMin, p.z);
        zMax = std::max(zMax, p.z);
    }
    EXPECT_GE(closest, 0.6f + 0.5f);
    EXPECT_NEAR(closest, spiral_stair::kWellRadius, 1e-4f);
    // The flights run well above and below the eye's height (-0.8), so steps are in view at
    // every angle of the turn.
    EXPECT_LT(zMin, -0.8f - 2.0f);
    EXPECT_GT(zMax, -0.8f + 4.0f);
}

TEST(StairMesh, EveryHeadingOfTheCameraHasATreadInView) {
    // Looking out at angle theta, the camera sees treads between about 1 unit below and 3 above
    // its eye height at the steps' outer part: some flight must cross that band at every angle.
    const float pi = 3.14159265f;
    const float step = 2.0f * pi / spiral_stair::kStepsPerTurn;
    for (int a = 0; a < 360; a += 5) {
        const float theta = a * pi / 180.0f;
        bool seen = false;
        for (int f = 0; f < spiral_stair::kFlights && !seen; ++f) {
            for (int i = 0; i < spiral_stair::kStepCount && !seen; ++i) {
                const float start = -i * step + 2.0f * pi * f / spiral_stair::kFlights;
                const float offset = std::remainder(theta - start, 2.0f * pi);
                const float z = spiral_stair::kTopTreadZ + i * spiral_stair::kRise;
                seen = offset >= -1e-4f && offset <= step + 1e-4f && z > -1.8f && z < 2.2f;
            }
        }
        EXPECT_TRUE(seen) << "no tread ahead at " << a << " degrees";
    }
}

TEST(StairMesh, ShowLoaderReadsTwoSubsets) {
    const std::string x = stair().writeX("SpiralStair");
    std::vector<lv::mesh::Material> materials;
    std::string error;
    auto loaded = lv::mesh::Mesh::decodeX(x.data(), x.size(), &materials, &error);
    ASSERT_TRUE(loaded) << error;
    ASSERT_EQ(loaded->subsetCount(), 2u);
    size_t faces = 0;
    for (uint32_t k = 0; k < 2; ++k) {
        EXPECT_GT(loaded->subsetFaceCount(k), 0u) << "subset " << k;
        faces += loaded->subsetFaceCount(k);
    }
    EXPECT_EQ(faces, stair().faceCount());
    EXPECT_TRUE(loaded->hasNormals());
    EXPECT_TRUE(loaded->hasTexCoords());
}

}  // namespace
