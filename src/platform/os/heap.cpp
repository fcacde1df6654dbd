#include "platform/os/heap.h"

#include "platform/os/system.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace lv::os {

namespace {

bool heapKept = false;

// Under the 32 MiB mmap threshold, so every chunk comes from the heap and goes back to it.
constexpr size_t kChunkBytes = size_t{8} << 20;

}  // namespace

bool keepHeapForRendering() {
    constexpr int kMiB = 1 << 20;
    // The top pad covers the renderer's working set of one frame at the largest sizes the show
    // renders, so a frame never has to grow the heap again; the trim threshold is above it so
    // a frame's worth of free space is never handed back; 32 MiB is the largest mmap threshold
    // glibc accepts on 64-bit systems and keeps every per-draw buffer on the heap.
    bool ok = mallopt(M_MMAP_THRESHOLD, 32 * kMiB) == 1;
    ok = mallopt(M_TOP_PAD, 64 * kMiB) == 1 && ok;
    ok = mallopt(M_TRIM_THRESHOLD, 256 * kMiB) == 1 && ok;
    heapKept = ok;
    return ok;
}

size_t startupHeapBytes(int width, int height) {
    // Measured on the main heap at the first frame: about 90 MiB at 640 x 360, 110 at 1280 x
    // 720 and 144 at 1920 x 1080. Past 32 MiB a target is a mapping of its own, so the heap
    // stops growing with the picture; the cap keeps the warm-up within the device's time.
    constexpr size_t kMiB = size_t{1} << 20;
    const size_t pixels = static_cast<size_t>(std::max(width, 0)) * std::max(height, 0);
    return std::min(64 * kMiB + 36 * pixels, 160 * kMiB);
}

struct HeapWarmup::Work {
    std::vector<void*> chunks;
    std::vector<std::thread> helpers;
};

HeapWarmup::HeapWarmup(size_t bytes) {
    const unsigned cores = usableCores();
    if (!heapKept || bytes == 0 || cores < 2)
        return;
    try {
        work_ = std::make_unique<Work>();
        work_->chunks.reserve(bytes / kChunkBytes + 1);
    } catch (const std::bad_alloc&) {
        work_.reset();
        return;
    }
    Work& work = *work_;
    for (size_t taken = 0; taken < bytes; taken += kChunkBytes) {
        void* chunk = std::malloc(kChunkBytes);
        if (chunk == nullptr)
            break;
        work.chunks.push_back(chunk);
    }
    // Two helpers fault in about as much as the device takes to make; more would take cores
    // from it and from the pack's decoding.
    const unsigned helpers = cores >= 4 ? 2 : 1;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    try {
        for (unsigned h = 0; h < helpers; ++h) {
            work.helpers.emplace_back([&chunks = work.chunks, h, helpers, page] {
                for (size_t c = h; c < chunks.size(); c += helpers) {
                    auto* bytes = static_cast<volatile unsigned char*>(chunks[c]);
                    for (size_t at = 0; at < kChunkBytes; at += page) bytes[at] = 0;
                }
            });
        }
    } catch (const std::system_error&) {
        // No thread to spare: what the started helpers do not fault in, start-up does.
    }
}

HeapWarmup::~HeapWarmup() {
    finish();
}

void HeapWarmup::finish() {
    if (!work_)
        return;
    for (std::thread& helper : work_->helpers) helper.join();
    for (void* chunk : work_->chunks) std::free(chunk);
    work_.reset();
}

size_t HeapWarmup::bytes() const {
    return work_ ? work_->chunks.size() * kChunkBytes : 0;
}

}  // namespace lv::os
