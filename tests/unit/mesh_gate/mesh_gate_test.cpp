// Damaged and unsupported X files: each one refused with its reason, none read past its end
// (this runs under ASan and UBSan).
#include <gtest/gtest.h>
#include <zlib.h>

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

// `text` with its first `from` (after `after`, when given) replaced by `to`.
std::string edit(std::string text, const std::string& from, const std::string& to,
                 const std::string& after = {}) {
    // An empty `after` searches from the beginning. A missing one leaves npos here, the next find
    // then fails too, and the text comes back unedited with both failures recorded, since EXPECT
    // does not stop the function.
    const size_t start = after.empty() ? 0 : text.find(after);
    EXPECT_NE(start, std::string::npos) << after;
    const size_t at = text.find(from, start);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Widens each character by a zero high byte behind the FF FE mark, which is right for ASCII input
// only.
std::string utf16le(const std::string& ascii) {
    std::string out("\xFF\xFE", 2);
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// Binary tokens, little-endian.
struct Bin {
    // The 16-byte file header; the token methods append behind it and return *this, so that an
    // object can be written as one chain.
    std::string bytes = "xof 0303bin 0032";
    Bin& word(uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xff));
        bytes.push_back(static_cast<char>(v >> 8));
        return *this;
    }
    Bin& dword(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        return *this;
    }
    // Token 1, a 32-bit length, then the characters with no terminator, so a reader has only the
    // length to find the end by.
    Bin& name(const std::string& n) {
        word(1).dword(static_cast<uint32_t>(n.size()));
        bytes += n;
        return *this;
    }
    // Token 6, the number of values, then 32 bits for each; five values take 2 + 4 + 20 = 26
    // bytes.
    Bin& ints(std::initializer_list<uint32_t> values) {
        word(6).dword(static_cast<uint32_t>(values.size()));
        for (uint32_t v : values) dword(v);
        return *this;
    }
    Bin& floats(std::initializer_list<float> values) {
        word(7).dword(static_cast<uint32_t>(values.size()));
        for (float v : values) {
            // Copies the float's bit pattern, as a cast to uint32_t would convert the value
            // instead: 1.0f must go out as 0x3F800000.
            uint32_t bits = 0;
            std::memcpy(&bits, &v, 4);
            dword(bits);
        }
        return *this;
    }
};

// One triangle, in binary, up to the end of its faces.
Bin binaryTriangle() {
    // The Mesh object opened by 0x0a is left open: callers add children or damage, and have to
    // append 0x0b themselves to close it. The final list reads as one face, three corners,
    // vertices 0, 1 and 2. It must stay the last thing written, because two damaged variants cut
    // it off by its byte length.
    Bin b;
    b.name("Mesh").name("tri").word(0x0a);
    b.ints({3}).floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).ints({1, 3, 0, 1, 2});
    return b;
}

