#include "song/pattern_data.h"

#include <cstring>
#include <stdexcept>

namespace song {

namespace {

constexpr size_t kHeader = 24;
constexpr size_t kRecord = 12292;
constexpr size_t kOrderList = kHeader + kRecord * kSongOrders;

void putInt32(std::vector<uint8_t>& out, size_t at, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int b = 0; b < 4; ++b) out[at + b] = static_cast<uint8_t>(u >> (8 * b));
}

}  // namespace

std::vector<uint8_t> writePatternData(const Song& song) {
    if (song.cells.size() != kSongOrders || song.orders.size() != kSongOrders)
        throw std::runtime_error("pattern data needs 66 patterns and 66 orders");
    std::vector<uint8_t> out(kPatternFileSize, 0);
    // The header is never read by the show; it names the file's layout for people.
    const char magic[] = "LVPATTERNS 66x24x512";
    std::memcpy(out.data(), magic, sizeof(magic) - 1);
    for (int p = 0; p < kSongOrders; ++p) {
        size_t record = kHeader + kRecord * static_cast<size_t>(p);
        for (int t = 0; t < kSongTracks; ++t)
            std::memcpy(out.data() + record + 512 * static_cast<size_t>(t), song.cells[p][t].data(),
                        kSongMaxRows);
        putInt32(out, record + 12288, song.patternRows[p]);
    }
    for (int k = 0; k < kSongOrders; ++k)
        putInt32(out, kOrderList + 4 * static_cast<size_t>(k), song.orders[k]);
    return out;
}

}  // namespace song
