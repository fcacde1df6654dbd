#include "show_capture.h"

#include "audio/pattern_sync.h"
#include "core/graphics_device.h"
#include "platform/gpu/device.h"
#include "platform/os/system.h"
#include "show/show.h"
#include "stage/effect.h"

namespace {

// Show time (ms) of the frame being rendered; the platform timer reads it.
uint32_t captureClock = 0;
uint32_t captureTime() {
    return captureClock;
}

// Small enough to cost little fill, large enough that every scene's draws stay ordinary draws.
constexpr int kPrerollWidth = 64;   // pixels
constexpr int kPrerollHeight = 36;  // pixels

// The first grid frame at or after t.
uint64_t firstFrameAtOrAfter(uint32_t t, int fps) {
    return framesBetween(0, t, fps).count;
}

}  // namespace

void installCaptureClock() {
    lv::os::setTimeSource(&captureTime);
}

FrameSpan prerollFrames(uint32_t windowStartMs, uint32_t t, int fps) {
    const uint64_t end = firstFrameAtOrAfter(t, fps);
    const uint64_t atStart = firstFrameAtOrAfter(windowStartMs, fps);
    FrameSpan span;
    span.first = atStart > 0 ? atStart - 1 : 0;
    span.count = end > span.first ? end - span.first : 0;
    return span;
}

int64_t earliestWindowStartHolding(uint32_t t) {
    int64_t earliest = -1;
    for (const auto& scene : EffectList::instance()->scenes) {
        for (int w = 0; w < 10; ++w) {
            if (scene->windowStart[w] <= t && t <= scene->windowEnd[w] &&
                (earliest < 0 || scene->windowStart[w] < earliest))
                earliest = scene->windowStart[w];
        }
    }
    return earliest;
}

ShowCapture::ShowCapture(int fps) : fps_(fps) {
    prerollTarget_ = GraphicsDevice::instance()->device()->createTexture(
        kPrerollWidth, kPrerollHeight, 1, lv::gpu::Usage::RenderTarget, lv::gpu::Format::RGBA8);
}

ShowCapture::~ShowCapture() = default;

void ShowCapture::preroll(uint64_t first, uint64_t end) {
    if (first >= end)
        return;
    GraphicsDevice* graphics = GraphicsDevice::instance();
    lv::gpu::Device* device = graphics->device();
    PatternSync* sync = PatternSync::instance();
    device->setRenderTarget(prerollTarget_->surfaceLevel0());
    for (uint64_t n = first; n < end; ++n) {
        const uint32_t t = frameTime(n, fps_);
        captureClock = t;
        // What renderFrame does up to the scenes; the chain and the logos keep nothing.
        sync->update(t);
        graphics->beginScene();
        EffectList::instance()->renderActive();
        graphics->endScene();
        // The pre-roll target shares the back buffer's depth buffer, and the scenes rely on the
        // depth clear that ends each frame (the chain's endFrame, skipped here): without it the
        // next frame, the captured one too, tests against the pre-roll's depth in its corner.
        device->clear(lv::gpu::ClearDepth, 0xFF000000u, 1.0f, 0);
    }
    prerollCount_ += end - first;
    // renderFrame's chain takes the bound target for the back buffer it finishes on.
    device->setRenderTarget(device->backBuffer());
}

std::vector<uint8_t> ShowCapture::frame(uint32_t t) {
    const uint64_t at = firstFrameAtOrAfter(t, fps_);
    const bool onGrid = frameTime(at, fps_) == t;
    const int64_t windowStart = earliestWindowStartHolding(t);
    if (windowStart >= 0) {
        const FrameSpan span = prerollFrames(static_cast<uint32_t>(windowStart), t, fps_);
        const uint64_t end = span.first + span.count;
        // A run on the grid that reached into the pre-roll goes on from where it is.
        const bool continues = onGrid_ && nextFrame_ > span.first && nextFrame_ <= end;
        preroll(continues ? nextFrame_ : span.first, end);
        if (span.count > 0) {
            onGrid_ = true;
            nextFrame_ = end;
        }
    }

    captureClock = t;
    if (onGrid) {
        renderFrame(t);
        onGrid_ = true;
        nextFrame_ = at + 1;
    } else {
        // Off the grid the frame leaves no trace: the run goes on from the grid frame before
        // it, so later stills of the window need no replay of their own.
        PatternSync* sync = PatternSync::instance();
        const PatternSync::FrameState syncState = sync->frameState();
        const auto& scenes = EffectList::instance()->scenes;
        for (const auto& scene : scenes) scene->saveFrameState();
        renderFrame(t);
        for (const auto& scene : scenes) scene->restoreFrameState();
        sync->restoreFrameState(syncState);
    }

    std::vector<uint8_t> pixels = GraphicsDevice::instance()->device()->readBackBuffer();
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return pixels;
}
