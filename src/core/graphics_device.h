// The process-wide owner of the graphics device the show draws with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gpu/device.h"

namespace lv::os {
class Window;
}

constexpr int32_t kResultOk = 0;
constexpr int32_t kResultFail = static_cast<int32_t>(0x80004005u);  // E_FAIL

class GraphicsDevice {
public:
    static GraphicsDevice* instance();
    static void destroy();  // releases the device (shutdown)

    // On the show window; 0 on success, kResultFail on any failure.
    int32_t create(lv::os::Window* window, int32_t width, int32_t height, bool fullscreen,
                   int32_t refreshRate);
    // With no display (tests, tools): a back buffer of width x height.
    int32_t createHeadless(int32_t width, int32_t height);

    lv::gpu::Device* device() { return device_.get(); }
    // Why the last create or createHeadless failed, as the graphics layer said it; empty after
    // a success.
    const std::string& failureReason() const { return failureReason_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    void beginScene() { device_->beginScene(); }
    void endScene() { device_->endScene(); }
    void present() { device_->present(); }
    void release() { device_.reset(); }

private:
    // The device just made, if any: its initial states and the requested size.
    int32_t adopt(int32_t width, int32_t height);
    void setInitialStates();

    lv::os::Window* window_ = nullptr;
    std::unique_ptr<lv::gpu::Device> device_;
    std::string failureReason_;
    int32_t width_ = 0;   // requested back-buffer width in pixels
    int32_t height_ = 0;  // requested back-buffer height in pixels
};
