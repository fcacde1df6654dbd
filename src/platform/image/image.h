// platform/image: pictures from image files held in memory.
//
// Supports:
//  - a texture from a PNG (or anything stb_image reads): RGBA8, top row first, full mip chain;
//    a file that does not decode creates no texture (nullptr, reason in `error`);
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
