#include "core/graphics_device.h"

#include "platform/gpu/device.h"
#include "platform/os/heap.h"

namespace {

// The one device object of the process. It lives from the first request until destroy() at
// shutdown; a process that never calls destroy() leaves it to the end of the process rather
// than tearing GL down from a static destructor.
GraphicsDevice* theInstance = nullptr;

}  // namespace

GraphicsDevice* GraphicsDevice::instance() {
    if (!theInstance) {
        theInstance = new GraphicsDevice();
    }
    return theInstance;
}

void GraphicsDevice::destroy() {
    delete theInstance;
    theInstance = nullptr;
}

int32_t GraphicsDevice::create(lv::os::Window* window, int32_t width, int32_t height,
                               bool fullscreen, int32_t refreshRate) {
    window_ = window;
    failureReason_.clear();
    if (!window) {
        failureReason_ = "there is no window to draw in";
        return kResultFail;
    }
    // Windowed, the back buffer takes the window's client area (which the entry point made
    // width x height); full screen asks for the mode, at the display's default rate for 0 Hz.
    lv::gpu::WindowDeviceParams params;
    params.fullscreen = fullscreen;
    params.width = fullscreen ? width : 0;
    params.height = fullscreen ? height : 0;
    params.refreshRate = fullscreen ? refreshRate : 0;
    // The heap the targets, textures and meshes land on next is faulted in meanwhile.
    const lv::os::HeapWarmup warmup(lv::os::startupHeapBytes(width, height));
    device_ = lv::gpu::Device::createForWindow(*window, params, &failureReason_);
    return adopt(width, height);
}

int32_t GraphicsDevice::createHeadless(int32_t width, int32_t height) {
    window_ = nullptr;
    failureReason_.clear();
    // As for a window.
    const lv::os::HeapWarmup warmup(lv::os::startupHeapBytes(width, height));
    device_ = lv::gpu::Device::createHeadless(width, height, &failureReason_);
    return adopt(width, height);
}

int32_t GraphicsDevice::adopt(int32_t width, int32_t height) {
    if (!device_) {
        return kResultFail;
    }
    setInitialStates();
    height_ = height;
    width_ = width;
    return kResultOk;
}

void GraphicsDevice::setInitialStates() {
    using lv::gpu::RenderState;
    device_->setRenderState(RenderState::DepthWrite, 1);
    device_->setRenderState(RenderState::DepthEnable, 1);
    device_->setRenderState(RenderState::DepthFunc,
                            static_cast<uint32_t>(lv::gpu::CompareFunc::LessEqual));
    device_->setRenderState(RenderState::CullMode,
                            static_cast<uint32_t>(lv::gpu::CullMode::CounterClockwise));
    device_->setRenderState(RenderState::Lighting, 0);
}
