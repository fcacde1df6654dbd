// Meshes decoded for tools and tests, without GPU buffers.
#include "platform/mesh/cpu_mesh.h"

namespace lv::mesh {

std::unique_ptr<Mesh> Mesh::decodeX(const void* data, size_t size, std::vector<Material>* materials,
                                    std::string* error) {
    detail::MeshData decoded;
    if (!detail::importX(data, size, &decoded, materials, error))
        return nullptr;
    return std::make_unique<detail::CpuMesh>(std::move(decoded));
}

}  // namespace lv::mesh
