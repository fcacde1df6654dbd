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
#pragma once

namespace lv::os {

// Sets the top pad to 64 MiB, the trim threshold to 256 MiB and the mmap threshold to 32 MiB.
// False when the C library refused one of them (under AddressSanitizer, whose allocator
// replaces the C library's, it refuses all): the process then runs on with its defaults;
// nothing depends on them but speed.
bool keepHeapForRendering();

}  // namespace lv::os
