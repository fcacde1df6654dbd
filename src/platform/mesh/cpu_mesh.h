// platform/mesh (private): a mesh that holds only its CPU copies.
#pragma once

#include <utility>

#include "platform/mesh/mesh.h"
#include "platform/mesh/x_import.h"

namespace lv::mesh::detail {

// Answers the whole Mesh interface from one decoded MeshData that it owns by value, so the
// references it hands out last only as long as the mesh itself. GpuMesh derives from it, fills its
// device buffers from the protected data and replaces just the draw.
class CpuMesh : public Mesh {
public:
    explicit CpuMesh(detail::MeshData data) : data_(std::move(data)) {}

    uint32_t subsetCount() const override { return static_cast<uint32_t>(data_.subsets.size()); }
    uint32_t subsetFaceCount(uint32_t k) const override {
        return k < data_.subsets.size() ? static_cast<uint32_t>(data_.subsets[k].size() / 3) : 0;
    }
    uint32_t vertexCount() const override { return static_cast<uint32_t>(data_.vertices.size()); }
    void bounds(math::Vec3* min, math::Vec3* max) const override {
        if (min)
            *min = data_.min;
        if (max)
            *max = data_.max;
    }
    const std::vector<Vertex>& vertices() const override { return data_.vertices; }
    const std::vector<uint32_t>& subsetIndices(uint32_t k) const override {
        // Static and empty, so an out-of-range k still gets a reference that stays valid, in step
        // with subsetFaceCount giving 0.
        static const std::vector<uint32_t> kNone;
        return k < data_.subsets.size() ? data_.subsets[k] : kNone;
    }
    bool hasNormals() const override { return data_.hasNormals; }
    bool hasTexCoords() const override { return data_.hasTexCoords; }
    void drawSubset(uint32_t) override {}

protected:
    detail::MeshData data_;
};

}  // namespace lv::mesh::detail
