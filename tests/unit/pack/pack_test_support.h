// Helpers for the pack tests: packs assembled field by field (so that damaged ones can be made
// on purpose), temporary files, and running the pack tool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace packtest {

// One directory record and its stored bytes, exactly as they go into the file.
struct RawEntry {
    std::string name;
    uint8_t method = 0;
    std::vector<uint8_t> stored;
    uint32_t size = 0;
    std::optional<int> nameLength;  // unset: name.size()
};

struct RawPack {
    std::vector<RawEntry> entries;
    int count = -1;  // -1: entries.size()
};

std::vector<uint8_t> bytesOf(const std::string& text);
std::vector<uint8_t> assemble(const RawPack& pack);
RawEntry storedEntry(const std::string& name, const std::vector<uint8_t>& data);

// A folder of its own for the running test, removed and made anew on each call.
std::string freshDir(const std::string& tag);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);

struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};
RunResult run(const std::string& command);
std::string packTool();  // path of lumenvale-pack in the build tree
std::string quote(const std::string& text);

// Data shaped like the show's content: text, mesh-like floats, noise.
std::vector<uint8_t> sampleText(size_t bytes, uint32_t seed);
std::vector<uint8_t> sampleFloats(size_t bytes, uint32_t seed);
std::vector<uint8_t> sampleNoise(size_t bytes, uint32_t seed);

}  // namespace packtest
