// "tunnel.x" and "shipment.x" as the content tool builds them: every part a closed solid whose
// windings agree with its normals, each material carrying the surface kind tunnel.fx reads,
// the wall facing the camera inside it, and the scene's camera and cargo clear of the wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "kit/mesh_builder.h"
#include "kit/mesh_checks.h"
#include "motion/tunnel_motion.h"
#include "platform/mesh/mesh.h"
#include "tunnel/tunnel_shapes.h"

namespace {

constexpr float kMajorRadius = 2.45f;  // the tube's centre line, about the vertical axis
constexpr float kTubeRadius = 1.0f;
constexpr float kRibDepth = 0.085f;

// Distance of a point from the tube's centre line.
float fromCentreLine(XVec3 p) {
    const float radial = std::sqrt(p.x * p.x + p.z * p.z) - kMajorRadius;
    return std::sqrt(radial * radial + p.y * p.y);
}

struct Part {
    const char* name;
    const MeshBuilder* mesh;
    int material;
    std::vector<int> kinds;  // the surface kinds its faces may carry
};

class TunnelMeshes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tunnelMesh = new MeshBuilder(tunnel::buildTunnel());
        shipmentMesh = new MeshBuilder(tunnel::buildShipment());
    }
    static void TearDownTestSuite() {
        delete tunnelMesh;
        delete shipmentMesh;
    }
    static std::vector<Part> parts() {
        return {{"wall", tunnelMesh, tunnel::WallMaterial, {tunnel::Wall}},
                {"ribs", tunnelMesh, tunnel::RibMaterial, {tunnel::Rib}},
                {"light strips", tunnelMesh, tunnel::LightMaterial, {tunnel::LightStrip}},
                {"container shell", shipmentMesh, 0, {tunnel::Shell, tunnel::CorrugatedSide}},
                {"container frame", shipmentMesh, 1, {tunnel::Frame}}};
    }
    static MeshBuilder* tunnelMesh;
    static MeshBuilder* shipmentMesh;
};
MeshBuilder* TunnelMeshes::tunnelMesh = nullptr;
MeshBuilder* TunnelMeshes::shipmentMesh = nullptr;

TEST_F(TunnelMeshes, EveryPartIsAClosedSolidWoundAsItsNormalsSay) {
    for (const Part& part : parts()) {
        const kit::MeshReport r = kit::checkMesh(*part.mesh, 1e-4f, part.material);
        SCOPED_TRACE(part.name + std::string(": ") + r.describe());
        EXPECT_GT(r.faces, 0u);
        EXPECT_TRUE(r.solid()) << r.describe();
    }
}

TEST_F(TunnelMeshes, EachMaterialCarriesTheSurfaceKindTheEffectReads) {
    for (const Part& part : parts()) {
        SCOPED_TRACE(part.name);
        const MeshBuilder& m = *part.mesh;
        std::vector<int> seen;
        for (const MeshBuilder::Face& f : m.faces()) {
            if (static_cast<int>(f.material) != part.material)
                continue;
            // A face is one surface: its three corners carry the same kind.
            const float va = m.uvs()[2 * f.a + 1];
            const int kind = static_cast<int>(std::floor(va + 0.0005f));
            for (uint32_t i : {f.a, f.b, f.c}) {
                const float v = m.uvs()[2 * i + 1];
                // The effect reads floor(v + 0.0005): the local part must stay clear of the
                // next kind.
                ASSERT_EQ(std::floor(v + 0.0005f), static_cast<float>(kind)) << "vertex " << i;
                ASSERT_LT(v - kind, 0.9995f) << "vertex " << i;
            }
            ASSERT_NE(std::find(part.kinds.begin(), part.kinds.end(), kind), part.kinds.end())
                << "kind " << kind;
            if (std::find(seen.begin(), seen.end(), kind) == seen.end())
                seen.push_back(kind);
        }
        EXPECT_EQ(seen.size(), part.kinds.size());
    }
}

