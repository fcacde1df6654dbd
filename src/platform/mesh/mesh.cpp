// Meshes: the decoded X data, and the device buffers it draws from.
//
// Every subset's indices are laid one after another in a single index buffer; drawSubset(k) is
// one indexed draw over subset k's range with whatever program the active effect pass bound.
#include "platform/mesh/mesh.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/gpu/device.h"
#include "platform/mesh/cpu_mesh.h"
#include "platform/mesh/x_import.h"

namespace lv::mesh {
namespace {

// Vertex in the device's terms: a_position, a_normal, a_texcoord0.
constexpr std::array<gpu::VertexElement, 3> kVertexElements = {{
    {0, offsetof(Vertex, position), gpu::DeclType::Float3, gpu::DeclUsage::Position, 0},
    {0, offsetof(Vertex, normal), gpu::DeclType::Float3, gpu::DeclUsage::Normal, 0},
    {0, offsetof(Vertex, uv), gpu::DeclType::Float2, gpu::DeclUsage::TexCoord, 0},
}};

// Copies `bytes` bytes into a buffer through its discarding lock.
template <class Buffer>
bool fill(Buffer& buffer, const void* data, size_t bytes) {
    void* memory = buffer.lockDiscard();
    if (memory == nullptr)
        return false;
    std::memcpy(memory, data, bytes);
    buffer.unlock();
    return true;
}

class GpuMesh final : public detail::CpuMesh {
public:
    GpuMesh(gpu::Device& device, detail::MeshData data)
        : CpuMesh(std::move(data)), device_(device) {}

    bool upload(std::string* error) {
        std::vector<uint32_t> indices;
        first_.reserve(data_.subsets.size());
        for (const std::vector<uint32_t>& subset : data_.subsets) {
            first_.push_back(static_cast<uint32_t>(indices.size()));
            indices.insert(indices.end(), subset.begin(), subset.end());
        }
        // A mesh with no faces draws nothing and needs no buffers.
        if (data_.vertices.empty() || indices.empty())
            return true;

        declaration_ = device_.createVertexDeclaration(kVertexElements);
        const size_t vertexBytes = data_.vertices.size() * sizeof(Vertex);
        const size_t indexBytes = indices.size() * sizeof(uint32_t);
        vertices_ = device_.createVertexBuffer(vertexBytes);
        indices_ = device_.createIndexBuffer(indexBytes);
        if (!declaration_ || !vertices_ || !indices_ ||
            !fill(*vertices_, data_.vertices.data(), vertexBytes) ||
            !fill(*indices_, indices.data(), indexBytes)) {
            if (error)
                *error = "the device made no buffers for " + std::to_string(data_.vertices.size()) +
                         " vertices and " + std::to_string(indices.size()) + " indices";
            return false;
        }
        return true;
    }

    // Leaves the mesh's declaration, stream and indices set on the device, as any draw of a
    // vertex buffer does: the next draw of other vertices sets its own.
    void drawSubset(uint32_t k) override {
        if (k >= data_.subsets.size() || data_.subsets[k].empty())
            return;
        device_.setVertexDeclaration(declaration_.get());
        device_.setStreamSource(vertices_.get(), 0, sizeof(Vertex));
        device_.setIndices(indices_.get());
        device_.drawIndexedPrimitive(gpu::Primitive::TriangleList, 0, first_[k],
                                     static_cast<uint32_t>(data_.subsets[k].size() / 3));
    }

private:
    gpu::Device& device_;
    std::unique_ptr<gpu::VertexDeclaration> declaration_;
    std::unique_ptr<gpu::VertexBuffer> vertices_;
    std::unique_ptr<gpu::IndexBuffer> indices_;
    std::vector<uint32_t> first_;  // index of each subset's first index in the index buffer
};

}  // namespace

std::unique_ptr<Mesh> Mesh::loadX(gpu::Device& device, const void* data, size_t size,
                                  std::vector<Material>* materials, std::string* error) {
    detail::MeshData decoded;
    if (!detail::importX(data, size, &decoded, materials, error))
        return nullptr;
    auto mesh = std::make_unique<GpuMesh>(device, std::move(decoded));
    if (!mesh->upload(error)) {
        if (materials)
            materials->clear();
        return nullptr;
    }
    return mesh;
}

std::unique_ptr<Mesh> Mesh::upload(gpu::Device& device, const Mesh& decoded, std::string* error) {
    detail::MeshData data;
    data.vertices = decoded.vertices();
    data.subsets.reserve(decoded.subsetCount());
    for (uint32_t k = 0; k < decoded.subsetCount(); ++k)
        data.subsets.push_back(decoded.subsetIndices(k));
    data.hasNormals = decoded.hasNormals();
    data.hasTexCoords = decoded.hasTexCoords();
    decoded.bounds(&data.min, &data.max);
    auto mesh = std::make_unique<GpuMesh>(device, std::move(data));
    if (!mesh->upload(error))
        return nullptr;
    return mesh;
}

}  // namespace lv::mesh
