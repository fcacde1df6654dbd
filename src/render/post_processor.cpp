#include "render/post_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/fatal.h"
#include "core/graphics_device.h"
#include "platform/os/system.h"
#include "render/screen_quad.h"
#include "resources/assets.h"

const char* const kPassEffectNames[8] = {
    "PP_ColorDownFilter4.fx", "PP_ColorBrightPass.fx", "PP_ColorBloomH.fx", "PP_ColorBloomV.fx",
    "PP_ColorUpFilter4.fx",   "PP_ColorCombine4.fx",   "PP_Mosaic.fx",      "PP_ColorEdgeBlur.fx",
};

const PostPass kPostPassList[kPostPassCount] = {
    {"edge blur: scene picture into 1", 0, 0, 1, kPassEdgeBlur},
    {"mosaic: 1 back into 0", 1, 1, 0, kPassMosaic},
    {"down-filter to a quarter", 0, 0, 1, kPassDownFilter4},
    {"down-filter to a sixteenth", 1, 1, 2, kPassDownFilter4},
    {"bright pass", 2, 2, 1, kPassBrightPass},
    {"bloom, vertical", 1, 1, 2, kPassBloomV},
    {"bloom, horizontal", 2, 2, 1, kPassBloomH},
    {"bloom, vertical again", 1, 1, 2, kPassBloomV},
    {"bloom, horizontal again", 2, 2, 1, kPassBloomH},
    {"up-filter to a quarter", 1, 1, 2, kPassUpFilter4},
    {"combine bloom (2) with the mosaic picture (0) into 1", 2, 0, 1, kPassCombine4},
};

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;  // ARGB
constexpr const char* kTechnique = "PostProcess";
constexpr const char* kSceneTextureNames[4] = {"g_txSceneColor", "g_txSceneNormal",
                                               "g_txScenePosition", "g_txSceneVelocity"};
constexpr const char* kSourceTextureNames[4] = {"g_txSrcColor", "g_txSrcNormal", "g_txSrcPosition",
                                                "g_txSrcVelocity"};

// Height of the chain targets: the back buffer's 16:9 picture, or the whole height on screens
// wider than 16:9.
int chainHeight(int width, int height) {
    const int h169 = (width / 16) * 9;
    return height < h169 ? height : h169;
}

// How far outside the picture a later pass can sample: its taps are clamped half a texel inside
// the picture, so bilinear filtering reaches at most the first texel beyond it; one more covers
// rounding in the clamp.
constexpr int kSampledMargin = 2;

void clearTarget(lv::gpu::Device& device) {
    device.clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, kOpaqueBlack, 1.0f, 0);
}

// The clears a pass needs before its quad is drawn, with its render states already set. The
// depth buffer is cleared only for a pass that tests or writes depth (the frame's one depth
// clear that the scenes rely on is endFrame's). A blending pass sees the target, so it gets a
// whole clear; otherwise the quad overwrites what it covers, and of the rest only a band along
// the picture's right and bottom edges can reach a later pass's taps. `coveredWidth` x
// `coveredHeight` are the pixels the quad covers from the top-left corner.
void clearForPass(lv::gpu::Device& device, int width, int height, int coveredWidth,
                  int coveredHeight) {
    using lv::gpu::RenderState;
    const bool usesDepth = device.renderState(RenderState::DepthEnable) != 0 ||
                           device.renderState(RenderState::DepthWrite) != 0;
    const bool blends = device.renderState(RenderState::BlendEnable) != 0;
    if (blends) {
        clearTarget(device);
        return;
    }
    if (usesDepth)
        device.clear(lv::gpu::ClearDepth, kOpaqueBlack, 1.0f, 0);
    const int bandRight = std::min(width, coveredWidth + kSampledMargin);
    const int bandBottom = std::min(height, coveredHeight + kSampledMargin);
    if (coveredWidth < width)
        device.clearRect(coveredWidth, 0, bandRight - coveredWidth, bandBottom,
                         lv::gpu::ClearTarget, kOpaqueBlack, 1.0f, 0);
    if (coveredHeight < height)
        device.clearRect(0, coveredHeight, std::min(coveredWidth, width),
                         bandBottom - coveredHeight, lv::gpu::ClearTarget, kOpaqueBlack, 1.0f, 0);
}

// Pixels a quad edge at pixel coordinate `edge` covers from 0: centres lie on integers and a
// centre on the right or bottom edge is left out.
int coveredPixels(float edge, int size) {
    const int covered = static_cast<int>(std::ceil(edge));
    return std::clamp(covered, 0, size);
}

