/*
 * Collects vertices, faces and materials in memory and writes them out as an X file, in text or
 * binary form. Positions, normals and texture coordinates grow together in addVertex, so one index
 * addresses all three. Quads and boxes are broken down into addVertex and addTriangle calls. A
 * face stores bare indices and addTriangle reads the positions at once, so its vertices have to be
 * added first. Both writers leave the mesh unchanged and walk the same lists in the same order, so
 * a change to the layout of one needs the same change in the other.
 */
#include "kit/mesh_builder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

XVec3 operator+(XVec3 a, XVec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
XVec3 operator-(XVec3 a, XVec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
XVec3 operator*(XVec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float dot(XVec3 a, XVec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The order of the arguments sets the sign: x cross y gives +z, y cross x gives -z. addTriangle
// relies on this to tell the two windings apart.
XVec3 cross(XVec3 a, XVec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector comes back unchanged instead of being divided by zero, so a result is not certain
// to have unit length.
XVec3 normalize(XVec3 a) {
    const float length = std::sqrt(dot(a, a));
    return length > 0.0f ? a * (1.0f / length) : a;
}

// The returned index is what faces store. Equal materials are not merged, so adding one twice
// gives two entries.
uint32_t MeshBuilder::addMaterial(const XMaterial& material) {
    materials_.push_back(material);
    return static_cast<uint32_t>(materials_.size() - 1);
}

// The normal may have any length, since it is scaled here; a zero normal stays zero, and checkMesh
// then counts it as bad. The texture coordinates sit as pairs in one flat array, so vertex i owns
// uvs_[2 * i] and uvs_[2 * i + 1].
uint32_t MeshBuilder::addVertex(XVec3 position, XVec3 normal, float u, float v) {
    positions_.push_back(position);
    normals_.push_back(normalize(normal));
    uvs_.push_back(u);
    uvs_.push_back(v);
    return static_cast<uint32_t>(positions_.size() - 1);
}

void MeshBuilder::addTriangle(uint32_t a, uint32_t b, uint32_t c, uint32_t material,
                              XVec3 outward) {
    // In left-handed coordinates cross(b - a, c - a) points to the side from which a, b, c run
    // clockwise, which is the front the device draws.
    const XVec3 n = cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
    // Exchanging two corners reverses the winding. When the dot product is 0, as for a triangle
    // without area or an outward vector lying in its plane, the corners keep the order they came
    // in.
    if (dot(n, outward) < 0.0f)
        std::swap(b, c);
    faces_.push_back({a, b, c, material});
}

void MeshBuilder::addQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t material,
                          XVec3 outward) {
    // Each half chooses its own winding from `outward`, which is why the corners may run either
    // way round. Both halves must use the diagonal a-c, or they would overlap and leave a gap.
    addTriangle(a, b, c, material, outward);
    addTriangle(a, c, d, material, outward);
}

void MeshBuilder::addFlatQuad(XVec3 a, XVec3 b, XVec3 c, XVec3 d, XVec3 outward, uint32_t material,
                              float u0, float v0, float u1, float v1) {
    // The corners are not shared with neighbouring faces, so the edge stays hard in the shading.
    // Going round the quad, a gets (u0, v0), b (u1, v0), c (u1, v1) and d (u0, v1).
    const uint32_t ia = addVertex(a, outward, u0, v0);
    const uint32_t ib = addVertex(b, outward, u1, v0);
    const uint32_t ic = addVertex(c, outward, u1, v1);
    const uint32_t id = addVertex(d, outward, u0, v1);
    addQuad(ia, ib, ic, id, material, outward);
}

// Makes 24 vertices and 12 triangles, four vertices per side. The outward vectors are fixed, so lo
// has to be below hi on each axis; otherwise the sides across that axis would face into the box.
void MeshBuilder::addBox(XVec3 lo, XVec3 hi, uint32_t material, float uBase, float vBase) {
    // The span stops just short of 1, so a whole-numbered base keeps its whole part across the
    // face: vBase = 2 gives v from 2 to 2.999.
    const float u0 = uBase, u1 = uBase + 0.999f, v0 = vBase, v1 = vBase + 0.999f;
    // -x, +x, -y, +y, -z, +z
    addFlatQuad({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z},
                {-1, 0, 0}, material, u0, v0, u1, v1);
    // Traced for this side: b - a runs along +y and c - a along +y and +z, so their cross product
    // points to +x and the order stays. The -x side above lists its corners the same way and gets
    // them swapped.
    addFlatQuad({hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z},
                {1, 0, 0}, material, u0, v0, u1, v1);
    addFlatQuad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                {0, -1, 0}, material, u0, v0, u1, v1);
    addFlatQuad({lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z},
                {0, 1, 0}, material, u0, v0, u1, v1);
    addFlatQuad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                {0, 0, -1}, material, u0, v0, u1, v1);
    addFlatQuad({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z},
                {0, 0, 1}, material, u0, v0, u1, v1);
}

namespace {

void appendf(std::string& out, const char* format, double a, double b, double c, const char* end) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, end);
    out += buffer;
}

}  // namespace

