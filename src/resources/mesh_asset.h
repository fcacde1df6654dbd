// An X mesh from the pack with copies of its materials and one texture per material.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/mesh/mesh.h"

namespace lv::gpu {
class Texture;
}

class MeshAsset {
public:
    // Loads the pack entry `name`. An entry that is not a loadable X mesh shows a message box
    // naming it and exits -1.
    MeshAsset* load(const char* name);
    void drawSubset(uint32_t k) { mesh->drawSubset(k); }

    std::unique_ptr<lv::mesh::Mesh> mesh;
    uint32_t materialCount = 0;
    std::vector<lv::mesh::Material> materials;  // Ambient replaced by Diffuse
    std::vector<lv::gpu::Texture*> textures;    // nullptr = none (owned by the asset store)
};
