#include "render/screen_quad.h"

#include <cstddef>
#include <memory>

#include "core/graphics_device.h"
#include "platform/fx/effect.h"
#include "platform/gpu/device.h"

namespace {

// The declaration both functions share: created by whichever runs first, kept for the process.
lv::gpu::VertexDeclaration* screenVertexDeclaration(lv::gpu::Device& device) {
    static std::unique_ptr<lv::gpu::VertexDeclaration> declaration;
    if (!declaration) {
        const lv::gpu::VertexElement elements[] = {
            {0, offsetof(ScreenVertex, x), lv::gpu::DeclType::Float4, lv::gpu::DeclUsage::PositionT,
             0},
            {0, offsetof(ScreenVertex, u), lv::gpu::DeclType::Float2, lv::gpu::DeclUsage::TexCoord,
             0},
        };
        declaration = device.createVertexDeclaration(elements);
    }
    return declaration.get();
}

// Top-left, top-right, bottom-left, bottom-right: a two-triangle strip, each vertex moved by
// half a pixel so that texel centres land on pixel centres.
void drawQuad(lv::gpu::Device& device, lv::fx::Effect* effect, lv::gpu::Texture* texture,
              const char* technique, const ScreenRect& rect, float uLeft, float uRight, float vTop,
              float vBottom) {
    const float x0 = static_cast<float>(rect.left) - 0.5f;
    const float x1 = static_cast<float>(rect.right) - 0.5f;
    const float y0 = static_cast<float>(rect.top) - 0.5f;
    const float y1 = static_cast<float>(rect.bottom) - 0.5f;
    const ScreenVertex vertices[4] = {
        {x0, y0, 0.5f, 1.0f, uLeft, vTop},
        {x1, y0, 0.5f, 1.0f, uRight, vTop},
        {x0, y1, 0.5f, 1.0f, uLeft, vBottom},
        {x1, y1, 0.5f, 1.0f, uRight, vBottom},
    };
    device.setVertexDeclaration(screenVertexDeclaration(device));
    effect->setTechnique(technique);
    effect->setTexture("g_txScene", texture);
    const uint32_t passes = effect->begin(0);
    for (uint32_t pass = 0; pass < passes; ++pass) {
        effect->beginPass(pass);
        device.drawPrimitiveUP(lv::gpu::Primitive::TriangleStrip, 2, vertices,
                               sizeof(ScreenVertex));
        effect->endPass();
    }
    effect->end();
}

}  // namespace

ScreenRect screenQuadRect(int32_t width, int32_t height, bool letterbox) {
    const int32_t height169 = (width / 16) * 9;
    if (height >= height169) {
        if (!letterbox) {
            return {0, 0, width, height169};
        }
        const int32_t top = height / 2 - height169 / 2;
        return {0, top, width, top + height169};
    }
    // Wider than 16:9: the picture is narrowed to the height's 16:9 width and centred, and
    // nothing reaches beyond the top and bottom of the target.
    if (!letterbox) {
        return {0, 0, width, height};
    }
    const int32_t width169 = (height / 9) * 16;
    const int32_t left = width / 2 - width169 / 2;
    return {left, 0, left + width169, height};
}

void drawScreenQuad(lv::fx::Effect* effect, lv::gpu::Texture* texture, const char* technique,
                    bool letterbox) {
    lv::gpu::Device* device = GraphicsDevice::instance()->device();
    if (!device || !effect) {
        return;
    }
    // The back buffer's size, even while another target is current.
    const lv::gpu::SurfaceDesc back = device->backBuffer()->desc();
    const ScreenRect rect = screenQuadRect(back.width, back.height, letterbox);
    drawQuad(*device, effect, texture, technique, rect, 0.0f, 1.0f, 0.0f, 1.0f);
}

void drawScreenRect(lv::fx::Effect* effect, lv::gpu::Texture* texture, int32_t left, int32_t top,
                    int32_t right, int32_t bottom, float uLeft, float uRight, float vTop,
                    float vBottom) {
    lv::gpu::Device* device = GraphicsDevice::instance()->device();
    if (!device || !effect) {
        return;
    }
    drawQuad(*device, effect, texture, "RenderNoLight", {left, top, right, bottom}, uLeft, uRight,
             vTop, vBottom);
}
