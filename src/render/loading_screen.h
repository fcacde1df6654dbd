// The progress picture shown while the show loads: "load00.png" to "load07.png".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace lv::fx {
class Effect;
}
namespace lv::gpu {
class Texture;
}

// The pack entry of progress step `step` (0 to 7): "load00.png" to "load07.png".
std::string loadingImageEntry(int step);

class LoadingScreen {
public:
    // The eight images and "Scene.fx" from the pack (the pack's first request in the show).
    LoadingScreen();
    // With images and effect made elsewhere (tests, tools).
    LoadingScreen(lv::fx::Effect* effect, const std::array<lv::gpu::Texture*, 8>& images);
    void advance();

    lv::fx::Effect* effect = nullptr;
    std::array<lv::gpu::Texture*, 8> images{};
    int32_t progress = -1;  // current step 0..7; -1 before the first advance

    // The sleeps between flicker frames (os::sleep unless a test or tool replaces it).
    std::function<void(uint32_t ms)> sleep;
};
