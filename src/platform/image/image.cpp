#include "platform/image/image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/gpu/device.h"

// Debian's libstb carries the stb implementations, so nothing here defines
// STB_IMAGE_IMPLEMENTATION.

namespace lv::image {
namespace {

struct StbPixels {
    stbi_uc* data = nullptr;
    ~StbPixels() { stbi_image_free(data); }
};

// Decodes with `components` channels a pixel, rows from the top. nullptr data on failure, with
// the decoder's reason.
bool decode(const void* data, size_t size, int components, StbPixels* pixels, int* width,
            int* height, std::string* error) {
    if (!data || size == 0 || size > static_cast<size_t>(INT_MAX)) {
        if (error) {
            *error = "no image data";
        }
        return false;
    }
    int channels = 0;
    pixels->data = stbi_load_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size),
                                         width, height, &channels, components);
    if (!pixels->data) {
        if (error) {
            const char* reason = stbi_failure_reason();
            *error = reason ? reason : "the image does not decode";
        }
        return false;
    }
    return true;
}

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::unique_ptr<gpu::Texture> createTextureFromFileInMemory(gpu::Device& device, const void* data,
                                                            size_t size, std::string* error) {
    StbPixels pixels;
    int width = 0;
    int height = 0;
    if (!decode(data, size, 4, &pixels, &width, &height, error)) {
        return nullptr;
    }
    // Past the device's limit GL would only raise an error per level: such a picture gets no
    // texture, like one that does not decode.
    gpu::gl::makeCurrent(device);
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    if (width > limit || height > limit) {
        if (error) {
            *error = "the " + std::to_string(width) + " x " + std::to_string(height) +
                     " picture is larger than the device's texture limit of " +
                     std::to_string(limit);
        }
        return nullptr;
    }
    auto texture = device.createTexture(width, height, 0, gpu::Usage::Plain, gpu::Format::RGBA8);
    if (!texture) {
        if (error) {
            *error = "no " + std::to_string(width) + " x " + std::to_string(height) + " texture";
        }
        return nullptr;
    }
    texture->upload(0, pixels.data);
    texture->filterLowerLevels();
    return texture;
}

bool decodeRgb(const void* data, size_t size, RgbImage* out, std::string* error) {
    StbPixels pixels;
    int width = 0;
    int height = 0;
    if (!decode(data, size, 3, &pixels, &width, &height, error)) {
        return false;
    }
    out->width = width;
    out->height = height;
    out->pixels.assign(pixels.data, pixels.data + static_cast<size_t>(width) * height * 3);
    return true;
}

bool decodeRgba(const void* data, size_t size, RgbaImage* out, std::string* error) {
    StbPixels pixels;
    int width = 0;
    int height = 0;
    if (!decode(data, size, 4, &pixels, &width, &height, error)) {
        return false;
    }
    out->width = width;
    out->height = height;
    out->pixels.assign(pixels.data, pixels.data + static_cast<size_t>(width) * height * 4);
    return true;
}

bool writePng(const std::string& path, int width, int height, const uint8_t* rgba) {
    if (width <= 0 || height <= 0 || !rgba) {
        return false;
    }
    return stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4) != 0;
}

std::vector<uint8_t> encodePng(int width, int height, const uint8_t* rgba) {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0 || !rgba) {
        return out;
    }
    if (!stbi_write_png_to_func(appendBytes, &out, width, height, 4, rgba, width * 4)) {
        out.clear();
    }
    return out;
}

}  // namespace lv::image
