// LZMA entries of the resource pack: one raw LZMA1 stream decoded into a caller's buffer.
//
// The stream carries no size of its own that we trust: the caller knows how many bytes the
// entry holds, and decoding stops as soon as that many are produced (an end marker is neither
// needed nor looked for). Fewer bytes than that is a failure, never a short entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lv::pack {

// Decodes `input` (the raw stream after the 13-byte header) with the five property bytes
// `properties` (properties byte, then the little-endian dictionary size) into `output`, which
// has room for exactly `outputSize` bytes. true when all `outputSize` bytes were produced;
// otherwise false, with what went wrong in `error` and the bytes produced in `produced`.
// `workBytes`, when given, receives the most heap the decoder itself held at once (its window
// and state), which the entry's size bounds whatever dictionary size the header claims.
bool lzmaDecode(const uint8_t* properties, const uint8_t* input, size_t inputSize, uint8_t* output,
                size_t outputSize, size_t* produced, std::string* error,
                size_t* workBytes = nullptr);

}  // namespace lv::pack
