// Helpers of the frame's GPU tests: effects compiled straight from assets/effects/, solid
// textures, and reading pixels of the back buffer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fx/effect.h"
#include "platform/gpu/device.h"

namespace showtest {

// Compiles assets/effects/<name> with its shared code expanded; fails the test (nullptr) when
// it does not compile.
std::unique_ptr<lv::fx::Effect> compileAsset(lv::gpu::Device& device, const std::string& name,
                                             std::string* error = nullptr);
// The same for a source the test holds itself (its #include lines name files of the include
// folder); `name` labels it in messages.
std::unique_ptr<lv::fx::Effect> compileSource(lv::gpu::Device& device, const std::string& raw,
                                              const std::string& name,
                                              std::string* error = nullptr);

// A 4 x 4 RGBA8 texture of one colour (bytes r, g, b, a).
std::unique_ptr<lv::gpu::Texture> solidTexture(lv::gpu::Device& device,
                                               std::array<uint8_t, 4> rgba);

struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
    int maxChannel(int x, int y) const;
    int minChannel(int x, int y) const;
    // Largest channel value over the rows [y0, y1).
    int maxInRows(int y0, int y1) const;
    int minInRows(int y0, int y1) const;
};
Pixels readBack(lv::gpu::Device& device);

}  // namespace showtest