[[noreturn]] void renderTargetFailure() {
    fail(Failure::RenderTargetNotMade);
}

lv::fx::Effect* loadFromPack(const char* name, bool fatal) {
    return effectFromPack(name, fatal ? EffectFailure::Fatal : EffectFailure::Ignore);
}

}  // namespace

void convertPixelsToTexels(lv::fx::Effect& effect, int32_t requestedWidth,
                           int32_t requestedHeight) {
    for (uint32_t index = 0;; ++index) {
        const lv::fx::ParamHandle param = effect.parameter(index);
        if (param == 0)
            break;
        const lv::fx::AnnotationHandle annotation =
            effect.paramAnnotation(param, "ConvertPixelsToTexels");
        if (annotation == 0)
            continue;
        std::string sourceName;
        if (!effect.annotationString(annotation, &sourceName))
            continue;
        const lv::fx::ParamHandle source = effect.parameterByName(sourceName);
        if (source == 0)
            continue;
        lv::fx::ParamDesc desc;
        if (!effect.parameterDesc(source, &desc))
            continue;
        // The source is an array of two-float pixel offsets.
        const uint32_t count = desc.bytes / 8;
        if (count == 0)
            continue;
        std::vector<lv::fx::Vec4f> vectors(count);
        effect.getVectorArray(source, vectors.data(), count);
        // The requested back-buffer size, not the chain height: the tables are written in
        // pixels of the screen the show was asked for.
        for (lv::fx::Vec4f& v : vectors) {
            v.x /= static_cast<float>(requestedWidth);
            v.y /= static_cast<float>(requestedHeight);
        }
        effect.setVectorArray(param, vectors.data(), count);
    }
}

PostProcessor::PostProcessor()
    : PostProcessor(*GraphicsDevice::instance()->device(), GraphicsDevice::instance()->width(),
                    GraphicsDevice::instance()->height(), loadFromPack) {}

PostProcessor::PostProcessor(lv::gpu::Device& device, int32_t requestedWidth,
                             int32_t requestedHeight, const PostEffectLoader& loadEffect)
    : device(&device) {
    const lv::gpu::VertexElement elements[] = {
        {0, 0, lv::gpu::DeclType::Float4, lv::gpu::DeclUsage::PositionT, 0},
        {0, 16, lv::gpu::DeclType::Float2, lv::gpu::DeclUsage::TexCoord, 0},
        {0, 24, lv::gpu::DeclType::Float2, lv::gpu::DeclUsage::TexCoord, 1},
    };
    declaration = device.createVertexDeclaration(elements);

    const lv::gpu::SurfaceDesc back = device.backBuffer()->desc();
    lv::gpu::Surface* previous = device.renderTarget();
    const int hc = chainHeight(back.width, back.height);

    for (int i = 0; i < 3; ++i) {
        targetTextures[i] = device.createTexture(back.width, hc, 1, lv::gpu::Usage::RenderTarget,
                                                 lv::gpu::Format::RGBA16F);
        if (!targetTextures[i])
            renderTargetFailure();
        targetSurfaces[i] = targetTextures[i]->surfaceLevel0();
        if (!targetSurfaces[i])
            renderTargetFailure();
        device.setRenderTarget(targetSurfaces[i]);
        clearTarget(device);
    }
    device.setRenderTarget(previous);

    sceneEffect = loadEffect("Scene.fx", false);

    for (int index = 0; index < 8; ++index) {
        PassEffect& pass = passEffects[index];
        pass.effect = loadEffect(kPassEffectNames[index], true);
        if (!pass.effect)
            continue;  // only a loader that does not end the show gets here
        convertPixelsToTexels(*pass.effect, requestedWidth, requestedHeight);
        for (int k = 0; k < 4; ++k) {
            pass.sceneTextures[k] = pass.effect->parameterByName(kSceneTextureNames[k]);
            pass.sourceTextures[k] = pass.effect->parameterByName(kSourceTextureNames[k]);
        }
    }
}

void PostProcessor::uploadQuad() {
    if (!vertexBuffer)
        return;
    void* memory = vertexBuffer->lockDiscard();
    if (memory) {
        std::memcpy(memory, quad.data(), sizeof(quad));
    }
    vertexBuffer->unlock();
}

