// Meshes: the decoded X data, and its GL buffers for drawing.
//
// Every subset's indices are laid one after another in a single index buffer; drawSubset(k) is
// one glDrawElements over subset k's range with whatever program the active effect pass bound.
// The mesh keeps a vertex array object of its own and tells the device afterwards, so the
// device binds its own vertex state again before its next draw.
#include "platform/mesh/mesh.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/gpu/gl_access.h"
#include "platform/mesh/cpu_mesh.h"
#include "platform/mesh/x_import.h"

namespace lv::mesh {
namespace {

class GlMesh final : public detail::CpuMesh {
public:
    GlMesh(gpu::Device& device, detail::MeshData data)
        : CpuMesh(std::move(data)), device_(device) {}

    ~GlMesh() override {
        // The show frees meshes while its device (and so the GL context) still exists.
        if (vao_)
            glDeleteVertexArrays(1, &vao_);
        if (vertexBuffer_)
            glDeleteBuffers(1, &vertexBuffer_);
        if (indexBuffer_)
            glDeleteBuffers(1, &indexBuffer_);
    }

    bool upload(std::string* error) {
        gpu::gl::makeCurrent(device_);
        while (glGetError() != GL_NO_ERROR) {
        }

        std::vector<uint32_t> indices;
        first_.reserve(data_.subsets.size());
        for (const std::vector<uint32_t>& subset : data_.subsets) {
            first_.push_back(static_cast<uint32_t>(indices.size()));
            indices.insert(indices.end(), subset.begin(), subset.end());
        }

        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vertexBuffer_);
        glGenBuffers(1, &indexBuffer_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data_.vertices.size() * sizeof(Vertex)),
                     data_.vertices.empty() ? nullptr : data_.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                     indices.empty() ? nullptr : indices.data(), GL_STATIC_DRAW);
        // Locations as the device gives them: a_position 0, a_normal 1, a_texcoord0 2.
        constexpr GLsizei kStride = sizeof(Vertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride,
                              reinterpret_cast<const void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kStride,
                              reinterpret_cast<const void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride,
                              reinterpret_cast<const void*>(offsetof(Vertex, uv)));
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        gpu::gl::invalidateVertexState(device_);

        const GLenum status = glGetError();
        if (status != GL_NO_ERROR) {
            if (error)
                *error = "GL error " + std::to_string(status) + " creating mesh buffers";
            return false;
        }
        return true;
    }

    void drawSubset(uint32_t k) override {
        if (k >= data_.subsets.size() || data_.subsets[k].empty())
            return;
        glBindVertexArray(vao_);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(data_.subsets[k].size()), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(uintptr_t{first_[k]} * sizeof(uint32_t)));
        glBindVertexArray(0);
        gpu::gl::invalidateVertexState(device_);
    }

private:
    gpu::Device& device_;
    GLuint vao_ = 0;
    GLuint vertexBuffer_ = 0;
    GLuint indexBuffer_ = 0;
    std::vector<uint32_t> first_;  // index of each subset's first index in the index buffer
};

}  // namespace

std::unique_ptr<Mesh> Mesh::loadX(gpu::Device& device, const void* data, size_t size,
                                  std::vector<Material>* materials, std::string* error) {
    detail::MeshData decoded;
    if (!detail::importX(data, size, &decoded, materials, error))
        return nullptr;
    auto mesh = std::make_unique<GlMesh>(device, std::move(decoded));
    if (!mesh->upload(error)) {
        if (materials)
            materials->clear();
        return nullptr;
    }
    return mesh;
}

}  // namespace lv::mesh
