#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/os/heap.h"
#include "platform/os/system.h"

namespace {

constexpr size_t kMiB = size_t{1} << 20;
constexpr size_t kBlock = 4 * kMiB;

long threadFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Page faults this thread takes to allocate `bytes` in blocks and write every page of them;
// the blocks are kept in `held`.
long faultsToFill(size_t bytes, std::vector<void*>* held) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const long before = threadFaults();
    for (size_t taken = 0; taken < bytes; taken += kBlock) {
        auto* block = static_cast<volatile unsigned char*>(std::malloc(kBlock));
        if (block == nullptr)
            break;
        for (size_t at = 0; at < kBlock; at += page) block[at] = 1;
        held->push_back(const_cast<unsigned char*>(block));
    }
    return threadFaults() - before;
}

TEST(HeapWarmup, WhatStartupAllocatesNextLandsOnPagesTheHelpersFaultedIn) {
    if (!lv::os::keepHeapForRendering())
        GTEST_SKIP() << "the C library refuses the heap settings (a sanitizer's allocator)";
    if (lv::os::usableCores() < 2)
        GTEST_SKIP() << "one core: the warm-up has nowhere to run";
    const long pagesPerBlock = static_cast<long>(kBlock / sysconf(_SC_PAGESIZE));

    lv::os::HeapWarmup warmup(64 * kMiB);
    EXPECT_EQ(warmup.bytes(), 64 * kMiB);
    warmup.finish();
    warmup.finish();  // a second call does nothing
    EXPECT_EQ(warmup.bytes(), 0u);

    std::vector<void*> held;
    // Within what was warmed, this thread faults hardly at all...
    const long warmed = faultsToFill(48 * kMiB, &held);
    EXPECT_LT(warmed, pagesPerBlock * 12 / 20) << "of " << pagesPerBlock * 12 << " pages";
    // ...and beyond it, as much as without a warm-up (the count is this thread's own).
    const long beyond = faultsToFill(64 * kMiB, &held);
    EXPECT_GT(beyond, pagesPerBlock * 16 / 2) << "of " << pagesPerBlock * 16 << " pages";
    for (void* block : held) std::free(block);
}

TEST(HeapWarmup, StartupBytesGrowWithThePictureUpToACap) {
    const size_t small = lv::os::startupHeapBytes(640, 360);
    const size_t medium = lv::os::startupHeapBytes(1280, 720);
    const size_t large = lv::os::startupHeapBytes(1920, 1080);
    EXPECT_LT(small, medium);
    EXPECT_LT(medium, large);
    // Under the main heap's own figures at the first frame (about 90, 110 and 144 MiB).
    EXPECT_LE(small, 90 * kMiB);
    EXPECT_LE(medium, 110 * kMiB);
    EXPECT_LE(large, 144 * kMiB);
    EXPECT_EQ(lv::os::startupHeapBytes(7680, 4320), lv::os::startupHeapBytes(3840, 2160));
    EXPECT_EQ(lv::os::startupHeapBytes(-1, 720), lv::os::startupHeapBytes(0, 0));
}

}  // namespace
