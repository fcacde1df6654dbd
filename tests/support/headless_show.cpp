/*
 * Writes the shared base directory and music setting first, then makes the device, and reaches
 * runStartupSequence only if that succeeded; both settings keep their new values after a failure
 * or after the test ends.
 */
#include "support/headless_show.h"

#include <gtest/gtest.h>

#include <string>

#include "core/demo_settings.h"
#include "core/graphics_device.h"

namespace lv::test {

bool makeHeadlessDevice(int width, int height) {
    baseDirectory = std::string(LV_BINARY_DIR) + "/";
    const int32_t result = GraphicsDevice::instance()->createHeadless(width, height);
    EXPECT_EQ(result, kResultOk) << "a headless device of " << width << "x" << height;
    return result == kResultOk;
}

bool startHeadlessShow(int width, int height, StartupOptions options) {
    demoSettings.music = false;
    if (!makeHeadlessDevice(width, height))
        return false;
    runStartupSequence(options);
    return true;
}

}  // namespace lv::test