// A compressed file of one block holding `body` deflated (or `raw` as the block's bytes).
std::string compressed(const std::string& body, size_t declaredLength = 0,
                       const std::string* raw = nullptr) {
    std::string packed;
    if (raw) {
        packed = *raw;
    } else {
        // compressBound gives room for the worst case, so a single deflate call with Z_FINISH can
        // reach Z_STREAM_END.
        std::vector<unsigned char> out(compressBound(static_cast<uLong>(body.size())) + 16);
        z_stream z{};
        // Negative window bits give a bare deflate stream, without the zlib header and checksum.
        EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
        z.avail_in = static_cast<uInt>(body.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        packed.assign(reinterpret_cast<const char*>(out.data()), z.total_out);
        deflateEnd(&z);
    }
    std::string file = "xof 0303tzip0032";
    auto put16 = [&](size_t v) {
        file.push_back(static_cast<char>(v & 0xff));
        file.push_back(static_cast<char>((v >> 8) & 0xff));
    };
    // The whole unpacked size goes out as 32 bits in two halves and counts the 16-byte file header
    // as well. For a body of 200000 that is 200016, written as 3408 and then 3.
    put16(body.size() + 16);
    put16((body.size() + 16) >> 16);
    // Each block has its unpacked size, then its packed size, in 16 bits apiece. A 200000-byte
    // body wraps to 3392 here, so what the block declares is far below what it inflates to.
    put16(body.size() & 0xffff);
    // A declaredLength of 0 means the true packed size, which leaves out the two "CK" bytes;
    // another value lets the block claim more than the file holds.
    put16(declaredLength ? declaredLength : packed.size());
    return file + "CK" + packed;
}

TEST(MeshGate, RefusesDamagedAndUnsupportedFilesWithTheirReason) {
    const std::string tri = meshFixture("handedness.x");
    const std::string head = "xof 0303txt 0032\n";
    // The fixture without its header line, ready to go under another header, inside frames or into
    // a compressed block.
    const std::string triangleBody = tri.substr(tri.find('\n') + 1);

    // Forty frames around an intact, properly closed mesh, which leaves the depth as the one thing
    // to refuse.
    std::string nested = head;
    for (int i = 0; i < 40; ++i) nested += "Frame f {\n";
    nested += triangleBody;
    for (int i = 0; i < 40; ++i) nested += "}\n";

    Bin longList = binaryTriangle();
    longList.word(0x0b);
    // The six bytes are the integer token and a list length of one, and their first match is the
    // list holding the vertex count. The new length is 0x000F4240 = 1000000 elements, with a few
    // dozen bytes behind it. The explicit length of 6 is needed because the literals contain zero
    // bytes.
    longList.bytes.replace(longList.bytes.find(std::string("\x06\0\x01\0\0\0", 6)), 6,
                           std::string("\x06\0\x40\x42\x0f\0", 6));  // a million vertices
    Bin longName;
    // The name claims 5000 characters and four follow.
    longName.word(1).dword(5000).bytes += "Mesh";
    Bin openString = binaryTriangle();
    // The material is complete up to its texture name. The string token's three characters are all
    // present, but the file stops right after them, before anything that ends the string.
    openString.name("MeshMaterialList").word(0x0a).ints({1, 1, 0}).name("Material");
    openString.word(0x0a).floats({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
    openString.name("TextureFilename").word(0x0a).word(2).dword(3).bytes += "a.p";
    Bin unknownToken = binaryTriangle();
    unknownToken.word(0x99);
    Bin floatsForInts = binaryTriangle();
    // 26 bytes are the token (2), the length (4) and five 32-bit values (20). The same numbers
    // then return as floats, so the type of the list is the only thing changed.
    floatsForInts.bytes.resize(floatsForInts.bytes.size() - 26);  // drop the face list
    floatsForInts.floats({1, 3, 0, 1, 2}).word(0x0b);
    Bin listTooLong = binaryTriangle();
    listTooLong.bytes.resize(listTooLong.bytes.size() - 26);
    // One face of three corners uses up five values, which leaves the 7 over at the end of the
    // list.
    listTooLong.ints({1, 3, 0, 1, 2, 7}).word(0x0b);

    const std::string bomb(200000, ' ');
    // Passed as `raw`, this takes the place of the deflated bytes behind the block's own "CK",
    // while the declared unpacked size still comes from the real body.
    const std::string cut = "CKabc";

    // `reason` is a fragment looked for anywhere in the error, so the wording around it may change
    // without breaking a case; `what` only labels a failure.
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // Most cases damage one spot of the good triangle, so that no other check can refuse the file
    // first. The face list and the normals' face list hold the same text "3;0,1,2;;": an edit
    // without `after` hits the first, and "MeshNormals" moves it on to the second. The UTF-32 mark
    // FF FE 00 00 begins with the whole UTF-16 mark FF FE, so its case holds only if the longer
    // mark is recognised first. 1e39 is well formed but above the largest float, about 3.4e38.
    const Case cases[] = {
        // Counts beyond the file.
        {"vertex count beyond the file", edit(tri, " 3;\n", " 100000000;\n"), "count of vertices"},
        {"face count beyond the file", edit(tri, " 1;\n", " 99999999;\n", "0.0;2.0;3.0;;"),
         "count of faces"},
        {"corner count beyond the file", edit(tri, "3;0,1,2;;", "2000000;0,1,2;;"),
         "count of corners"},
        {"normal count beyond the file", edit(tri, "3;", "3000000;", "MeshNormals"),
         "count of normals"},
        {"a count past 2^31", edit(tri, " 3;\n", " 4294967295;\n"), "too large"},
        // Indices out of range.
        {"face index equal to the vertex count", edit(tri, "3;0,1,2;;", "3;0,1,3;;"),
         "face 0 uses vertex 3 of 3"},
        {"negative face index", edit(tri, "3;0,1,2;;", "3;0,-1,2;;"), "negative"},
        {"normal index out of range", edit(tri, "3;0,1,2;;", "3;0,1,5;;", "MeshNormals"),
         "uses normal 5 of 3"},
        {"normal faces of another size", edit(tri, "3;0,1,2;;", "4;0,1,2,0;;", "MeshNormals"),
         "another number of corners"},
        {"normals for another face count", edit(tri, "  1;\n", "  2;\n", "MeshNormals"),
         "normals for 2 faces"},
        {"material index out of range", edit(tri, "  0;;", "  1;;"), "uses material 1 of 1"},
        {"materials declared and held differ", edit(tri, "  1;\n  1;\n  0;;", "  2;\n  1;\n  0;;"),
         "declares 2 materials and holds 1"},
        {"texture coordinates for other vertices", edit(tri, "  3;", "  2;", "MeshTextureCoords"),
         "2 texture coordinates for 3 vertices"},
        {"a face of two corners", edit(tri, "3;0,1,2;;", "2;0,1;;"), "fewer than three corners"},
        // Skinning and animation.
        {"skin weights",
         edit(tri, " MeshMaterialList",
              " SkinWeights {\n  \"bone\";\n  1;\n  7;\n  1.0;\n  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,"
              "0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n }\n MeshMaterialList"),
         "skinning (SkinWeights)"},
        {"skin mesh header",
         edit(tri, " MeshMaterialList", " XSkinMeshHeader { 1; 1; 1; }\n MeshMaterialList"),
         "skinning (XSkinMeshHeader)"},
        {"animation", tri + "AnimationSet walk {\n Animation { {tri} }\n}\n",
         "animation (AnimationSet)"},
        {"vertex colours",
         edit(tri, " MeshMaterialList",
              " MeshVertexColors { 1; 9; 1.0;1.0;1.0;1.0;;; }\n MeshMaterialList"),
         "vertex colours"},
        // Empty meshes, and no mesh.
        {"a mesh of nothing", head + "Mesh m { 0;; 0;; }\n", "a mesh without vertices"},
        {"a mesh without faces", head + "Mesh m { 1; 0;0;0;; 0;; }\n", "a mesh without faces"},
        {"frames and no mesh", head + "Frame f { Frame g { } }\n", "no mesh in the file"},
        // Byte-order marks of other encodings.
        {"UTF-16 little-endian", utf16le(tri), "UTF-16 (little-endian) byte-order mark"},
        {"UTF-16 big-endian", "\xFE\xFF" + tri, "UTF-16 (big-endian) byte-order mark"},
        {"UTF-8 mark", "\xEF\xBB\xBF" + tri, "UTF-8 byte-order mark"},
        {"UTF-32 little-endian", std::string("\xFF\xFE\0\0", 4) + tri, "UTF-32 (little-endian)"},
        // What the importer would read loosely.
        {"a decimal comma", edit(tri, "1.0;0.0;0.0;,", "1,5;0.0;0.0;,"), "decimal comma"},
        {"a float out of range", edit(tri, "1.0;0.0;0.0;,", "1e39;0.0;0.0;,"), "out of the range"},
        {"not a number", edit(tri, "1.0;0.0;0.0;,", "1.#IND00;0.0;0.0;,"), "decimal point"},
        {"a material referenced by name", edit(tri, "  Material {", "  { shared }\n  Material {"),
         "referenced by name"},
        {"a material outside any mesh", tri + "Material m { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n",
         "outside a mesh"},
        {"a texture name without its quote",
         edit(tri, "  }\n }\n}", "  TextureFilename { \"a.png; }\n  }\n }\n}"), "closing quote"},
        {"frames nested 40 deep", nested, "nested deeper than 32"},
        {"cut inside a mesh", tri.substr(0, tri.find("MeshNormals")), "ends inside a mesh"},
        // Binary.
        {"binary list beyond the file", longList.bytes, "runs past the end"},
        {"binary name beyond the file", longName.bytes, "runs past the end"},
        {"binary string without its end", openString.bytes, "the file ends inside a token"},
        {"binary unknown token", unknownToken.bytes, "unknown binary token 153"},
        {"binary floats where counts go", floatsForInts.bytes, "expected a list of integers"},
        {"binary list longer than its object", listTooLong.bytes, "longer than its object"},
        // Compressed.
        {"compressed block longer than the file", compressed(triangleBody, 60000),
         "runs past the end"},
        {"compressed block inflating past 32 KB", compressed(bomb), "inflates past 32 KB"},
        {"compressed block that does not inflate", compressed(triangleBody, 0, &cut), "does not"},
    };
    for (const Case& c : cases) {
        // Starts with one entry so that the last check can tell a list emptied on refusal from one
        // left untouched.
        std::vector<Material> materials{Material{}};
        std::string error;
        std::unique_ptr<Mesh> mesh =
            Mesh::decodeX(c.bytes.data(), c.bytes.size(), &materials, &error);
        // EXPECT rather than ASSERT, so one wrong case does not hide the ones after it.
        EXPECT_EQ(mesh, nullptr) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos)
            << c.what << ": wanted \"" << c.reason << "\", got \"" << error << "\"";
        EXPECT_TRUE(materials.empty()) << c.what;
    }
}

// The replacement has no line breaks, so the bad face stays on the line it has in the fixture;
// adding or removing lines above it there changes the number expected here. A null materials
// pointer is accepted.
TEST(MeshGate, ReasonsSayWhereInTheFile) {
    const std::string tri = edit(meshFixture("handedness.x"), "3;0,1,2;;", "3;0,1,3;;");
    std::string error;
    EXPECT_EQ(Mesh::decodeX(tri.data(), tri.size(), nullptr, &error), nullptr);
    EXPECT_NE(error.find("(line 10)"), std::string::npos) << error;
}

TEST(MeshGate, PassesWhatTheShowWritesInEveryFlavour) {
    // The same triangle as text, compressed text and binary decodes to the same mesh; so do
    // frames of the largest allowed depth, objects the show does not know (skipped), and
    // templates.
    const std::string tri = meshFixture("handedness.x");
    const std::string body = tri.substr(tri.find('\n') + 1);
    std::string deep = "xof 0303txt 0032\n";
    // Exactly 32 frames must pass and 40 are refused above, so the limit counts the frames around
    // the mesh and includes 32 itself.
    for (int i = 0; i < 32; ++i) deep += "Frame f {\n";
    deep += body;
    for (int i = 0; i < 32; ++i) deep += "}\n";
    Bin bin = binaryTriangle();
    // The eleven floats are the material's face colour (4), power (1), specular (3) and emissive
    // (3) values. The three 0x0b tokens then close Material, MeshMaterialList and Mesh, in that
    // order.
    bin.name("MeshMaterialList").word(0x0a).ints({1, 1, 0}).name("Material").word(0x0a);
    bin.floats({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}).word(0x0b).word(0x0b).word(0x0b);
    // Puts a template, a top-level Header and an extra child of the mesh into one file, so that
    // skipping is tried at both levels; a skip that stopped at the wrong brace would lose the mesh
    // or its material list.
    const std::string extras =
        "xof 0303txt 0032\ntemplate Header {\n <3D82AB43-62DA-11cf-AB39-0020AF71E433>\n WORD "
        "major;\n}\nHeader { 1; 0; 1; }\n" +
        edit(body, " MeshMaterialList",
             " VertexDuplicationIndices { 3; 3; 0, 1, 2; }\n MeshMaterialList");

    const std::string files[] = {tri, compressed(body), deep, bin.bytes, extras};
    for (const std::string& file : files) {
        std::string error;
        std::vector<Material> materials;
        std::unique_ptr<Mesh> mesh = Mesh::decodeX(file.data(), file.size(), &materials, &error);
        // ASSERT, because the lines below dereference the mesh.
        ASSERT_NE(mesh, nullptr) << error;
        EXPECT_EQ(mesh->subsetCount(), 1u);
        EXPECT_EQ(mesh->subsetFaceCount(0), 1u);
        EXPECT_EQ(mesh->vertexCount(), 3u);
    }
}

}  // namespace
