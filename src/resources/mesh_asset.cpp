// MeshAsset::load: an X mesh from the pack, its materials (ambient taken from diffuse) and one
// texture per material that names a file.
#include "resources/mesh_asset.h"

#include <cstring>
#include <new>
#include <string>

#include "core/fatal.h"
#include "core/graphics_device.h"
#include "platform/gpu/device.h"
#include "platform/os/system.h"
#include "resources/assets.h"
#include "resources/pack_predecode.h"
#include "resources/resource_pack.h"

MeshAsset* MeshAsset::load(const char* name) {
    lv::gpu::Device* device = GraphicsDevice::instance()->device();
    PackEntry& entry = ResourcePack::instance()->find(name);

    std::vector<lv::mesh::Material> loaded;
    std::string error = "no graphics device";
    if (device != nullptr) {
        try {
            if (const PredecodedMesh* ahead = predecodedMesh(entry)) {
                mesh = lv::mesh::Mesh::upload(*device, *ahead->mesh, &error);
                loaded = ahead->materials;
            } else {
                mesh = lv::mesh::Mesh::loadX(*device, entry.data, entry.size, &loaded, &error);
            }
        } catch (const std::bad_alloc&) {
            mesh = nullptr;
            error = "there is not enough memory to load it";
        }
    }
    if (!mesh) {
        // Drawing a mesh that is not there would crash later, somewhere less helpful.
        fail(Failure::MeshNotLoaded, {name, error});
    }

    materialCount = static_cast<uint32_t>(loaded.size());
    materials.assign(loaded.begin(), loaded.end());
    textures.assign(materialCount, nullptr);
    for (uint32_t i = 0; i < materialCount; ++i) {
        lv::mesh::Material& m = materials[i];
        std::memcpy(m.ambient, m.diffuse, sizeof m.ambient);
        // Every material that names a file gets a texture of its own, even when another
        // material names the same file. One that does not decode stays nullptr: nothing bound.
        if (m.textureFile.empty())
            continue;
        const std::string texture = packTextureName(m.textureFile);
        if (ResourcePack::instance()->lookup(texture.c_str()) == nullptr) {
            // The box names the picture; the log says which mesh wants it, as it wrote it.
            fail(Failure::EntryMissing, {texture},
                 "mesh \"" + std::string(name) + "\" names it as the texture of material " +
                     std::to_string(i) + " (written \"" + m.textureFile + "\")");
        }
        textures[i] = textureFromPack(texture.c_str());
    }
    return this;
}

std::string packTextureName(const std::string& written) {
    // Exporters write texture names with the folder they were made in ("C:\\art\\bottom.tga",
    // ".\\test.png"); the pack keeps file names only. The name as written wins when it is there.
    ResourcePack& pack = *ResourcePack::instance();
    if (pack.lookup(written.c_str()))
        return written;
    const size_t slash = written.find_last_of("\\/");
    if (slash != std::string::npos && slash + 1 < written.size()) {
        const std::string file = written.substr(slash + 1);
        if (pack.lookup(file.c_str()))
            return file;
    }
    // Neither is there: the lookup of the name as written reports it missing.
    return written;
}
