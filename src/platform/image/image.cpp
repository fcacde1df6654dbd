#include "platform/image/image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cmath>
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

// One level down: every texel a linear sample of the level above at the texel's centre, in
// that level's texel units, clamped at its edges. Where a size halves evenly that is the mean
// of a 2 x 2 block; an odd size blends three source texels with fractional weights.
std::vector<uint8_t> filterLevel(const std::vector<uint8_t>& src, int w, int h, int nw, int nh) {
    struct Tap {
        int first;
        int second;
        float weight;  // of `second`
    };
    auto taps = [](int from, int to) {
        std::vector<Tap> out(static_cast<size_t>(to));
        for (int x = 0; x < to; ++x) {
            const float u = (x + 0.5f) * static_cast<float>(from) / static_cast<float>(to) - 0.5f;
            const float base = std::floor(u);
            const int i = static_cast<int>(base);
            out[x] = {std::clamp(i, 0, from - 1), std::clamp(i + 1, 0, from - 1), u - base};
        }
        return out;
    };
    const std::vector<Tap> xs = taps(w, nw);
    const std::vector<Tap> ys = taps(h, nh);
    std::vector<uint8_t> dst(static_cast<size_t>(nw) * nh * 4);
    for (int y = 0; y < nh; ++y) {
        const uint8_t* row0 = src.data() + static_cast<size_t>(ys[y].first) * w * 4;
        const uint8_t* row1 = src.data() + static_cast<size_t>(ys[y].second) * w * 4;
        const float wy = ys[y].weight;
        uint8_t* out = dst.data() + static_cast<size_t>(y) * nw * 4;
        for (int x = 0; x < nw; ++x) {
            const size_t a = static_cast<size_t>(xs[x].first) * 4;
            const size_t b = static_cast<size_t>(xs[x].second) * 4;
            const float wx = xs[x].weight;
            for (int c = 0; c < 4; ++c) {
                const float top = row0[a + c] + (row0[b + c] - row0[a + c]) * wx;
                const float bottom = row1[a + c] + (row1[b + c] - row1[a + c]) * wx;
                const float v = top + (bottom - top) * wy;
                out[x * 4 + c] = static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
            }
        }
    }
    return dst;
}

}  // namespace

bool decodeMipChain(const void* data, size_t size, MipChain* out, std::string* error) {
    StbPixels pixels;
    int width = 0;
    int height = 0;
    if (!decode(data, size, 4, &pixels, &width, &height, error)) {
        return false;
    }
    out->width = width;
    out->height = height;
    out->levels.clear();
    out->levels.emplace_back(pixels.data, pixels.data + static_cast<size_t>(width) * height * 4);
    int w = width;
    int h = height;
    while (w > 1 || h > 1) {
        const int nw = std::max(1, w / 2);
        const int nh = std::max(1, h / 2);
        out->levels.push_back(filterLevel(out->levels.back(), w, h, nw, nh));
        w = nw;
        h = nh;
    }
    return true;
}

std::unique_ptr<gpu::Texture> createTextureFromMipChain(gpu::Device& device, const MipChain& chain,
                                                        std::string* error) {
    auto texture =
        device.createTexture(chain.width, chain.height, 0, gpu::Usage::Plain, gpu::Format::RGBA8);
    if (!texture) {
        if (error) {
            *error = "no " + std::to_string(chain.width) + " x " + std::to_string(chain.height) +
                     " texture";
        }
        return nullptr;
    }
    const int levels = std::min<int>(texture->levels(), static_cast<int>(chain.levels.size()));
    for (int level = 0; level < levels; ++level) {
        texture->upload(level, chain.levels[level].data());
    }
    return texture;
}

std::unique_ptr<gpu::Texture> createTextureFromFileInMemory(gpu::Device& device, const void* data,
                                                            size_t size, std::string* error) {
    MipChain chain;
    if (!decodeMipChain(data, size, &chain, error)) {
        return nullptr;
    }
    return createTextureFromMipChain(device, chain, error);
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
