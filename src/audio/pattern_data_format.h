// The layout of "patterndata.bin", the song's pattern data: the one definition that the show's
// reader (PatternSync) and the content tool's writer both use.
//
//   offset 0                      header, 24 bytes (never read by the show; names the layout)
//   24 + 12292 * p                pattern record p (p = 0..65):
//     + 512 * track + row           one cell byte per track (0..23) and row (0..511): 0 = empty,
//                                   otherwise the instrument's code plus one
//     + 12288                       the pattern's row count, signed 32-bit (1..512)
//   811296 + 4 * k                order list entry k (k = 0..65): the pattern at order k
//   811560                        end of file
// Integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pattern_data {

constexpr int kOrderCount = 66;
constexpr int kPatternCount = 66;
constexpr int kTrackCount = 24;
constexpr int kMaxRows = 512;
constexpr size_t kHeaderSize = 24;
constexpr size_t kRowCountOffset = static_cast<size_t>(kTrackCount) * kMaxRows;  // in a record
constexpr size_t kRecordSize = kRowCountOffset + 4;
constexpr size_t kOrderListOffset = kHeaderSize + kRecordSize * kPatternCount;
constexpr size_t kFileSize = kOrderListOffset + 4 * static_cast<size_t>(kOrderCount);
static_assert(kRecordSize == 12292 && kOrderListOffset == 811296 && kFileSize == 811560);

constexpr size_t recordOffset(int pattern) {
    return kHeaderSize + kRecordSize * static_cast<size_t>(pattern);
}
constexpr size_t cellOffset(int pattern, int track, int row) {
    return recordOffset(pattern) + static_cast<size_t>(kMaxRows) * track + static_cast<size_t>(row);
}
constexpr size_t rowCountOffset(int pattern) {
    return recordOffset(pattern) + kRowCountOffset;
}
constexpr size_t orderOffset(int k) {
    return kOrderListOffset + 4 * static_cast<size_t>(k);
}

inline int32_t readInt32(const uint8_t* bytes, size_t offset) {
    const uint8_t* p = bytes + offset;
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

// What is wrong with `size` bytes of pattern data as the show reads them, "" when nothing is:
// the entry is shorter than the table, an order plays a pattern outside 0..65, or a played
// pattern's row count lies outside 1..512 (the order walk and the beat query would read
// outside the table). Bytes beyond the table are never read.
inline std::string problem(const uint8_t* bytes, size_t size) {
    if (size < kFileSize) {
        return "the entry is " + std::to_string(size) + " bytes, shorter than the " +
               std::to_string(kFileSize) + " bytes of the table";
    }
    for (int k = 0; k < kOrderCount; ++k) {
        const int32_t p = readInt32(bytes, orderOffset(k));
        if (p < 0 || p >= kPatternCount) {
            return "order " + std::to_string(k) + " plays pattern " + std::to_string(p) +
                   ", but patterns are numbered 0 to " + std::to_string(kPatternCount - 1);
        }
    }
    // Only the patterns the order list plays are ever read.
    for (int k = 0; k < kOrderCount; ++k) {
        const int32_t p = readInt32(bytes, orderOffset(k));
        const int32_t rows = readInt32(bytes, rowCountOffset(p));
        if (rows < 1 || rows > kMaxRows) {
            return "pattern " + std::to_string(p) + " (played at order " + std::to_string(k) +
                   ") has " + std::to_string(rows) + " rows, but a pattern has 1 to " +
                   std::to_string(kMaxRows);
        }
    }
    return "";
}

}  // namespace pattern_data
