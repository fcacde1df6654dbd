// The show's script: which scene plays when, the post-processing pass list, the logos.
#pragma once

#include <array>
#include <cstdint>

class LoadingScreen;
class PostProcessor;
namespace lv::fx {
class Effect;
}
namespace lv::gpu {
class Texture;
}

// Builds the show; advances `loading` once after each scene (may be nullptr in tools).
void assembleShow(LoadingScreen* loading);
void renderFrame(uint32_t t);
// Frees what assembleShow made besides the singletons (the post-processing chain).
void freePostProcessor();

// A logo and the song orders (inclusive) during which it lies over the picture.
struct LogoRow {
    const char* file;  // pack entry
    int32_t firstOrder;
    int32_t lastOrder;
};
constexpr int kLogoCount = 5;
extern const LogoRow kLogoTable[kLogoCount];

// The row of the logo table shown at `order`, or -1 when none is.
int logoForOrder(int32_t order);

// What assembleShow made for the frame besides the scenes (nullptr until it ran).
struct ShowFrameObjects {
    PostProcessor* postProcessor = nullptr;
    std::array<lv::gpu::Texture*, kLogoCount> logos{};  // in logo-table order
    lv::fx::Effect* overlayEffect = nullptr;            // "city.fx", draws the logos
};
ShowFrameObjects& showFrameObjects();
