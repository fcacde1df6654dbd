// platform/mesh (private): the CPU side of X mesh loading, over assimp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/math3d.h"
#include "platform/mesh/mesh.h"

namespace lv::mesh::detail {

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::vector<uint32_t>> subsets;  // one per material, 3 indices per triangle
    bool hasNormals = false;
    bool hasTexCoords = false;
    math::Vec3 min;  // bounding box of the vertices; all zero for a mesh with none
    math::Vec3 max;
};

// Decodes an X file (text, binary or MSZip-compressed). false with a reason in `error`.
bool importX(const void* data, size_t size, MeshData* out, std::vector<Material>* materials,
             std::string* error);

}  // namespace lv::mesh::detail
