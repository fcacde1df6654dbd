/*
 * Compiles effect sources, makes flat textures and copies the back buffer into `Pixels` for the
 * tests to measure. An asset's text is read from the source tree and takes the same route as a
 * source held by a test: includes expanded, then compiled. Failures are recorded as non-fatal test
 * failures, so callers still get control back, possibly with a null effect.
 */
#include "show_gpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "kit/fx_include.h"
#include "show/startup.h"

namespace showtest {

std::unique_ptr<lv::fx::Effect> compileAsset(lv::gpu::Device& device, const std::string& name,
                                             std::string* error) {
    const std::string path = std::string(LV_SOURCE_DIR) + "/assets/effects/" + name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return compileSource(device, raw, name, error);
}

std::unique_ptr<lv::fx::Effect> compileSource(lv::gpu::Device& device, const std::string& raw,
                                              const std::string& name, std::string* error) {
    // As the content tool packs it: with the shared code expanded.
    const std::string source =
        kit::expandIncludes(raw, name, std::string(LV_SOURCE_DIR) + "/assets/effects/include");
    std::string reason;
    auto effect = lv::fx::Effect::create(device, source.data(), source.size(), name, &reason);
    EXPECT_TRUE(effect) << name << ": " << reason;
    // Written on success too, replacing whatever the caller's string held.
    if (error)
        *error = reason;
    return effect;
}

std::unique_ptr<lv::gpu::Texture> solidTexture(lv::gpu::Device& device,
                                               std::array<uint8_t, 4> rgba) {
    auto texture = device.createTexture(4, 4, 1, lv::gpu::Usage::Plain, lv::gpu::Format::RGBA8);
    std::vector<uint8_t> pixels(4 * 4 * 4);
    // One texel per step of 4 bytes: 64 bytes make the 16 texels.
    for (size_t i = 0; i < pixels.size(); i += 4) std::copy(rgba.begin(), rgba.end(), &pixels[i]);
    texture->upload(0, pixels.data());
    return texture;
}

int Pixels::maxChannel(int x, int y) const {
    const uint8_t* p = at(x, y);
    // Alpha is left out, so opaque black (0, 0, 0, 255) counts as 0.
    return std::max({p[0], p[1], p[2]});
}
int Pixels::minChannel(int x, int y) const {
    const uint8_t* p = at(x, y);
    return std::min({p[0], p[1], p[2]});
}
int Pixels::maxInRows(int y0, int y1) const {
    int m = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < width; ++x) m = std::max(m, maxChannel(x, y));
    return m;
}
int Pixels::minInRows(int y0, int y1) const {
    // Starts at the top of the range, so an empty row range gives 255, where maxInRows gives 0.
    int m = 255;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < width; ++x) m = std::min(m, minChannel(x, y));
    return m;
}

Pixels readBack(lv::gpu::Device& device) {
    Pixels p;
    const lv::gpu::SurfaceDesc d = device.backBuffer()->desc();
    p.width = d.width;
    p.height = d.height;
    p.rgba = device.readBackBuffer();
    return p;
}

}  // namespace showtest
