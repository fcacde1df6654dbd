// platform/mesh: X-format meshes (text, binary, MSZip-compressed) loaded from memory into one
// mesh with one subset per material.
//
// Supports:
//  - subset k holds exactly the faces of material k; materials in file order, including
//    materials no face uses (empty subsets);
//  - the file's own left-handed coordinates, winding and texture coordinates (v = 0 at the top
//    of the image), frame transforms applied, faces triangulated;
//  - per vertex: position, normal, one texture coordinate pair (zero when the file has none);
//    attributes a_position, a_normal, a_texcoord0 (see platform/gpu/device.h);
//  - each material's diffuse, ambient, specular, emissive colour (RGBA), power, texture file;
//  - drawSubset(k) draws subset k as a triangle list with whatever effect pass is active,
//    through the device's buffers (it leaves its declaration, stream and indices set there).
//
// Limits (of the X importer underneath, and of the check in front of it, x_check.h):
//  - a file is refused, with a reason, when a count does not fit in the bytes that remain or
//    an index is outside its table, and when it holds skinning, animation or vertex colours;
//  - a mesh's material list must hold its materials inline: a reference by name to a
//    top-level Material object is refused;
//  - the X format has no ambient colour: `ambient` is loaded as (0, 0, 0, 0), specular and
//    emissive alpha as 1;
//  - materials are numbered frame by frame, depth first, a frame's own meshes before those of
//    its child frames; meshes outside any frame come last;
//  - compressed files are read as one MSZip block after another; files up to one block
//    (32 KB of text) are what the tests cover;
//  - a file with no material list at all gets one grey default material (one subset); in a
//    file with several meshes, a mesh without a material list draws with subset 0;
//  - normals and texture coordinates the file does not have are zero (hasNormals() and
//    hasTexCoords() tell), nothing is generated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/math3d.h"

namespace lv::gpu {
class Device;
}

namespace lv::mesh {

struct Material {
    float diffuse[4] = {0, 0, 0, 0};  // RGBA
    float ambient[4] = {0, 0, 0, 0};
    float specular[4] = {0, 0, 0, 0};
    float emissive[4] = {0, 0, 0, 0};
    float power = 0.0f;
    std::string textureFile;  // empty = none
};

struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
};

class Mesh {
public:
    virtual ~Mesh() = default;

    // nullptr on failure, with the reason in `error`.
    static std::unique_ptr<Mesh> loadX(gpu::Device& device, const void* data, size_t size,
                                       std::vector<Material>* materials,
                                       std::string* error = nullptr);
    // The same mesh with CPU copies only (tools, tests): drawSubset draws nothing.
    static std::unique_ptr<Mesh> decodeX(const void* data, size_t size,
                                         std::vector<Material>* materials,
                                         std::string* error = nullptr);
    // A mesh that draws, with the vertices, subsets and flags of a decoded one (decodeX on any
    // thread, this on the device's): nullptr on failure, with the reason in `error`.
    static std::unique_ptr<Mesh> upload(gpu::Device& device, const Mesh& decoded,
                                        std::string* error = nullptr);

    virtual uint32_t subsetCount() const = 0;  // = number of materials
    virtual uint32_t subsetFaceCount(uint32_t k) const = 0;
    virtual uint32_t vertexCount() const = 0;
    virtual void bounds(math::Vec3* min, math::Vec3* max) const = 0;
    // CPU copies, for tools and tests.
    virtual const std::vector<Vertex>& vertices() const = 0;
    virtual const std::vector<uint32_t>& subsetIndices(uint32_t k) const = 0;  // 3 per face
    // Whether the file gave normals / texture coordinates (zero in vertices() when not).
    virtual bool hasNormals() const = 0;
    virtual bool hasTexCoords() const = 0;

    virtual void drawSubset(uint32_t k) = 0;
};

}  // namespace lv::mesh
