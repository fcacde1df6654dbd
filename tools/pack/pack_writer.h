// Writing resource packs ("SALAD" files): used by the pack tool and by lumenvale-content.
// The layout is defined once in resources/pack_format.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PackInput {
    std::string name;            // entry name, 1 to 33 bytes, plain ASCII
    std::vector<uint8_t> bytes;  // the entry's data
    bool store = false;          // true: never compress
};

// Entries in the given order; LZMA unless that is not smaller or `store` is set. Same inputs,
// same bytes. false with a reason in `error` on failure.
bool writePack(const std::string& path, const std::vector<PackInput>& inputs, std::string* error);
std::vector<uint8_t> buildPack(const std::vector<PackInput>& inputs, std::string* error);
