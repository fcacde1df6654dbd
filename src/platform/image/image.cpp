#include "platform/image/image.h"

#include <png.h>
#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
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
    // The header's size is checked before anything is allocated: a few bytes can claim a picture
    // of gigabytes.
    int channels = 0;
    if (stbi_info_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), width,
                              height, &channels) &&
        static_cast<int64_t>(*width) * *height > kMaxPicturePixels) {
        if (error) {
            *error = "the picture is " + std::to_string(*width) + " x " + std::to_string(*height) +
                     " pixels, more than the " + std::to_string(kMaxPicturePixels) +
                     " a picture may have";
        }
        return false;
    }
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

constexpr int kPngLevel = 1;
constexpr int kPngFilters = PNG_FILTER_UP;

void appendPngBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// One level down: every texel a linear sample of the level above at the texel's centre, in
// that level's texel units, clamped at its edges. Where a size halves evenly that is the mean
// of a 2 x 2 block; an odd size blends three source texels with fractional weights.
std::vector<uint8_t> filterLevel(const std::vector<uint8_t>& src, int w, int h, int nw, int nh) {
    if (w == 2 * nw && h == 2 * nh) {
        // Both sizes halve evenly: every weight below is exactly 1/2, so the general path's
        // float sums are exact quarters and its rounding is (a + b + c + d + 2) / 4. The same
        // bytes in integers, several times faster on the start-up's largest pictures.
        std::vector<uint8_t> dst(static_cast<size_t>(nw) * nh * 4);
        const size_t stride = static_cast<size_t>(w) * 4;
        for (int y = 0; y < nh; ++y) {
            const uint8_t* row0 = src.data() + static_cast<size_t>(2 * y) * stride;
            const uint8_t* row1 = row0 + stride;
            uint8_t* out = dst.data() + static_cast<size_t>(y) * nw * 4;
            for (size_t i = 0; i < static_cast<size_t>(nw) * 4; ++i) {
                const size_t a = (i / 4) * 8 + i % 4;
                out[i] =
                    static_cast<uint8_t>((row0[a] + row0[a + 4] + row1[a] + row1[a + 4] + 2) / 4);
            }
        }
        return dst;
    }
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
    // Past the device's limit GL would only raise an error per level: such a picture gets no
    // texture, like one that does not decode.
    const int limit = device.maxTextureSize();
    if (chain.width > limit || chain.height > limit) {
        if (error) {
            *error = "the " + std::to_string(chain.width) + " x " + std::to_string(chain.height) +
                     " picture is larger than the device's texture limit of " +
                     std::to_string(limit);
        }
        return nullptr;
    }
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

namespace {

// Decodes into an image of `channels` 8-bit components per pixel (RgbImage or RgbaImage).
template <class Image>
bool decodeInto(const void* data, size_t size, int channels, Image* out, std::string* error) {
    StbPixels pixels;
    int width = 0;
    int height = 0;
    if (!decode(data, size, channels, &pixels, &width, &height, error)) {
        return false;
    }
    out->width = width;
    out->height = height;
    out->pixels.assign(pixels.data, pixels.data + static_cast<size_t>(width) * height * channels);
    return true;
}

}  // namespace

bool decodeRgb(const void* data, size_t size, RgbImage* out, std::string* error) {
    return decodeInto(data, size, 3, out, error);
}

bool decodeRgba(const void* data, size_t size, RgbaImage* out, std::string* error) {
    return decodeInto(data, size, 4, out, error);
}

bool writePng(const std::string& path, int width, int height, const uint8_t* rgba) {
    const std::vector<uint8_t> bytes = encodePng(width, height, rgba);
    if (bytes.empty()) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Captures write a picture a frame, so speed wins over the last few per cent of size: zlib's
// fastest level with the "up" filter on every row (one subtraction a byte, no per-row search
// over the five filters), which on rendered frames compresses about as well as the search.
std::vector<uint8_t> encodePng(int width, int height, const uint8_t* rgba) {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0 || !rgba) {
        return out;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    std::vector<png_const_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[y] = rgba + static_cast<size_t>(y) * width * 4;
    }
    // libpng reports failure by longjmp: nothing with a destructor is made below this point.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return out;
    }
    png_set_write_fn(png, &out, appendPngBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, kPngLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, kPngFilters);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace lv::image
