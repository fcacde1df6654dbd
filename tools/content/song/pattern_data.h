// "patterndata.bin" from the compiled song, in the layout of audio/pattern_data_format.h.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/pattern_data_format.h"
#include "song/song.h"

namespace song {

constexpr size_t kPatternFileSize = pattern_data::kFileSize;

std::vector<uint8_t> writePatternData(const Song& song);

}  // namespace song
