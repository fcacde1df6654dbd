/*
 * Serializes a compiled song into one fixed-size byte image, placing cells, row counts and orders
 * at the offsets given by pattern_data.
 */
#include "song/pattern_data.h"

#include <cstring>
#include <stdexcept>

#include "audio/pattern_data_format.h"

namespace song {

namespace {

// Stores the low byte first whatever the host's byte order: 512 becomes 0, 2, 0, 0.
void putInt32(std::vector<uint8_t>& out, size_t at, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int b = 0; b < 4; ++b) out[at + b] = static_cast<uint8_t>(u >> (8 * b));
}

}  // namespace

std::vector<uint8_t> writePatternData(const Song& song) {
    // The loops below index both lists up to kSongOrders, so other sizes are refused first.
    if (song.cells.size() != kSongOrders || song.orders.size() != kSongOrders)
        throw std::runtime_error("pattern data needs 66 patterns and 66 orders");
    // Zero filling leaves bytes that nothing writes at a fixed value.
    std::vector<uint8_t> out(kPatternFileSize, 0);
    // The header is never read by the show; it names the file's layout for people.
    const char magic[] = "LVPATTERNS 66x24x512";
    // The text's terminating zero is left out of the copy.
    std::memcpy(out.data(), magic, sizeof(magic) - 1);
    for (int p = 0; p < kSongOrders; ++p) {
        for (int t = 0; t < kSongTracks; ++t)
            std::memcpy(out.data() + pattern_data::cellOffset(p, t, 0), song.cells[p][t].data(),
                        kSongMaxRows);
        putInt32(out, pattern_data::rowCountOffset(p), song.patternRows[p]);
    }
    for (int k = 0; k < kSongOrders; ++k)
        putInt32(out, pattern_data::orderOffset(k), song.orders[k]);
    return out;
}

}  // namespace song
