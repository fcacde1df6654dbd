// The kit's mesh shapes: each a closed solid (or the open surface it is meant to be) whose
// windings agree with its normals, and whose X file the show's own loader reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "kit/mesh_builder.h"
#include "kit/mesh_checks.h"
#include "kit/shapes.h"
#include "platform/mesh/mesh.h"

namespace {

// Meshes are built with the kit's shape functions in a MeshBuilder, then judged in three ways: by
// the counts in checkMesh's report, by positions and normals read straight from the builder, and
// by writing X data and decoding it again. A material is added before the shape that uses it,
// because the shape call takes the material's index. The table of shape cases is the only state
// kept between calls, as the tests fill meshes of their own.
constexpr float kPi = std::numbers::pi_v<float>;

XMaterial plain() {
    return XMaterial{"Plain", {0.8f, 0.8f, 0.8f, 1.0f}, 16.0f, {}, {}, ""};
}

// A (3, 2) torus knot, the kind of curve that makes a naive Frenet frame flip.
std::vector<XVec3> knot(int points) {
    std::vector<XVec3> curve;
    for (int i = 0; i < points; ++i) {
        // t stops one step short of a full turn, so the start point (3, 0, 0) is not repeated at
        // the end. The sweeps of this curve pass true for a closed path, which joins the last
        // point back to the first.
        const float t = 2.0f * kPi * static_cast<float>(i) / points;
        const float r = 2.0f + std::cos(3.0f * t);
        curve.push_back({r * std::cos(2.0f * t), r * std::sin(2.0f * t), std::sin(3.0f * t)});
    }
    return curve;
}

// build receives an empty mesh and the index of a material already added to it. closed only
// decides whether the report must also say closed(); the other checks apply to open surfaces too.
struct ShapeCase {
    const char* name;
    std::function<void(MeshBuilder&, uint32_t)> build;
    bool closed;
};

const std::vector<ShapeCase>& shapeCases() {
    static const std::vector<ShapeCase> cases = {
        {"box",
         [](MeshBuilder& m, uint32_t mat) {
             m.addBox({-1, -2, -3}, {1, 2, 3}, mat, 0, 0);
         },
         true},
        {"chamfered box",
         [](MeshBuilder& m, uint32_t mat) {
             kit::addChamferedBox(m, {-1, -0.5f, -2}, {1, 0.5f, 2}, 0.2f, mat, 0);
         },
         true},
        {"lathe sphere",
         [](MeshBuilder& m, uint32_t mat) {
             std::vector<kit::ProfilePoint> profile;
             for (int k = 0; k <= 12; ++k) {
                 const float a = -kPi / 2 + kPi * k / 12.0f;
                 // A profile point is a radius and a height along the axis. In float, cos(pi / 2)
                 // comes out as a tiny nonzero number, so the radius at both poles is set to
                 // exactly 0 to put them on the axis.
                 profile.push_back({k == 0 || k == 12 ? 0.0f : std::cos(a), std::sin(a)});
             }
             kit::addLathe(m, profile, 16, {1, 2, 3}, {0, 0, 1}, mat, 1);
         },
         true},
        {"lathe capsule along x",
         [](MeshBuilder& m, uint32_t mat) {
             // The profile starts and ends at radius 0, which closes both ends of the solid
             // without separate caps.
             kit::addLathe(m, {{0, 0}, {0.3f, 0.05f}, {0.3f, 0.95f}, {0, 1}}, 12, {0, 0, 0},
                           {1, 0, 0}, mat, 0);
         },
         true},
        {"closed knot tube",
         [](MeshBuilder& m, uint32_t mat) {
             kit::addSweptTube(m, knot(200), true, 0.3f, 12, mat, 0);
         },
         true},
        {"open tube with caps",
         [](MeshBuilder& m, uint32_t mat) {
             // The path is open, so the final true asks for the end caps that this case needs to
             // count as closed.
             kit::addSweptTube(m, {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {2, 2, 1}}, false, 0.2f, 8, mat,
                               0, true);
         },
         true},
        {"grid",
         [](MeshBuilder& m, uint32_t mat) {
             // The cross product of the two sides is (0, -8, 0), opposite to the normal asked for,
             // so the winding has to suit the normal argument and not just the order of the sides.
             kit::addGrid(m, {0, 0, 0}, {4, 0, 0}, {0, 0, 2}, 4, 2, mat, 2, {0, 1, 0});
         },
         false},
    };
    return cases;
}

TEST(KitShapes, SolidsAreClosedAndFacesAgreeWithTheirNormals) {
    for (const ShapeCase& c : shapeCases()) {
        MeshBuilder mesh;
        c.build(mesh, mesh.addMaterial(plain()));
        const kit::MeshReport r = kit::checkMesh(mesh);
        // The trace is set after the check so that a failure prints the whole report beside the
        // shape's name.
        SCOPED_TRACE(c.name + std::string(": ") + r.describe());
        // An empty mesh would pass all the zero counts below, so faces must exist first.
        EXPECT_GT(r.faces, 0u);
        EXPECT_EQ(r.degenerateFaces, 0u);
        EXPECT_EQ(r.facesAgainstNormals, 0u);
        EXPECT_EQ(r.misorientedEdges, 0u);
        EXPECT_EQ(r.badNormals, 0u);
        if (c.closed) {
            EXPECT_TRUE(r.closed());
        }
    }
}

TEST(KitShapes, AGridIsOpenAlongItsBorderOnly) {
    MeshBuilder mesh;
    // These are the same sides as in the grid case with the normal reversed, which shows that the
    // normal comes from the argument.
    kit::addGrid(mesh, {0, 0, 0}, {4, 0, 0}, {0, 0, 2}, 4, 2, mesh.addMaterial(plain()), 2,
                 {0, -1, 0});
    const kit::MeshReport r = kit::checkMesh(mesh);
    EXPECT_EQ(r.openEdges, 12u) << r.describe();  // 2 x 4 + 2 x 2 border edges
    for (const XVec3& n : mesh.normals()) EXPECT_FLOAT_EQ(n.y, -1.0f);
    // The surface kind rides in v's integer part.
    for (size_t i = 1; i < mesh.uvs().size(); i += 2) EXPECT_EQ(std::floor(mesh.uvs()[i]), 2.0f);
}

TEST(KitShapes, TubeNormalsPointAwayFromTheCurveAndTheFrameDoesNotFlip) {
    const std::vector<XVec3> curve = knot(240);
    MeshBuilder mesh;
    kit::addSweptTube(mesh, curve, true, 0.25f, 10, mesh.addMaterial(plain()), 0);
    const auto& p = mesh.positions();
    const auto& n = mesh.normals();
    // Vertices lie ring by ring, 10 sides plus one closing vertex, so side s of ring r is at r *
    // 11 + s.
    const size_t ring = 11;
    // The loop ends one ring early because the step check reads ring r + 1; the last ring is
    // compared with the first afterwards.
    for (size_t r = 0; r + 1 < p.size() / ring; ++r) {
        const XVec3 centre = curve[r % curve.size()];
        for (size_t s = 0; s < ring; ++s) {
            const size_t i = r * ring + s;
            const XVec3 out = normalize(p[i] - centre);
            // A cosine of 0.999 allows about 2.6 degrees between the normal and the true outward
            // direction.
            ASSERT_GT(dot(out, n[i]), 0.999f) << "ring " << r;
            ASSERT_NEAR(std::sqrt(dot(p[i] - centre, p[i] - centre)), 0.25f, 1e-4f);
        }
        // Side 0 turns only a little from one ring to the next: no flip, no spin.
        const XVec3 a = n[r * ring], b = n[(r + 1) * ring];
        // 0.9 allows about 26 degrees per step, while a flipped frame would give a value near -1.
        ASSERT_GT(dot(a, b), 0.9f) << "ring " << r;
    }
    // The last ring lies on the first one: the seam closes.
    const size_t last = (p.size() / ring - 1) * ring;
    for (size_t s = 0; s < ring; ++s) {
        const XVec3 d = p[last + s] - p[s];
        // At radius 0.25 this leaves room for a twist of about 0.2 degrees between the two ends of
        // the frame.
        EXPECT_LT(std::sqrt(dot(d, d)), 1e-3f);
    }
}

TEST(KitShapes, RefusesShapesItCannotMake) {
    MeshBuilder mesh;
    // Chamfers of 0.6 from both sides need 1.2, more than the box's edge of 1.
    EXPECT_THROW(kit::addChamferedBox(mesh, {0, 0, 0}, {1, 1, 1}, 0.6f, 0, 0),
                 std::invalid_argument);
    // A single point gives the tube no direction.
    EXPECT_THROW(kit::addSweptTube(mesh, {{0, 0, 0}}, false, 0.1f, 8, 0, 0), std::invalid_argument);
    EXPECT_THROW(kit::addLathe(mesh, {{1, 0}}, 8, {}, {0, 1, 0}, 0, 0), std::invalid_argument);
    // The first cell count is 0, so the grid would have no faces.
    EXPECT_THROW(kit::addGrid(mesh, {}, {1, 0, 0}, {0, 1, 0}, 0, 1, 0, 0, {0, 0, 1}),
                 std::invalid_argument);
}

TEST(KitShapes, WrittenXFilesReadBackThroughTheShowsLoader) {
    MeshBuilder mesh;
    const uint32_t a = mesh.addMaterial(plain());
    XMaterial lit = plain();
    lit.name = "Lit";
    lit.diffuse[0] = 0.25f;
    lit.textureFile = "bg1.png";
    const uint32_t b = mesh.addMaterial(lit);
    // The two shapes differ in material and in surface kind (0 and 3), so each fills a subset of
    // its own.
    kit::addChamferedBox(mesh, {-1, -1, -1}, {1, 1, 1}, 0.25f, a, 0);
    kit::addSweptTube(mesh, knot(60), true, 0.2f, 6, b, 3);
    const std::string x = mesh.writeX("Shapes");

    std::vector<lv::mesh::Material> materials;
    std::string error;
    auto loaded = lv::mesh::Mesh::decodeX(x.data(), x.size(), &materials, &error);
    ASSERT_TRUE(loaded) << error;
    ASSERT_EQ(loaded->subsetCount(), 2u);
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_FLOAT_EQ(materials[1].diffuse[0], 0.25f);
    EXPECT_EQ(materials[1].textureFile, "bg1.png");
    size_t faces = 0;
    for (uint32_t k = 0; k < 2; ++k) faces += loaded->subsetFaceCount(k);
    EXPECT_EQ(faces, mesh.faceCount());
    // Face by face (the loader joins identical vertices, so indices are its own): positions,
    // normals and v's surface kind come through as written, in the written winding.
    const auto& v = loaded->vertices();
    // Subset 0 holds the faces of material a, the first one added.
    const auto& idx = loaded->subsetIndices(0);
    // Counts only the faces of material a, so it gives the place within the subset: corner 1 of
    // face 2 is idx[7].
    size_t face = 0;
    for (const MeshBuilder::Face& f : mesh.faces()) {
        if (f.material != a)
            continue;
        const uint32_t written[3] = {f.a, f.b, f.c};
        for (int k = 0; k < 3; ++k) {
            const lv::mesh::Vertex& got = v[idx[face * 3 + k]];
            const uint32_t w = written[k];
            ASSERT_NEAR(got.position[0], mesh.positions()[w].x, 1e-4f) << "face " << face;
            ASSERT_NEAR(got.position[1], mesh.positions()[w].y, 1e-4f) << "face " << face;
            ASSERT_NEAR(got.normal[2], mesh.normals()[w].z, 1e-4f) << "face " << face;
            // The builder keeps u and v in one flat array, so vertex w has its v at 2 * w + 1.
            ASSERT_NEAR(got.uv[1], mesh.uvs()[2 * w + 1], 1e-4f) << "face " << face;
        }
        ++face;
    }
    // The subset holds no faces beyond those just compared.
    EXPECT_EQ(face * 3, idx.size());
}

TEST(KitShapes, BinaryXFilesLoadToTheSameMeshAsTheirTextTwins) {
    MeshBuilder mesh;
    const uint32_t a = mesh.addMaterial(plain());
    XMaterial lit = plain();
    lit.name = "Lit";
    lit.diffuse[0] = 0.123456f;  // more decimals than the files keep
    // Power and emissive differ from plain(), so a value lost by only one of the two writers shows
    // up below.
    lit.power = 7.5f;
    lit.emissive[2] = 0.5f;
    lit.textureFile = "bg1.png";
    const uint32_t b = mesh.addMaterial(lit);
    kit::addChamferedBox(mesh, {-1, -1, -1}, {1, 1, 1}, 0.25f, a, 0);
    kit::addSweptTube(mesh, knot(60), true, 0.2f, 6, b, 3);
    const std::string text = mesh.writeX("Shapes");
    const std::vector<uint8_t> binary = mesh.writeBinaryX("Shapes");
    EXPECT_LT(binary.size(), text.size());

    std::vector<lv::mesh::Material> fromText, fromBinary;
    std::string error;
    auto t = lv::mesh::Mesh::decodeX(text.data(), text.size(), &fromText, &error);
    ASSERT_TRUE(t) << error;
    auto bin = lv::mesh::Mesh::decodeX(binary.data(), binary.size(), &fromBinary, &error);
    ASSERT_TRUE(bin) << error;

    ASSERT_EQ(fromBinary.size(), fromText.size());
    for (size_t m = 0; m < fromText.size(); ++m) {
        // Exact equality holds only if both forms carry the same rounded number.
        for (int c = 0; c < 4; ++c) EXPECT_EQ(fromBinary[m].diffuse[c], fromText[m].diffuse[c]);
        EXPECT_EQ(fromBinary[m].power, fromText[m].power);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(fromBinary[m].specular[c], fromText[m].specular[c]);
            EXPECT_EQ(fromBinary[m].emissive[c], fromText[m].emissive[c]);
        }
        EXPECT_EQ(fromBinary[m].textureFile, fromText[m].textureFile);
    }
    // 0.123456 rounded to four decimals is 0.1235, so the binary form is rounded like the text.
    EXPECT_FLOAT_EQ(fromBinary[1].diffuse[0], 0.1235f);
    // The same vertices (the text's rounding, to a float's last bit) in the same faces.
    ASSERT_EQ(bin->vertexCount(), t->vertexCount());
    ASSERT_TRUE(bin->hasNormals() && bin->hasTexCoords());
    // Vertices are compared index by index, so their order must match as well as their values.
    for (size_t i = 0; i < t->vertices().size(); ++i) {
        const lv::mesh::Vertex& x = t->vertices()[i];
        const lv::mesh::Vertex& y = bin->vertices()[i];
        for (int c = 0; c < 3; ++c) {
            ASSERT_FLOAT_EQ(y.position[c], x.position[c]) << "vertex " << i;
            ASSERT_FLOAT_EQ(y.normal[c], x.normal[c]) << "vertex " << i;
        }
        ASSERT_FLOAT_EQ(y.uv[0], x.uv[0]) << "vertex " << i;
        ASSERT_FLOAT_EQ(y.uv[1], x.uv[1]) << "vertex " << i;
    }
    ASSERT_EQ(bin->subsetCount(), t->subsetCount());
    for (uint32_t k = 0; k < t->subsetCount(); ++k)
        EXPECT_EQ(bin->subsetIndices(k), t->subsetIndices(k)) << "subset " << k;
}

}  // namespace
