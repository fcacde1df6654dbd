#include "kit/mesh_builder.h"

#include <cmath>
#include <cstdio>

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
XVec3 cross(XVec3 a, XVec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
XVec3 normalize(XVec3 a) {
    const float length = std::sqrt(dot(a, a));
    return length > 0.0f ? a * (1.0f / length) : a;
}

uint32_t MeshBuilder::addMaterial(const XMaterial& material) {
    materials_.push_back(material);
    return static_cast<uint32_t>(materials_.size() - 1);
}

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
    if (dot(n, outward) < 0.0f)
        std::swap(b, c);
    faces_.push_back({a, b, c, material});
}

void MeshBuilder::addQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t material,
                          XVec3 outward) {
    addTriangle(a, b, c, material, outward);
    addTriangle(a, c, d, material, outward);
}

void MeshBuilder::addFlatQuad(XVec3 a, XVec3 b, XVec3 c, XVec3 d, XVec3 outward, uint32_t material,
                              float u0, float v0, float u1, float v1) {
    const uint32_t ia = addVertex(a, outward, u0, v0);
    const uint32_t ib = addVertex(b, outward, u1, v0);
    const uint32_t ic = addVertex(c, outward, u1, v1);
    const uint32_t id = addVertex(d, outward, u0, v1);
    addQuad(ia, ib, ic, id, material, outward);
}

void MeshBuilder::addBox(XVec3 lo, XVec3 hi, uint32_t material, float uBase, float vBase) {
    const float u0 = uBase, u1 = uBase + 0.999f, v0 = vBase, v1 = vBase + 0.999f;
    // -x, +x, -y, +y, -z, +z
    addFlatQuad({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z},
                {-1, 0, 0}, material, u0, v0, u1, v1);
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
    for (size_t i = 0; i < faces_.size(); ++i)
        x +=
            "      " + std::to_string(faces_[i].material) + (i + 1 < faces_.size() ? ",\n" : ";\n");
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
