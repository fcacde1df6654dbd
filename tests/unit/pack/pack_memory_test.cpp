// The pack read when memory runs short. This executable's operator new refuses any block above
// a limit the test sets (the allocation a low `ulimit -v` makes fail, in a build whose sanitizer
// leaves no room for a real limit): the read ends in the pack's own message naming the entry
// that did not fit, read directly or ahead on a thread of its own, never in an uncaught
// exception.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "pack_test_support.h"
#include "resources/pack_format.h"
#include "resources/resource_pack.h"

// The reader is built alone here, without the settings it searches from.
std::string baseDirectory;

namespace {
std::atomic<size_t> g_largestBlock{SIZE_MAX};  // bytes operator new hands out at most
}  // namespace

void* operator new(size_t bytes) {
    void* block = bytes <= g_largestBlock.load() ? std::malloc(bytes == 0 ? 1 : bytes) : nullptr;
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}
void* operator new[](size_t bytes) {
    return operator new(bytes);
}
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    return bytes <= g_largestBlock.load() ? std::malloc(bytes == 0 ? 1 : bytes) : nullptr;
}
void* operator new[](size_t bytes, const std::nothrow_t& tag) noexcept {
    return operator new(bytes, tag);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t) noexcept {
    std::free(block);
}

namespace {

constexpr uint32_t kBigEntry = 8u * 1024u * 1024u;  // bytes, the second entry's decoded size

// A small stored entry, then an LZMA entry whose 8 MiB block is what runs short (the block is
// made before anything is decoded, so its stream need not be real).
std::string writeTestPack() {
    const std::string dir = packtest::freshDir("pack_memory");
    packtest::RawEntry big;
    big.name = "big.bin";
    big.method = lv::pack::kMethodLzma;
    big.stored = std::vector<uint8_t>(lv::pack::kLzmaHeaderSize + 16, 0);
    big.size = kBigEntry;
    const std::string path = dir + "/lumenvale.salad";
    packtest::writeFile(
        path, packtest::assemble(
                  {{packtest::storedEntry("small.txt", packtest::bytesOf("hello")), big}}));
    return path;
}

TEST(PackMemory, ABlockThatDoesNotFitNamesItsEntryInThePacksMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = writeTestPack();
    // (The path has the process's number in it, and a death test's child is another process.)
    const std::string message =
        "ERROR: Resource file \"[^\"]*/lumenvale\\.salad\" is damaged: entry 2 "
        "\\(\"big\\.bin\"\\): "
        "there is not enough memory for its " +
        std::to_string(kBigEntry) + " bytes\n";
    EXPECT_EXIT(
        {
            g_largestBlock = 1024 * 1024;
            ResourcePack pack(path);
        },
        testing::ExitedWithCode(255), message);
    // Read ahead on another thread: the same message, from instance() on this one.
    EXPECT_EXIT(
        {
            g_largestBlock = 1024 * 1024;
            ResourcePack::overridePath = path;
            ResourcePack::prefetch();
            ResourcePack::instance();
        },
        testing::ExitedWithCode(255), message);
    // With room enough the same pack reads as far as its stream, which is no LZMA data.
    EXPECT_EXIT(ResourcePack pack(path), testing::ExitedWithCode(255),
                "entry 2 \\(\"big\\.bin\"\\): the LZMA");
}

}  // namespace
