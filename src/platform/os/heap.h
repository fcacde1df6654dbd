// platform/os/heap: the C library's heap settings for a process that renders with Mesa's
// software rasterizer.
//
// llvmpipe allocates and frees its per-draw buffers (vertex copies, bins, setup data) thousands
// of times a frame. With glibc's defaults free space above 128 KiB at a heap's top is handed
// back to the system (the threshold slides up with the largest mapped block freed, but only so
// far), and requests above the mmap threshold get a mapping of their own that is unmapped on
// free: either way the next frame faults the same pages in again, a few hundred faults a frame
// on the light wall. keepHeapForRendering() fixes the three thresholds once (setting any one
// of them stops glibc sliding the others, so they are set together) so that freed memory stays
// with the process and is reused from frame to frame. It costs resident memory: the largest
// frame's working set stays mapped (about 25 MiB more for the whole show at 1280 x 720).
//
// Call it first thing in main, before any thread is started or GL is loaded. Calling it again
// does nothing more.
//
// HeapWarmup goes with it at start-up. Most of what start-up costs beyond the driver's own
// set-up is first touches: every page the render targets, textures and vertex buffers land on
// faults in one at a time on the loading thread (about 2 us a page here, over half of the
// loading). A warm-up faults in as much of the heap as start-up is about to fill, on helper
// threads, while the device is being made (GraphicsDevice makes one around the device's
// creation); finish() gives it back to the heap, which keeps it, so the first requests after
// that land on pages already there.
// It costs what it warms and start-up does not fill (about 15 MiB at 1280 x 720).
#pragma once

#include <cstddef>
#include <memory>

namespace lv::os {

// Sets the top pad to 64 MiB, the trim threshold to 256 MiB and the mmap threshold to 32 MiB.
// False when the C library refused one of them (under AddressSanitizer, whose allocator
// replaces the C library's, it refuses all): the process then runs on with its defaults;
// nothing depends on them but speed.
bool keepHeapForRendering();

// Bytes of heap start-up fills before the first frame at a back buffer of width x height:
// the show's assets and the driver's working set, and the targets the chain keeps per pixel.
size_t startupHeapBytes(int width, int height);

class HeapWarmup {
public:
    // Starts faulting in `bytes` of heap; does nothing where the heap is not kept (it would be
    // handed back on finish()), on a single core (there is no other core to do it on), or
    // where no thread or memory is to be had (the start-up then faults its own pages in).
    explicit HeapWarmup(size_t bytes);
    ~HeapWarmup();  // finish()
    HeapWarmup(const HeapWarmup&) = delete;
    HeapWarmup& operator=(const HeapWarmup&) = delete;

    // Waits for the helpers and hands the memory to the heap. Call it from the thread that
    // made the warm-up, before start-up allocates; calling it again does nothing.
    void finish();

    // Bytes being warmed (0 when the warm-up does nothing).
    size_t bytes() const;

private:
    struct Work;
    std::unique_ptr<Work> work_;
};

}  // namespace lv::os
