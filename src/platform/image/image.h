// platform/image: pictures from image files held in memory.
//
// Supports:
//  - a texture from a PNG (or anything stb_image reads): RGBA8, top row first, full mip chain
//    filtered on the CPU; a file that does not decode creates no texture (nullptr, reason in
//    `error`);
//  - a CPU decode to 8-bit RGB (three bytes a pixel, rows from the top) or RGBA (four; alpha 255
//    where the file has none), with the decoder's failure reason.
//  - writing RGBA8 pixels as a PNG file (tools and tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lv::gpu {
class Device;
class Texture;
}  // namespace lv::gpu

namespace lv::image {

std::unique_ptr<gpu::Texture> createTextureFromFileInMemory(gpu::Device& device, const void* data,
                                                            size_t size,
                                                            std::string* error = nullptr);

// Pictures of more pixels than this (8192 x 8192) are refused before they are decoded.
constexpr int64_t kMaxPicturePixels = int64_t{8192} * 8192;

// A picture decoded ahead of its texture: RGBA8 level 0 and every level below it down to 1 x 1,
// each filtered from the one above as a linear sample at every texel's centre (a 2 x 2 box
// where the size halves evenly), the device's own down-filter done on the CPU.
struct MipChain {
    int width = 0;                             // of level 0, pixels
    int height = 0;                            // of level 0, pixels
    std::vector<std::vector<uint8_t>> levels;  // level k: max(1, width >> k) x max(1, height >> k)
};
// Decodes and filters on any thread. false on failure, with the decoder's reason in `error`.
bool decodeMipChain(const void* data, size_t size, MipChain* out, std::string* error = nullptr);
// nullptr when the device makes no such texture (reason in `error`).
std::unique_ptr<gpu::Texture> createTextureFromMipChain(gpu::Device& device, const MipChain& chain,
                                                        std::string* error = nullptr);

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 3
};
// false on failure, with the decoder's reason in `error`.
bool decodeRgb(const void* data, size_t size, RgbImage* out, std::string* error = nullptr);
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4
};
bool decodeRgba(const void* data, size_t size, RgbaImage* out, std::string* error = nullptr);

bool writePng(const std::string& path, int width, int height, const uint8_t* rgba);
std::vector<uint8_t> encodePng(int width, int height, const uint8_t* rgba);

}  // namespace lv::image
