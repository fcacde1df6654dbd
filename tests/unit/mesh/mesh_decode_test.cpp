// X meshes decoded on the CPU: subsets per material, the file's own coordinates, winding and
// texture coordinates, frame transforms, triangulation, materials, and damaged files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/mesh/mesh.h"
#include "support/fixtures.h"

namespace {

using lv::test::meshFixture;

using lv::mesh::Material;
using lv::mesh::Mesh;
using lv::mesh::Vertex;

// Decodes X meshes from bytes in memory and compares geometry, materials and errors with values
// worked out by hand. Text input comes from fixture files, while the compressed and binary
// flavours are assembled in the tests, so they need no binary fixtures. decode() gathers the
// results of one decoder call, decodeFixture() adds a check that a mesh came back, and triangles()
// turns a subset's indices into positions, which keeps most geometry checks independent of how the
// decoder numbers its vertices.
struct Decoded {
    std::unique_ptr<Mesh> mesh;
    std::vector<Material> materials;
    std::string error;
};

Decoded decode(const std::string& bytes) {
    Decoded d;
    d.mesh = Mesh::decodeX(bytes.data(), bytes.size(), &d.materials, &d.error);
    return d;
}

Decoded decodeFixture(const std::string& name) {
    Decoded d = decode(meshFixture(name));
    // A fatal assertion cannot be used in a function that returns a value, so this only records
    // the failure. Callers must still assert that mesh is not null before they dereference it.
    EXPECT_NE(d.mesh, nullptr) << name << ": " << d.error;
    return d;
}

using Vec3 = std::array<float, 3>;

// The triangles of subset k as corner positions, in drawing order.
std::vector<std::array<Vec3, 3>> triangles(const Mesh& mesh, uint32_t k) {
    std::vector<std::array<Vec3, 3>> out;
    const std::vector<uint32_t>& idx = mesh.subsetIndices(k);
    // Testing i + 2 leaves out an incomplete triple at the end: with 7 indices the loop takes 0 to
    // 5 and stops at 6. A caller that cares about the count has to check it separately.
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        std::array<Vec3, 3> t;
        for (int c = 0; c < 3; ++c) {
            const Vertex& v = mesh.vertices().at(idx[i + c]);
            t[c] = {v.position[0], v.position[1], v.position[2]};
        }
        out.push_back(t);
    }
    return out;
}

void expectVec(const float* got, Vec3 want, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " component " << i;
}

void expectTriangle(const std::array<Vec3, 3>& got, const std::array<Vec3, 3>& want) {
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[c][i], want[c][i], 1e-5f) << "corner " << c << " component " << i;
}

void expectColor(const float* got, std::array<float, 4> want, const char* what) {
    // Allows four units in the last place instead of a fixed tolerance, which suits colours that
    // are copied and not computed. Four components are read, so got must point at a full RGBA
    // value.
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << what << " component " << i;
}

// ---------------------------------------------------------------------------------------------
// Coordinates, winding and texture coordinates are the file's own.

TEST(MeshDecode, KeepsTheFilesCoordinatesWindingAndTexCoords) {
    Decoded d = decodeFixture("handedness.x");
    ASSERT_NE(d.mesh, nullptr);
    ASSERT_EQ(d.mesh->subsetCount(), 1u);
    ASSERT_EQ(d.mesh->subsetFaceCount(0), 1u);
    EXPECT_TRUE(d.mesh->hasNormals());
    EXPECT_TRUE(d.mesh->hasTexCoords());

    // Corners in the file's order: no z negated, no reversal of the winding.
    const std::vector<uint32_t>& idx = d.mesh->subsetIndices(0);
    // The exact count guards the three index reads below.
    ASSERT_EQ(idx.size(), 3u);
    const Vertex& a = d.mesh->vertices().at(idx[0]);
    const Vertex& b = d.mesh->vertices().at(idx[1]);
    const Vertex& c = d.mesh->vertices().at(idx[2]);
    expectVec(a.position, {0, 0, 0}, "p0");
    expectVec(b.position, {1, 0, 0}, "p1");
    expectVec(c.position, {0, 2, 3}, "p2");
    // The three normals differ and have unit length already (0.36 + 0.64 = 1), so normalising
    // leaves them alone, while a negated z or two swapped corners would show.
    expectVec(a.normal, {0, 0, -1}, "n0");
    expectVec(b.normal, {0.6f, 0, -0.8f}, "n1");
    expectVec(c.normal, {0, 0.6f, 0.8f}, "n2");
    // v = 0 stays the top of the image.
    EXPECT_NEAR(a.uv[0], 0.0f, 1e-6f);
    EXPECT_NEAR(a.uv[1], 0.0f, 1e-6f);
    EXPECT_NEAR(b.uv[0], 1.0f, 1e-6f);
    EXPECT_NEAR(b.uv[1], 0.0f, 1e-6f);
    // An upside-down v would give 0.25 here instead of 0.75, and 1 instead of 0 at the other two
    // corners.
    EXPECT_NEAR(c.uv[0], 0.25f, 1e-6f);
    EXPECT_NEAR(c.uv[1], 0.75f, 1e-6f);

    // Corner b sets the largest x, and corner c the largest y and z, so the upper corner of the
    // box is no single vertex.
    lv::math::Vec3 lo, hi;
    d.mesh->bounds(&lo, &hi);
    EXPECT_FLOAT_EQ(lo.x, 0.0f);
    EXPECT_FLOAT_EQ(lo.y, 0.0f);
    EXPECT_FLOAT_EQ(lo.z, 0.0f);
    EXPECT_FLOAT_EQ(hi.x, 1.0f);
    EXPECT_FLOAT_EQ(hi.y, 2.0f);
    EXPECT_FLOAT_EQ(hi.z, 3.0f);
}

