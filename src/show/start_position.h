// Whether a --start position is one the song has. It can be answered only once the pattern
// data is loaded, so it runs in the start-up sequence, not in the command-line parser.
#pragma once

#include <string>

#include "audio/pattern_sync.h"

// A --start position the song has: the order's pattern must have the row. false with the
// reason in `error`.
bool checkStartPosition(const PatternSync& sync, SongPosition start, std::string* error);
