// "patterndata.bin" from the compiled song: 24-byte header, 66 pattern records (24 tracks of
// 512 cell bytes, then the signed 32-bit row count), the 66-entry order list; little-endian.
#pragma once

#include <cstdint>
#include <vector>

#include "song/song.h"

namespace song {

constexpr size_t kPatternFileSize = 811560;

std::vector<uint8_t> writePatternData(const Song& song);

}  // namespace song
