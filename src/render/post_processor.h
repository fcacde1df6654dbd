// The post-processing chain: three W x Hc half-float targets, eight pass effects, and the final
// letterboxed picture on the back buffer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/fx/effect.h"
#include "platform/gpu/device.h"

struct PostVertex {
    float x, y, z, rhw;
    float u0, v0;
    float u1, v1;
};
static_assert(sizeof(PostVertex) == 32);

struct PassEffect {
    lv::fx::Effect* effect = nullptr;
    std::array<lv::fx::ParamHandle, 4>
        sceneTextures{};  // g_txScene{Color,Normal,Position,Velocity}
    std::array<lv::fx::ParamHandle, 4> sourceTextures{};  // g_txSrc{Color,Normal,Position,Velocity}
};

// Compiles the pack entry `name` into a pass or scene effect; `fatal` says whether a compile
// failure ends the show ("oops!") or yields nullptr.
using PostEffectLoader = std::function<lv::fx::Effect*(const char* name, bool fatal)>;

class PostProcessor {
public:
    // On the GraphicsDevice, with effects from the pack.
    PostProcessor();
    // On `device`, converting pixel tables with the requested size `requestedWidth` x
    // `requestedHeight` (tests and tools drive the chain this way).
    PostProcessor(lv::gpu::Device& device, int32_t requestedWidth, int32_t requestedHeight,
                  const PostEffectLoader& loadEffect);
    void beginFrame();
    void runPass(int source, int scene, int target, int effect);
    void endFrame();

    std::array<lv::gpu::Surface*, 3> targetSurfaces{};
    std::array<std::unique_ptr<lv::gpu::Texture>, 3> targetTextures;
    lv::gpu::Surface* backBuffer = nullptr;
    std::unique_ptr<lv::gpu::VertexDeclaration> declaration;
    std::unique_ptr<lv::gpu::VertexBuffer> vertexBuffer;
    std::array<PostVertex, 4> quad{};
    std::array<PassEffect, 8> passEffects{};
    lv::fx::Effect* sceneEffect = nullptr;
    float scaleX = 1.0f;
    float scaleY = 1.0f;

    lv::gpu::Device* device = nullptr;  // the device the chain draws with

private:
    void uploadQuad();
};

// The pass-effect table: index -> pack entry.
extern const char* const kPassEffectNames[8];
enum PassEffectIndex : int {
    kPassDownFilter4 = 0,
    kPassBrightPass = 1,
    kPassBloomH = 2,
    kPassBloomV = 3,
    kPassUpFilter4 = 4,
    kPassCombine4 = 5,
    kPassMosaic = 6,
    kPassEdgeBlur = 7,
};

// One step of the frame's pass list: the runPass arguments (source texture, scene texture,
// target, pass effect) and what the step is for.
struct PostPass {
    const char* step;
    int source, scene, target, effect;
};
// The eleven passes every frame runs, in order.
constexpr int kPostPassCount = 11;
extern const PostPass kPostPassList[kPostPassCount];

// Divides every pixel table named by a "ConvertPixelsToTexels" annotation by the requested
// back-buffer size and writes it into the annotated parameter.
void convertPixelsToTexels(lv::fx::Effect& effect, int32_t requestedWidth, int32_t requestedHeight);
