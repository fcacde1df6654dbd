#include "platform/os/heap.h"

#include <malloc.h>

namespace lv::os {

bool keepHeapForRendering() {
    constexpr int kMiB = 1 << 20;
    // The top pad covers the renderer's working set of one frame at the largest sizes the show
    // renders, so a frame never has to grow the heap again; the trim threshold is above it so
    // a frame's worth of free space is never handed back; 32 MiB is the largest mmap threshold
    // glibc accepts on 64-bit systems and keeps every per-draw buffer on the heap.
    bool ok = mallopt(M_MMAP_THRESHOLD, 32 * kMiB) == 1;
    ok = mallopt(M_TOP_PAD, 64 * kMiB) == 1 && ok;
    ok = mallopt(M_TRIM_THRESHOLD, 256 * kMiB) == 1 && ok;
    return ok;
}

}  // namespace lv::os
