// platform/os/heap: the C library's heap settings for a process that renders with Mesa's
// software rasterizer.
//
// llvmpipe allocates and frees its per-draw buffers (vertex copies, bins, setup data) thousands
// of times a frame. With glibc's defaults the heap's top is trimmed back to the system whenever
// a frame's peak passes, and the next frame faults every page in again; worse, once a process
// has grown and shrunk (the show after its other scenes), the sliding mmap threshold sends the
// larger buffers to fresh mappings that are unmapped on free. keepHeapForRendering() fixes the
// thresholds once so that freed memory stays with the process and is reused from frame to frame.
//
// Call it first thing in main, before any thread is started or GL is loaded. Calling it again
// does nothing more.
#pragma once

#include <cstddef>

namespace lv::os {

struct HeapSettings {
    size_t topPad;         // bytes asked for beyond each request when a heap grows
    size_t trimThreshold;  // free bytes at a heap's top before any are returned
    size_t mmapThreshold;  // requests of at least this size get their own mapping
};

// What keepHeapForRendering() sets.
HeapSettings renderingHeapSettings();

// Applies renderingHeapSettings(). False when the C library refused one of them (the process
// runs on with its defaults for the rest; nothing else depends on them).
bool keepHeapForRendering();

}  // namespace lv::os
