// The scene list's default hooks name the device and the pattern data; these tests replace the
// hooks, so the singletons only need to exist for the link and are never asked.
#include <cstdlib>

#include "audio/pattern_sync.h"
#include "core/graphics_device.h"

GraphicsDevice* GraphicsDevice::instance() {
    std::abort();
}
PatternSync* PatternSync::instance() {
    std::abort();
}
