#include "resources/lzma_decode.h"

#include <lzma.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace lv::pack {

namespace {

// liblzma's LZ decoder never needs a window larger than what it will ever produce; a pack's
// dictionary size is just a number in a file, so it is bounded by the entry's size before the
// decoder allocates its window.
constexpr uint32_t kMinDictionary = 4096;  // bytes, liblzma's own minimum

struct FilterOptions {
    lzma_options_lzma* options = nullptr;
    ~FilterOptions() { std::free(options); }  // lzma_properties_decode allocates with malloc
};

// The decoder's work memory comes from the ordinary heap; counting it lets a caller see what a
// header's dictionary size really cost.
struct CountingHeap {
    size_t current = 0;  // bytes
    size_t peak = 0;     // bytes

    static void* allocate(void* opaque, size_t count, size_t size) {
        auto* heap = static_cast<CountingHeap*>(opaque);
        if (size != 0 && count > (SIZE_MAX - sizeof(size_t)) / size) {
            return nullptr;
        }
        const size_t bytes = count * size;
        auto* block = static_cast<size_t*>(std::malloc(bytes + sizeof(max_align_t)));
        if (block == nullptr) {
            return nullptr;
        }
        *block = bytes;
        heap->current += bytes;
        heap->peak = std::max(heap->peak, heap->current);
        return reinterpret_cast<uint8_t*>(block) + sizeof(max_align_t);
    }
    static void release(void* opaque, void* ptr) {
        if (ptr == nullptr) {
            return;
        }
        auto* heap = static_cast<CountingHeap*>(opaque);
        auto* block = reinterpret_cast<size_t*>(static_cast<uint8_t*>(ptr) - sizeof(max_align_t));
        heap->current -= *block;
        std::free(block);
    }
};

struct Stream {
    lzma_stream strm = LZMA_STREAM_INIT;
    ~Stream() { lzma_end(&strm); }
};

const char* describe(lzma_ret ret) {
    switch (ret) {
        case LZMA_OPTIONS_ERROR:
            return "the LZMA properties are not valid";
        case LZMA_DATA_ERROR:
            return "the LZMA data is corrupt";
        case LZMA_MEM_ERROR:
            return "out of memory for the LZMA decoder";
        case LZMA_BUF_ERROR:
            return "the LZMA data ends early";
        case LZMA_PROG_ERROR:
            return "the LZMA decoder was misused";
        default:
            return "the LZMA decoder failed";
    }
}

}  // namespace

bool lzmaDecode(const uint8_t* properties, const uint8_t* input, size_t inputSize, uint8_t* output,
                size_t outputSize, size_t* produced, std::string* error, size_t* workBytes) {
    *produced = 0;
    CountingHeap heap;
    const lzma_allocator allocator = {&CountingHeap::allocate, &CountingHeap::release, &heap};
    struct ReportPeak {
        const CountingHeap& heap;
        size_t* out;
        ~ReportPeak() {
            if (out != nullptr)
                *out = heap.peak;
        }
    } report{heap, workBytes};

    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_ret ret = lzma_properties_decode(&filters[0], nullptr, properties, 5);
    FilterOptions owned{static_cast<lzma_options_lzma*>(filters[0].options)};
    if (ret != LZMA_OK) {
        *error = describe(ret);
        return false;
    }
    const uint64_t cap = std::max<uint64_t>(kMinDictionary, outputSize);
    owned.options->dict_size =
        static_cast<uint32_t>(std::min<uint64_t>(owned.options->dict_size, cap));

    if (outputSize == 0) {
        return true;
    }

    Stream stream;
    stream.strm.allocator = &allocator;
    ret = lzma_raw_decoder(&stream.strm, filters);
    if (ret != LZMA_OK) {
        *error = describe(ret);
        return false;
    }
    stream.strm.next_in = input;
    stream.strm.avail_in = inputSize;
    stream.strm.next_out = output;
    stream.strm.avail_out = outputSize;
    // One call decodes as far as the input and the output allow. LZMA_OK with a full output is
    // success whatever follows in the stream; LZMA_OK with room left means liblzma wants more
    // input than there is, so the next call reports the stream's premature end.
    do {
        ret = lzma_code(&stream.strm, LZMA_FINISH);
    } while (ret == LZMA_OK && stream.strm.avail_out != 0 && stream.strm.avail_in != 0);
    *produced = outputSize - stream.strm.avail_out;
    if (*produced == outputSize && (ret == LZMA_OK || ret == LZMA_STREAM_END)) {
        return true;
    }
    if (ret == LZMA_OK || ret == LZMA_STREAM_END || ret == LZMA_BUF_ERROR) {
        *error = "the LZMA data ends after " + std::to_string(*produced) + " of " +
                 std::to_string(outputSize) + " bytes";
    } else {
        *error = std::string(describe(ret)) + " after " + std::to_string(*produced) + " of " +
                 std::to_string(outputSize) + " bytes";
    }
    return false;
}

}  // namespace lv::pack