TEST(MeshDecode, MissingNormalsAndTexCoordsAreZero) {
    Decoded d = decodeFixture("no_normals_uv.x");
    ASSERT_NE(d.mesh, nullptr);
    EXPECT_FALSE(d.mesh->hasNormals());
    EXPECT_FALSE(d.mesh->hasTexCoords());
    ASSERT_EQ(d.mesh->vertexCount(), 3u);
    // Absent attributes must read as real zeros, not as leftover memory, because Vertex has the
    // fields whether or not the file fills them.
    for (const Vertex& v : d.mesh->vertices()) {
        expectVec(v.normal, {0, 0, 0}, "normal");
        EXPECT_EQ(v.uv[0], 0.0f);
        EXPECT_EQ(v.uv[1], 0.0f);
    }
    ASSERT_EQ(triangles(*d.mesh, 0).size(), 1u);
    expectTriangle(triangles(*d.mesh, 0)[0], {{{-1, -2, -3}, {4, 5, 6}, {0.5f, 0.5f, 0.5f}}});
}

// ---------------------------------------------------------------------------------------------
// Subsets: subset k holds the faces of material k, in file order.

TEST(MeshDecode, SubsetKHoldsTheFacesOfMaterialKInFileOrder) {
    Decoded d = decodeFixture("materials.x");
    ASSERT_NE(d.mesh, nullptr);
    ASSERT_EQ(d.mesh->subsetCount(), 2u);
    ASSERT_EQ(d.materials.size(), 2u);
    // Faces 0 and 2 use material 1, faces 1 and 3 material 0.
    auto s0 = triangles(*d.mesh, 0);
    auto s1 = triangles(*d.mesh, 1);
    ASSERT_EQ(s0.size(), 2u);
    ASSERT_EQ(s1.size(), 2u);
    // Faces are regrouped but keep their relative order: s0 holds file faces 1 and 3, s1 faces 0
    // and 2. Corner (1,1,0) occurs twice in s0 and (1,0,0) twice in s1, so six corners make five
    // vertices in each. Four positions are used by both subsets and stored twice, which turns six
    // distinct positions into ten vertices.
    expectTriangle(s0[0], {{{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}});
    expectTriangle(s0[1], {{{2, 0, 0}, {1, 1, 0}, {2, 1, 0}}});
    expectTriangle(s1[0], {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}});
    expectTriangle(s1[1], {{{1, 0, 0}, {1, 1, 0}, {2, 0, 0}}});
    // Corners shared within a subset are one vertex: five for each subset here.
    EXPECT_EQ(d.mesh->vertexCount(), 10u);
}

