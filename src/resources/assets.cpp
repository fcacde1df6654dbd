// Textures and effects from pack entries.
//
// What these make is never freed by its users, so it is kept here until the process ends. The
// store itself is never destroyed either: textures and effects hold GL objects of the device,
// and destroying them from an exit handler, after the device is gone, would touch a dead
// context. Reachable from a static pointer, nothing of it counts as leaked.
#include "resources/assets.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/fatal.h"
#include "core/graphics_device.h"
#include "platform/fx/effect.h"
#include "platform/gpu/device.h"
#include "platform/image/image.h"
#include "platform/os/system.h"
#include "resources/pack_predecode.h"
#include "resources/resource_pack.h"

namespace {

struct AssetStore {
    std::vector<std::unique_ptr<lv::gpu::Texture>> textures;
    std::vector<std::unique_ptr<lv::fx::Effect>> effects;
};

AssetStore& store() {
    static AssetStore* const theStore = new AssetStore;
    return *theStore;
}

}  // namespace

lv::gpu::Texture* textureFromPack(const char* name) {
    PackEntry& entry = ResourcePack::instance()->find(name);
    lv::gpu::Device* device = GraphicsDevice::instance()->device();
    if (device == nullptr)
        return nullptr;
    const lv::image::MipChain* chain = predecodedPicture(entry);
    std::string error;
    std::unique_ptr<lv::gpu::Texture> texture =
        chain ? lv::image::createTextureFromMipChain(*device, *chain, &error)
              : lv::image::createTextureFromFileInMemory(*device, entry.data, entry.size, &error);
    if (!texture) {
        // The scene draws on without it; the reason is all that is left to tell why.
        std::fprintf(stderr, "texture \"%s\" was not made: %s\n", name, error.c_str());
        return nullptr;
    }
    store().textures.push_back(std::move(texture));
    return store().textures.back().get();
}

lv::fx::Effect* effectFromPack(const char* name, EffectFailure onFailure) {
    PackEntry& entry = ResourcePack::instance()->find(name);
    lv::gpu::Device* device = GraphicsDevice::instance()->device();
    std::unique_ptr<lv::fx::Effect> effect;
    if (device != nullptr) {
        std::string error;
        effect = lv::fx::Effect::create(*device, entry.data, entry.size, name, &error);
    }
    if (!effect) {
        if (onFailure == EffectFailure::Fatal) {
            fail(Failure::EffectNotCompiled);
        }
        return nullptr;
    }
    store().effects.push_back(std::move(effect));
    return store().effects.back().get();
}
