// Building meshes in code and writing them as X files, text or binary (left-handed coordinates,
// faces wound clockwise as seen from their front, v = 0 at the top of a texture).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct XVec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
XVec3 operator+(XVec3 a, XVec3 b);
XVec3 operator-(XVec3 a, XVec3 b);
XVec3 operator*(XVec3 a, float s);
float dot(XVec3 a, XVec3 b);
XVec3 cross(XVec3 a, XVec3 b);
XVec3 normalize(XVec3 a);

struct XMaterial {
    std::string name;
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // RGBA
    float power = 16.0f;
    float specular[3] = {0.5f, 0.5f, 0.5f};
    float emissive[3] = {0.0f, 0.0f, 0.0f};
    std::string textureFile;  // empty = none
};

class MeshBuilder {
public:
    uint32_t addMaterial(const XMaterial& material);
    uint32_t addVertex(XVec3 position, XVec3 normal, float u, float v);
    // A triangle facing `outward` (its front is the side `outward` points to); the winding is
    // chosen so that the front is clockwise on screen.
    void addTriangle(uint32_t a, uint32_t b, uint32_t c, uint32_t material, XVec3 outward);
    // A quad a-b-c-d (around its edge, either direction), split along a-c.
    void addQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t material, XVec3 outward);
    // A flat-shaded box-like quad from four corners with one normal (new vertices).
    void addFlatQuad(XVec3 a, XVec3 b, XVec3 c, XVec3 d, XVec3 outward, uint32_t material, float u0,
                     float v0, float u1, float v1);
    // An axis-aligned box with flat faces facing out.
    void addBox(XVec3 min, XVec3 max, uint32_t material, float uBase, float vBase);

    size_t vertexCount() const { return positions_.size(); }
    size_t faceCount() const { return faces_.size(); }

    struct Face {
        uint32_t a, b, c, material;  // clockwise as seen from the front
    };
    const std::vector<XVec3>& positions() const { return positions_; }
    const std::vector<XVec3>& normals() const { return normals_; }
    const std::vector<float>& uvs() const { return uvs_; }  // u, v per vertex
    const std::vector<Face>& faces() const { return faces_; }
    const std::vector<XMaterial>& materials() const { return materials_; }

    // The mesh as a text X file with one frame holding it.
    std::string writeX(const std::string& meshName) const;
    // The same file in the binary flavour (32-bit floats), which loads several times faster.
    // Every number is the one the text file spells: positions, normals and texture coordinates
    // rounded to 5 decimals, material values to 4.
    std::vector<uint8_t> writeBinaryX(const std::string& meshName) const;

private:
    std::vector<XVec3> positions_;
    std::vector<XVec3> normals_;
    std::vector<float> uvs_;
    std::vector<Face> faces_;
    std::vector<XMaterial> materials_;
};