TEST(MeshDecode, UnusedMaterialsKeepTheirPlaceAsEmptySubsets) {
    Decoded d = decodeFixture("unused_material.x");
    ASSERT_NE(d.mesh, nullptr);
    ASSERT_EQ(d.mesh->subsetCount(), 4u);
    ASSERT_EQ(d.materials.size(), 4u);
    EXPECT_EQ(d.mesh->subsetFaceCount(0), 1u);
    EXPECT_EQ(d.mesh->subsetFaceCount(1), 0u);
    EXPECT_EQ(d.mesh->subsetFaceCount(2), 2u);
    // The last material is unused as well. Counting subsets from the highest material a face
    // refers to, which is 2, would give three instead of four.
    EXPECT_EQ(d.mesh->subsetFaceCount(3), 0u);
    EXPECT_TRUE(d.mesh->subsetIndices(1).empty());
    // The materials stay in list order, so the unused ones do not shift the others.
    expectColor(d.materials[0].diffuse, {1, 0, 0, 1}, "m0");
    expectColor(d.materials[1].diffuse, {0, 1, 0, 1}, "m1");
    expectColor(d.materials[2].diffuse, {0, 0, 1, 1}, "m2");
    expectColor(d.materials[3].diffuse, {1, 1, 0, 1}, "m3");
    EXPECT_EQ(d.materials[1].textureFile, "unused.png");
    auto s2 = triangles(*d.mesh, 2);
    ASSERT_EQ(s2.size(), 2u);
    expectTriangle(s2[0], {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}});
    expectTriangle(s2[1], {{{0, 0, 0}, {1, 1, 0}, {1, 0, 0}}});
    // Out-of-range subsets are empty, not a crash.
    EXPECT_EQ(d.mesh->subsetFaceCount(4), 0u);
    // Index 4, checked above, equals the subset count and is the first one out of range, the value
    // an off-by-one bound would let through.
    EXPECT_TRUE(d.mesh->subsetIndices(99).empty());
}

TEST(MeshDecode, PolygonsBecomeFansFromTheirFirstCorner) {
    Decoded d = decodeFixture("quads.x");
    ASSERT_NE(d.mesh, nullptr);
    // quad (2 triangles) + pentagon (3) + triangle (1)
    auto s0 = triangles(*d.mesh, 0);
    ASSERT_EQ(s0.size(), 6u);
    // quad 0,3,2,1 -> (0,3,2) (0,2,1)
    expectTriangle(s0[0], {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}});
    // Triangle i of a fan takes corners 0, i + 1 and i + 2 of the polygon, so n corners give n - 2
    // triangles with the polygon's winding.
    expectTriangle(s0[1], {{{0, 0, 0}, {1, 1, 0}, {1, 0, 0}}});
    // pentagon 4,7,6,5,1 -> (4,7,6) (4,6,5) (4,5,1)
    expectTriangle(s0[2], {{{3, 0, 0}, {2.5f, 1.5f, 0}, {3.5f, 1.5f, 0}}});
    expectTriangle(s0[3], {{{3, 0, 0}, {3.5f, 1.5f, 0}, {4, 0.5f, 0}}});
    expectTriangle(s0[4], {{{3, 0, 0}, {4, 0.5f, 0}, {1, 0, 0}}});
    // The separate triangle has the same corners as the quad's second half, s0[1]. Repeated faces
    // are kept, not merged, hence six triangles and not five.
    expectTriangle(s0[5], {{{0, 0, 0}, {1, 1, 0}, {1, 0, 0}}});
}

// ---------------------------------------------------------------------------------------------
// Frames: each mesh goes through its frames' matrices, innermost first (row vectors).

