// An X mesh from the pack with copies of its materials and one texture per material.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/mesh/mesh.h"

namespace lv::gpu {
class Texture;
}

// The pack entry a material's texture name stands for: the name as written when the pack has
// it, else its file name (after the last '\\' or '/'), as exporters write folders into names.
// When neither is there, the name as written (whose lookup then reports it missing).
std::string packTextureName(const std::string& written);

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