std::string MeshBuilder::writeX(const std::string& meshName) const {
    std::string x =
        "xof 0303txt 0032\n\nFrame Root {\n  FrameTransformMatrix {\n"
        "    1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n  }\n";
    x += "  Mesh " + meshName + " {\n    " + std::to_string(positions_.size()) + ";\n";
    // Each element closes its own members with ';', then ',' separates it from the next and a
    // second ';' ends the list. A point (1, 2, 3) is written as "1.00000;2.00000;3.00000;," or,
    // when it is the last, with ";;" at its end.
    for (size_t i = 0; i < positions_.size(); ++i)
        appendf(x, "    %.5f;%.5f;%.5f;%s\n", positions_[i].x, positions_[i].y, positions_[i].z,
                i + 1 < positions_.size() ? "," : ";");
    x += "    " + std::to_string(faces_.size()) + ";\n";
    for (size_t i = 0; i < faces_.size(); ++i)
        x += "    3;" + std::to_string(faces_[i].a) + "," + std::to_string(faces_[i].b) + "," +
             std::to_string(faces_[i].c) + ";" + (i + 1 < faces_.size() ? "," : ";") + "\n";

    x += "    MeshNormals {\n      " + std::to_string(normals_.size()) + ";\n";
    for (size_t i = 0; i < normals_.size(); ++i)
        appendf(x, "      %.5f;%.5f;%.5f;%s\n", normals_[i].x, normals_[i].y, normals_[i].z,
                i + 1 < normals_.size() ? "," : ";");
    x += "      " + std::to_string(faces_.size()) + ";\n";
    // The normals have their own face list in the format. It repeats the mesh's indices because
    // normal i belongs to vertex i.
    for (size_t i = 0; i < faces_.size(); ++i)
        x += "      3;" + std::to_string(faces_[i].a) + "," + std::to_string(faces_[i].b) + "," +
             std::to_string(faces_[i].c) + ";" + (i + 1 < faces_.size() ? "," : ";") + "\n";
    x += "    }\n";

    x += "    MeshTextureCoords {\n      " + std::to_string(positions_.size()) + ";\n";
    for (size_t i = 0; i < positions_.size(); ++i) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "      %.5f;%.5f;%s\n", uvs_[2 * i], uvs_[2 * i + 1],
                      i + 1 < positions_.size() ? "," : ";");
        x += buffer;
    }
    x += "    }\n";

    x += "    MeshMaterialList {\n      " + std::to_string(materials_.size()) + ";\n      " +
         std::to_string(faces_.size()) + ";\n";
    // One material index per face, in the order of the face list above.
    for (size_t i = 0; i < faces_.size(); ++i)
        x +=
            "      " + std::to_string(faces_[i].material) + (i + 1 < faces_.size() ? ",\n" : ";\n");
    // The materials have to follow in the order of materials_, since the indices just written
    // refer to their place in this list.
    for (const XMaterial& m : materials_) {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer,
                      "      Material %s {\n        %.4f;%.4f;%.4f;%.4f;;\n        %.4f;\n"
                      "        %.4f;%.4f;%.4f;;\n        %.4f;%.4f;%.4f;;\n",
                      m.name.c_str(), m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3],
                      m.power, m.specular[0], m.specular[1], m.specular[2], m.emissive[0],
                      m.emissive[1], m.emissive[2]);
        x += buffer;
        if (!m.textureFile.empty())
            x += "        TextureFilename {\n          \"" + m.textureFile + "\";\n        }\n";
        x += "      }\n";
    }
    x += "    }\n  }\n}\n";
    return x;
}