TEST(MeshDecode, AppliesFrameTransformsInnermostFirst) {
    Decoded d = decodeFixture("frames.x");
    ASSERT_NE(d.mesh, nullptr);
    ASSERT_EQ(d.mesh->subsetCount(), 2u);
    ASSERT_EQ(d.materials.size(), 2u);
    // A frame's own mesh comes before its child frames' meshes.
    expectColor(d.materials[0].diffuse, {0, 1, 0, 1}, "root mesh material");
    expectColor(d.materials[1].diffuse, {1, 0, 0, 1}, "child mesh material");

    // Root mesh: p * Root, Root = rotate 90 degrees about z, then move +10 in x.
    auto root = triangles(*d.mesh, 0);
    ASSERT_EQ(root.size(), 1u);
    // Root sends (x, y, z) to (10 - y, x, z), so (0,1,0) becomes (9,0,0). Moving before rotating
    // would put the origin at (0,10,0) instead of (10,0,0).
    expectTriangle(root[0], {{{10, 0, 0}, {9, 0, 0}, {10, 1, 0}}});

    // Child mesh: p * Child * Root. (1,0,0) -> (2,5,0) -> (5,2,0); (0,1,0) -> (0,7,0) ->
    // (3,0,0); (0,0,1) -> (0,5,2) -> (5,0,2).
    auto child = triangles(*d.mesh, 1);
    ASSERT_EQ(child.size(), 1u);
    // Child doubles the point and adds 5 to y. Applying Root first would take (1,0,0) to (10,1,0)
    // and then to (20,7,0), far from the expected (5,2,0).
    expectTriangle(child[0], {{{5, 2, 0}, {3, 0, 0}, {5, 0, 2}}});

    // Normals turn with the frames (and stay unit length despite the scale).
    const std::vector<uint32_t>& idx = d.mesh->subsetIndices(1);
    // A direction takes the rotation, x to y and y to -x, but not the translations, and without
    // normalising the child's scale would leave a length of 2. Plain indexing is enough here
    // because triangles() has already passed the same indices through at().
    expectVec(d.mesh->vertices()[idx[0]].normal, {0, 1, 0}, "n0");
    expectVec(d.mesh->vertices()[idx[1]].normal, {-1, 0, 0}, "n1");
    expectVec(d.mesh->vertices()[idx[2]].normal, {0, 0, -1}, "n2");

    lv::math::Vec3 lo, hi;
    d.mesh->bounds(&lo, &hi);
    // The box covers both subsets after their transforms: x runs from the child's corner at 3 to
    // the root's at 10, and only the child reaches 2 in y and z.
    EXPECT_FLOAT_EQ(lo.x, 3.0f);
    EXPECT_FLOAT_EQ(hi.x, 10.0f);
    EXPECT_FLOAT_EQ(lo.y, 0.0f);
    EXPECT_FLOAT_EQ(hi.y, 2.0f);
    EXPECT_FLOAT_EQ(lo.z, 0.0f);
    EXPECT_FLOAT_EQ(hi.z, 2.0f);
}

// ---------------------------------------------------------------------------------------------
// Materials.

TEST(MeshDecode, ReadsEveryMaterialColourPowerAndNoTexture) {
    Decoded d = decodeFixture("materials.x");
    ASSERT_EQ(d.materials.size(), 2u);
    const Material& orange = d.materials[0];
    // The red, green and blue values differ within each colour and between the three colours, so
    // swapped channels or swapped fields would be noticed.
    expectColor(orange.diffuse, {0.8f, 0.5f, 0.1f, 1.0f}, "diffuse");
    // The format stores specular and emissive as three floats without alpha; the 1 expected in the
    // fourth place is filled in by the decoder.
    expectColor(orange.specular, {0.3f, 0.4f, 0.5f, 1.0f}, "specular");
    expectColor(orange.emissive, {0.1f, 0.2f, 0.3f, 1.0f}, "emissive");
    // The format has no ambient colour.
    expectColor(orange.ambient, {0, 0, 0, 0}, "ambient");
    EXPECT_FLOAT_EQ(orange.power, 12.5f);
    EXPECT_TRUE(orange.textureFile.empty());
    // Diffuse does carry its own alpha in the file, and 0.5 shows that it is read and not replaced
    // by 1.
    expectColor(d.materials[1].diffuse, {0, 0, 1, 0.5f}, "diffuse alpha");
    EXPECT_FLOAT_EQ(d.materials[1].power, 1.0f);
    EXPECT_TRUE(d.materials[1].textureFile.empty());
}

TEST(MeshDecode, EachMaterialNamesItsOwnTextureFile) {
    Decoded d = decodeFixture("shared_texture.x");
    ASSERT_EQ(d.materials.size(), 3u);
    // Two materials naming the same picture stay two entries, since the position in the list is
    // also the subset number.
    EXPECT_EQ(d.materials[0].textureFile, "shared.png");
    EXPECT_EQ(d.materials[1].textureFile, "shared.png");
    EXPECT_TRUE(d.materials[2].textureFile.empty());
    ASSERT_NE(d.mesh, nullptr);
    EXPECT_TRUE(d.mesh->hasTexCoords());
    // v = 0 is the top row: the vertex at y = 1 carries v = 0 as the file says.
    const Vertex& top = d.mesh->vertices().at(d.mesh->subsetIndices(0).at(1));
    expectVec(top.position, {0, 1, 0}, "p");
    EXPECT_NEAR(top.uv[1], 0.0f, 1e-6f);
}