void PostProcessor::beginFrame() {
    const lv::gpu::SurfaceDesc back = device->backBuffer()->desc();
    backBuffer = device->renderTarget();
    device->setRenderTarget(targetSurfaces[0]);

    const float w = static_cast<float>(back.width);
    const float hc = static_cast<float>(chainHeight(back.width, back.height));
    scaleX = 1.0f;
    scaleY = 1.0f;
    // Corner order top-left, top-right, bottom-left, bottom-right; the half-pixel shift puts
    // texel centres on pixel centres.
    quad[0] = {-0.5f, -0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    quad[1] = {w - 0.5f, -0.5f, 0.5f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    quad[2] = {-0.5f, hc - 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    quad[3] = {w - 0.5f, hc - 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

    vertexBuffer = device->createVertexBuffer(sizeof(quad));
    uploadQuad();
}

void PostProcessor::runPass(int source, int scene, int target, int effectIndex) {
    PassEffect& pass = passEffects[effectIndex];
    lv::fx::Effect* effect = pass.effect;
    device->setRenderTarget(targetSurfaces[target]);
    if (!effect)
        return;
    for (lv::fx::ParamHandle handle : pass.sceneTextures) {
        if (handle)
            effect->setTexture(handle, targetTextures[scene].get());
    }

    effect->setTechnique(kTechnique);
    device->setVertexDeclaration(declaration.get());
    const lv::fx::TechniqueHandle technique = effect->techniqueByName(kTechnique);
    const uint32_t passCount = effect->begin(0);

    for (uint32_t p = 0; p < passCount; ++p) {
        // Texture window: set 0 follows the part of the chain textures that holds the picture
        // the previous passes left.
        bool changed = false;
        if (scaleX != quad[1].u0) {
            quad[1].u0 = scaleX;
            quad[3].u0 = scaleX;
            changed = true;
        }
        if (scaleY != quad[2].v0) {
            quad[2].v0 = scaleY;
            quad[3].v0 = scaleY;
            changed = true;
        }

        // This pass's own shrink or growth of the picture.
        float fx = 1.0f;
        float fy = 1.0f;
        const lv::fx::PassHandle passHandle = effect->pass(technique, p);
        if (const lv::fx::AnnotationHandle a = effect->passAnnotation(passHandle, "fScaleX"))
            effect->annotationFloat(a, &fx);
        if (const lv::fx::AnnotationHandle a = effect->passAnnotation(passHandle, "fScaleY"))
            effect->annotationFloat(a, &fy);
        if (fx != 1.0f) {
            quad[1].x = (quad[1].x + 0.5f) * fx - 0.5f;
            quad[3].x = (quad[3].x + 0.5f) * fx - 0.5f;
            changed = true;
        }
        if (fy != 1.0f) {
            quad[2].y = (quad[2].y + 0.5f) * fy - 0.5f;
            quad[3].y = (quad[3].y + 0.5f) * fy - 0.5f;
            changed = true;
        }
        if (changed)
            uploadQuad();
        scaleX *= fx;
        scaleY *= fy;

        for (lv::fx::ParamHandle handle : pass.sourceTextures) {
            if (handle)
                effect->setTexture(handle, targetTextures[source].get());
        }
        effect->beginPass(p);
        const lv::gpu::SurfaceDesc desc = targetSurfaces[target]->desc();
        clearForPass(*device, desc.width, desc.height, coveredPixels(quad[3].x, desc.width),
                     coveredPixels(quad[3].y, desc.height));
        device->setStreamSource(vertexBuffer.get(), 0, sizeof(PostVertex));
        device->drawPrimitive(lv::gpu::Primitive::TriangleStrip, 0, 2);
        effect->endPass();
    }
    effect->end();
}

void PostProcessor::endFrame() {
    device->setRenderTarget(backBuffer);
    // The depth clear is the one the next frame's scenes rely on (every target shares the
    // depth buffer); the colour clear matters only for the bars around a letterboxed picture.
    const lv::gpu::SurfaceDesc back = device->backBuffer()->desc();
    const ScreenRect picture = screenQuadRect(back.width, back.height, true);
    const bool coversAll = picture.left <= 0 && picture.top <= 0 && picture.right >= back.width &&
                           picture.bottom >= back.height;
    device->clear(coversAll ? lv::gpu::ClearDepth : lv::gpu::ClearTarget | lv::gpu::ClearDepth,
                  kOpaqueBlack, 1.0f, 0);
    drawScreenQuad(sceneEffect, targetTextures[1].get(), "RenderNoLight", true);
    backBuffer = nullptr;
    vertexBuffer.reset();
}