TEST_F(TunnelMeshes, TheWallsAndRibsCoordinateAroundTheTubeIsTheAngleTheStripsGlowAt) {
    // tunnel.fx lights the wall and the ribs next to the strips from their coordinate around
    // the tube (the wall's u, the ribs' local v) in turns from the outward side, upwards; the
    // strips must sit at the turns it names.
    const MeshBuilder& m = *tunnelMesh;
    const float kStripTurns[3] = {0.25f, 0.59f, 0.91f};
    auto turnOf = [](XVec3 p) {
        const float radial = std::sqrt(p.x * p.x + p.z * p.z) - kMajorRadius;
        const float turn = std::atan2(p.y, radial) / (2.0f * std::numbers::pi_v<float>);
        return turn < 0.0f ? turn + 1.0f : turn;
    };
    auto sameTurn = [](float a, float b) {
        const float d = std::abs(a - b);
        return std::min(d, 1.0f - d) < 0.004f;
    };
    size_t wall = 0, ribs = 0, strips = 0;
    for (const MeshBuilder::Face& f : m.faces()) {
        for (uint32_t i : {f.a, f.b, f.c}) {
            const XVec3 p = m.positions()[i];
            if (f.material == tunnel::WallMaterial) {
                ASSERT_TRUE(sameTurn(m.uvs()[2 * i], turnOf(p))) << "wall vertex " << i;
                ++wall;
            } else if (f.material == tunnel::RibMaterial) {
                const float local = m.uvs()[2 * i + 1] - static_cast<float>(tunnel::Rib);
                // The hoop's section centre is what runs around the tube; its vertices are
                // off it by the section's radius, a few hundredths of a turn at most.
                const float d = std::abs(local - turnOf(p));
                ASSERT_LT(std::min(d, 1.0f - d), 0.012f) << "rib vertex " << i;
                ++ribs;
            } else {
                const float t = turnOf(p);
                ASSERT_TRUE(std::any_of(std::begin(kStripTurns), std::end(kStripTurns),
                                        [&](float s) {
                                            const float d = std::abs(s - t);
                                            return std::min(d, 1.0f - d) < 0.01f;
                                        }))
                    << "strip vertex " << i << " at turn " << t;
                ++strips;
            }
        }
    }
    EXPECT_GT(wall, 0u);
    EXPECT_GT(ribs, 0u);
    EXPECT_GT(strips, 0u);
}

TEST_F(TunnelMeshes, TheWallFacesItsCentreLineAndTheFittingsStayInsideIt) {
    const MeshBuilder& m = *tunnelMesh;
    for (const MeshBuilder::Face& f : m.faces()) {
        for (uint32_t i : {f.a, f.b, f.c}) {
            const XVec3 p = m.positions()[i];
            const float d = fromCentreLine(p);
            if (f.material == tunnel::WallMaterial) {
                ASSERT_NEAR(d, kTubeRadius, 1e-4f);
                // The camera rides inside: the wall's normals point back to the centre line.
                const float theta = std::atan2(p.z, p.x);
                const XVec3 centre{kMajorRadius * std::cos(theta), 0.0f,
                                   kMajorRadius * std::sin(theta)};
                ASSERT_GT(dot(m.normals()[i], normalize(centre - p)), 0.99f);
            } else {
                // Ribs and strips stand no more than a rib's depth out of the wall and are sunk
                // no more than a few hundredths into it.
                ASSERT_GT(d, kTubeRadius - kRibDepth - 1e-4f);
                ASSERT_LT(d, kTubeRadius + 0.08f);
            }
        }
    }
}

TEST_F(TunnelMeshes, TheCameraAndTheCargoStayClearOfTheRibsThroughTheScene) {
    // Cargo: every vertex of the shipment, placed as the scene places it, every 250 ms of its
    // window (orders 30 to 37, 116.25 s to 146.25 s). The tunnel only turns about the vertical
    // axis, which keeps the distance from its centre line, so world positions can be measured
    // directly.
    const MeshBuilder& cargo = *shipmentMesh;
    float nearestWall = 10.0f;
    for (uint32_t now = 110000; now <= 150000; now += 250) {
        const TunnelFrame frame = tunnelCamera(now);
        ASSERT_LT(fromCentreLine({frame.eye.x, frame.eye.y, frame.eye.z}),
                  kTubeRadius - kRibDepth - 0.2f)
            << now;
        const float* w = frame.shipmentWorld.data();
        for (const XVec3& p : cargo.positions()) {
            const XVec3 q{p.x * w[0] + p.y * w[4] + p.z * w[8] + w[12],
                          p.x * w[1] + p.y * w[5] + p.z * w[9] + w[13],
                          p.x * w[2] + p.y * w[6] + p.z * w[10] + w[14]};
            nearestWall = std::min(nearestWall, kTubeRadius - kRibDepth - fromCentreLine(q));
        }
    }
    EXPECT_GT(nearestWall, 0.05f);
}

TEST_F(TunnelMeshes, TheShowsLoaderReadsThemBackWithTheirMaterials) {
    for (const MeshBuilder* m : {tunnelMesh, shipmentMesh}) {
        const std::string x = m->writeX("Check");
        std::vector<lv::mesh::Material> materials;
        std::string error;
        auto mesh = lv::mesh::Mesh::decodeX(x.data(), x.size(), &materials, &error);
        ASSERT_NE(mesh, nullptr) << error;
        ASSERT_EQ(mesh->subsetCount(), m->materials().size());
        for (uint32_t k = 0; k < mesh->subsetCount(); ++k) {
            size_t faces = 0;
            for (const MeshBuilder::Face& f : m->faces()) faces += f.material == k ? 1 : 0;
            EXPECT_EQ(mesh->subsetFaceCount(k), faces) << m->materials()[k].name;
        }
        EXPECT_TRUE(mesh->hasNormals());
        EXPECT_TRUE(mesh->hasTexCoords());
    }
}

}  // namespace