TEST(MeshDecode, ReadsMSZipCompressedFiles) {
    // The compressed flavour: the text body, deflated, in one "CK" block.
    const std::string text = meshFixture("materials.x");
    // Drops the text header line, because the compressed file gets its own 16-byte header below.
    const std::string body = text.substr(text.find('\n') + 1);
    // The bound plus some slack gives deflate room to finish in a single call; with too little
    // space it would not return Z_STREAM_END.
    std::vector<unsigned char> packed(compressBound(body.size()) + 16);
    z_stream z{};
    // Negative window bits select raw deflate, with no zlib header or checksum, which is what
    // follows the "CK" mark in such a block.
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    z.avail_in = static_cast<uInt>(body.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    const size_t packedSize = z.total_out;
    deflateEnd(&z);

    std::string file = "xof 0303tzip0032";
    auto put16 = [&](uint32_t v) {
        file.push_back(static_cast<char>(v & 0xff));
        file.push_back(static_cast<char>((v >> 8) & 0xff));
    };
    // The whole size includes the 16 header bytes and is a 32-bit little-endian number written as
    // two halves. A body of 1000 bytes gives 1016, or 0x03F8, stored as F8 03 00 00. The block
    // sizes after it have 16 bits each, so a single block works only while the body is small
    // enough; put16 drops higher bits silently.
    put16(static_cast<uint32_t>((body.size() + 16) & 0xffff));  // whole size, low then high
    put16(static_cast<uint32_t>((body.size() + 16) >> 16));
    put16(static_cast<uint32_t>(body.size()));  // this block, uncompressed
    put16(static_cast<uint32_t>(packedSize));   // this block, compressed, after "CK"
    file += "CK";
    file.append(reinterpret_cast<const char*>(packed.data()), packedSize);

    Decoded d = decode(file);
    ASSERT_NE(d.mesh, nullptr) << d.error;
    ASSERT_EQ(d.mesh->subsetCount(), 2u);
    // The same two faces per subset as when the plain text file is decoded.
    EXPECT_EQ(d.mesh->subsetFaceCount(0), 2u);
    EXPECT_EQ(d.mesh->subsetFaceCount(1), 2u);
    expectColor(d.materials[0].diffuse, {0.8f, 0.5f, 0.1f, 1.0f}, "diffuse");
}

// The binary flavour: tokens of names, braces and lists of integers and floats.
class BinaryX {
public:
    // The header ends in 0032 for 32-bit floats, which is why floats() writes four bytes per
    // value. The token methods return the builder, so a chain of calls reads in file order.
    BinaryX() : bytes_("xof 0303bin 0032") {}
    BinaryX& name(const std::string& n) {
        // A name is token 1, a 32-bit length and the characters without a terminator: "Mesh"
        // becomes 01 00, 04 00 00 00, then the four letters.
        word(1);
        dword(static_cast<uint32_t>(n.size()));
        bytes_ += n;
        return *this;
    }
    // A string token ends with the token that follows it in the template (a semicolon here).
    BinaryX& string(const std::string& text) {
        word(2);
        dword(static_cast<uint32_t>(text.size()));
        bytes_ += text;
        return word(0x14);
    }
    BinaryX& open() { return word(0x0a); }
    BinaryX& close() { return word(0x0b); }
    BinaryX& ints(std::initializer_list<uint32_t> values) {
        // One token covers a whole list, with its count before the values, so neighbouring integer
        // fields of a template can share a list. ints({3}) writes 06 00, 01 00 00 00, 03 00 00 00.
        word(6);
        dword(static_cast<uint32_t>(values.size()));
        for (uint32_t v : values) dword(v);
        return *this;
    }
    BinaryX& floats(std::initializer_list<float> values) {
        word(7);
        dword(static_cast<uint32_t>(values.size()));
        for (float v : values) {
            uint32_t bits = 0;
            // Copying the bytes gets the float's bit pattern without breaking the aliasing rules:
            // 1.0f is 0x3F800000 and dword() stores it as 00 00 80 3F.
            std::memcpy(&bits, &v, 4);
            dword(bits);
        }
        return *this;
    }
    // The reference points into the builder and is valid only as long as the builder lives.
    const std::string& bytes() const { return bytes_; }

private:
    BinaryX& word(uint16_t v) {
        // Splitting by shifts puts the low byte first whatever the byte order of the host; dword()
        // does the same for four bytes.
        bytes_.push_back(static_cast<char>(v & 0xff));
        bytes_.push_back(static_cast<char>(v >> 8));
        return *this;
    }
    void dword(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    }
    std::string bytes_;
};

TEST(MeshDecode, ReadsBinaryFilesTheSameWay) {
    // handedness.x's triangle, with a second, unused material.
    BinaryX x;
    x.name("Mesh").name("tri").open();
    // Three vertices as nine floats, then the faces in one list: one face, three corners, vertices
    // 0, 1 and 2.
    x.ints({3}).floats({0, 0, 0, 1, 0, 0, 0, 2, 3}).ints({1, 3, 0, 1, 2});
    x.name("MeshTextureCoords").open().ints({3}).floats({0, 0, 1, 0, 0.25f, 0.75f}).close();
    // Two materials, one face entry, and face 0 uses material 0, which leaves material 1 without
    // faces.
    x.name("MeshMaterialList").open().ints({2, 1, 0});
    // Eleven floats in template order: diffuse RGBA, power (4 here), specular RGB, emissive RGB.
    x.name("Material").open().floats({0.8f, 0.5f, 0.1f, 1, 4, 0, 0, 0, 0, 0, 0});
    // The first close ends the texture name and the second the material around it. Opens and
    // closes must balance by hand, as the builder does not track nesting.
    x.name("TextureFilename").open().string("brick.png").close().close();
    x.name("Material").open().floats({0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}).close();
    x.close().close();

    Decoded d = decode(x.bytes());
    ASSERT_NE(d.mesh, nullptr) << d.error;
    ASSERT_EQ(d.mesh->subsetCount(), 2u);
    EXPECT_EQ(d.mesh->subsetFaceCount(1), 0u);
    auto s0 = triangles(*d.mesh, 0);
    ASSERT_EQ(s0.size(), 1u);
    expectTriangle(s0[0], {{{0, 0, 0}, {1, 0, 0}, {0, 2, 3}}});
    const Vertex& c = d.mesh->vertices().at(d.mesh->subsetIndices(0)[2]);
    EXPECT_NEAR(c.uv[0], 0.25f, 1e-6f);
    EXPECT_NEAR(c.uv[1], 0.75f, 1e-6f);
    ASSERT_EQ(d.materials.size(), 2u);
    expectColor(d.materials[0].diffuse, {0.8f, 0.5f, 0.1f, 1.0f}, "diffuse");
    EXPECT_FLOAT_EQ(d.materials[0].power, 4.0f);
    EXPECT_EQ(d.materials[0].textureFile, "brick.png");
    expectColor(d.materials[1].diffuse, {0, 0, 1, 1}, "unused material");
}

// ---------------------------------------------------------------------------------------------
// Damaged input is an error with a reason, never a crash.

TEST(MeshDecode, RejectsDamagedFilesWithAReason) {
    const std::string handedness = meshFixture("handedness.x");
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Strings holding zero bytes need an explicit length, or they would end at the first zero. In
    // the broken block, "a" (0x61) announces a final stored deflate block, whose length 0x6362 and
    // check value 0x6564 are not complements, so inflating fails. A file with only a header is
    // also an error, not an empty mesh.
    const Case cases[] = {
        {"truncated text", meshFixture("malformed_truncated.x")},
        {"index past the vertex list", meshFixture("malformed_bad_index.x")},
        {"empty", std::string()},
        {"shorter than a header", std::string("xof 0303")},
        {"not an X file", std::string("\x89PNG\r\n\x1a\n0123456789abcdef0123", 28)},
        {"unknown flavour", "xof 0303abcd0032\nMesh m { 0;; 0;; }\n"},
        {"header only", "xof 0303txt 0032\n"},
        {"cut in half", handedness.substr(0, handedness.size() / 2)},
        {"compressed flavour with a broken block",
         std::string("xof 0303tzip0032\x10\0\0\0\x08\0\x05\0CKabcde", 32)},
    };
    for (const Case& c : cases) {
        // Starting with one entry proves that a failed decode clears the list; an empty vector
        // would pass the check below even if the decoder never touched it.
        std::vector<Material> materials{Material{}};
        std::string error;
        std::unique_ptr<Mesh> mesh =
            Mesh::decodeX(c.bytes.data(), c.bytes.size(), &materials, &error);
        EXPECT_EQ(mesh, nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(materials.empty()) << c.what;
    }
    std::string error;
    // With no data at all the decoder must still give a reason, and here it must also cope with a
    // null material list.
    EXPECT_EQ(Mesh::decodeX(nullptr, 0, nullptr, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
