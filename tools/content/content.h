// lumenvale-content: generators of the show's assets and the tool's sub-commands.
//
// Each generator lives in a source file of its own under tools/content/ and registers itself
// with a static ContentGenerator object; `lumenvale-content build` runs them all in order of
// their `order` value (then name) and packs every file they make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ContentFile {
    std::string name;  // the pack entry name ("tunnel.x", "Scene.fx", ...)
    std::vector<uint8_t> bytes;
    bool store = false;  // never compress (already-compressed data such as Ogg)
};

struct ContentContext {
    std::string assetsDir;  // the repository's assets/ folder (effect sources, the song)
};

using GeneratorFn = void (*)(const ContentContext& context, std::vector<ContentFile>& out);
using CommandFn = int (*)(int argc, char** argv);  // argv[0] is the sub-command's name

struct ContentGenerator {
    ContentGenerator(const char* name, int order, GeneratorFn fn);
};
struct ContentCommand {
    ContentCommand(const char* name, const char* usage, CommandFn fn);
};

// Helpers for generators.
std::vector<uint8_t> readFileBytes(const std::string& path);  // throws std::runtime_error
// Writes `bytes` to `path`, replacing it; false when that failed.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> toBytes(const std::string& text);