namespace {

// The binary flavour's tokens: tagged little-endian words.
class BinaryXWriter {
public:
    BinaryXWriter() {
        const char header[] = "xof 0303bin 0032";
        // Copies the 16 characters only; the array also holds a terminating zero, which must not
        // reach the file.
        bytes_.assign(header, header + 16);
    }
    void name(const std::string& text) { tagged(1, text); }
    void string(const std::string& text) {
        tagged(2, text);
        word(0x14);  // the ';' that ends it
    }
    void open() { word(0x0a); }
    void close() { word(0x0b); }
    // An object's head: its type, an optional name, '{'.
    void head(const char* type, const std::string& objectName = {}) {
        name(type);
        if (!objectName.empty())
            name(objectName);
        open();
    }
    // A list is its tag, the number of values and the values. The count is of single numbers, not
    // of vertices or faces.
    void ints(const std::vector<uint32_t>& values) {
        word(6);
        dword(static_cast<uint32_t>(values.size()));
        for (uint32_t v : values) dword(v);
    }
    void floats(const std::vector<float>& values) {
        word(7);
        dword(static_cast<uint32_t>(values.size()));
        for (float v : values) {
            uint32_t bits = 0;
            // Copies the bit pattern of the float, so that dword can write it low byte first like
            // any other word.
            std::memcpy(&bits, &v, sizeof bits);
            dword(bits);
        }
    }
    // Moves the bytes out, so the writer is finished after this call.
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    void word(uint16_t v) {
        bytes_.push_back(static_cast<uint8_t>(v));
        bytes_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void dword(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // The length goes in front of the text and no terminating zero is written.
    void tagged(uint16_t tag, const std::string& text) {
        word(tag);
        dword(static_cast<uint32_t>(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
    }
    std::vector<uint8_t> bytes_;
};

// `value` as the text file spells it with `decimals` decimals, read back as a float.
float spelled(float value, int decimals) {
    char buffer[64];
    // Rounding goes through the decimal form that writeX prints, so 0.123456 at 5 decimals becomes
    // the float for 0.12346 and both files carry the same numbers.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(value));
    return static_cast<float>(std::strtod(buffer, nullptr));
}

void appendSpelled(std::vector<float>& out, XVec3 v) {
    out.insert(out.end(), {spelled(v.x, 5), spelled(v.y, 5), spelled(v.z, 5)});
}

}  // namespace

// Each head needs its matching close, in nesting order, since the writer does not track open
// objects.
std::vector<uint8_t> MeshBuilder::writeBinaryX(const std::string& meshName) const {
    BinaryXWriter x;
    x.head("Frame", "Root");
    x.head("FrameTransformMatrix");
    x.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    x.close();

    // Each face as its corner count and indices; the mesh and its normals share them.
    std::vector<uint32_t> faceList{static_cast<uint32_t>(faces_.size())};
    faceList.reserve(1 + 4 * faces_.size());
    // With the leading face count, a single face 0, 1, 2 gives the list 1, 3, 0, 1, 2.
    for (const Face& f : faces_) faceList.insert(faceList.end(), {3u, f.a, f.b, f.c});
    const std::vector<uint32_t> vertexCount{static_cast<uint32_t>(positions_.size())};

    x.head("Mesh", meshName);
    x.ints(vertexCount);
    std::vector<float> values;
    values.reserve(3 * positions_.size());
    for (XVec3 p : positions_) appendSpelled(values, p);
    x.floats(values);
    x.ints(faceList);

    x.head("MeshNormals");
    x.ints({static_cast<uint32_t>(normals_.size())});
    // The buffer is reused for each list, so it has to be emptied first or the positions would be
    // written again.
    values.clear();
    for (XVec3 n : normals_) appendSpelled(values, n);
    x.floats(values);
    x.ints(faceList);
    x.close();

    x.head("MeshTextureCoords");
    x.ints(vertexCount);
    values.clear();
    for (float t : uvs_) values.push_back(spelled(t, 5));
    x.floats(values);
    x.close();

    x.head("MeshMaterialList");
    // Both counts and the per-face indices share one integer list: one material on two faces gives
    // 1, 2, 0, 0.
    std::vector<uint32_t> list{static_cast<uint32_t>(materials_.size()),
                               static_cast<uint32_t>(faces_.size())};
    for (const Face& f : faces_) list.push_back(f.material);
    x.ints(list);
    for (const XMaterial& m : materials_) {
        x.head("Material", m.name);
        // Eleven floats in the order of the text form: four diffuse, the power, three specular,
        // three emissive. The values carry no labels, so the order alone gives them their meaning.
        std::vector<float> v;
        for (float c : m.diffuse) v.push_back(spelled(c, 4));
        v.push_back(spelled(m.power, 4));
        for (float c : m.specular) v.push_back(spelled(c, 4));
        for (float c : m.emissive) v.push_back(spelled(c, 4));
        x.floats(v);
        if (!m.textureFile.empty()) {
            x.head("TextureFilename");
            x.string(m.textureFile);
            x.close();
        }
        x.close();
    }
    x.close();  // material list
    x.close();  // mesh
    x.close();  // frame
    return x.take();
}
