// Textures and effects from pack entries.
//
// What these make is never freed by its users, so it is kept here until the process ends. The
// store itself is never destroyed either: textures and effects hold GL objects of the device,
// and destroying them from an exit handler, after the device is gone, would touch a dead
// context. Reachable from a static pointer, nothing of it counts as leaked.
#include "resources/assets.h"

#include <cstdio>
#include <memory>
#include <new>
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

// The first line of a compiler's report: the one error the rest usually follows from.
std::string firstLine(const std::string& report) {
    const size_t end = report.find('\n');
    std::string line = report.substr(0, end);
    return line.empty() ? "the compiler gave no reason" : line;
}

}  // namespace

lv::gpu::Texture* textureFromPack(const char* name) {
    PackEntry& entry = ResourcePack::instance()->find(name);
    lv::gpu::Device* device = GraphicsDevice::instance()->device();
    if (device == nullptr)
        return nullptr;
    std::unique_ptr<lv::gpu::Texture> texture;
    std::string error;
    try {
        const lv::image::MipChain* chain = predecodedPicture(entry);
        texture = chain ? lv::image::createTextureFromMipChain(*device, *chain, &error)
                        : lv::image::createTextureFromFileInMemory(*device, entry.data, entry.size,
                                                                   &error);
    } catch (const std::bad_alloc&) {
        // A picture left out for want of memory would be a scene drawn wrong without a word.
        ResourcePack::instance()->failEntry(entry, "there is not enough memory to decode it");
    }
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
    std::string error = "there is no graphics device to compile it for";
    if (device != nullptr) {
        try {
            effect = lv::fx::Effect::create(*device, entry.data, entry.size, name, &error);
        } catch (const std::bad_alloc&) {
            error = "there is not enough memory to compile it";
        }
    }
    if (!effect) {
        if (onFailure == EffectFailure::Fatal) {
            // The box says only "oops!"; the log says which effect, and where its first error is.
            fail(Failure::EffectNotCompiled, {},
                 "effect \"" + std::string(name) + "\" does not compile: " + firstLine(error));
        }
        return nullptr;
    }
    store().effects.push_back(std::move(effect));
    return store().effects.back().get();
}
