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
    return recordOffset(pattern) + static_cast<size_t>(kMaxRows) * track +
           static_cast<size_t>(row);
}
constexpr size_t rowCountOffset(int pattern) { return recordOffset(pattern) + kRowCountOffset; }
constexpr size_t orderOffset(int k) { return kOrderListOffset + 4 * static_cast<size_t>(k); }

}  // namespace pattern_data
