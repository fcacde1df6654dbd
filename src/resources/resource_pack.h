// The resource pack: every asset of the show, read once from "lumenvale.salad" in the base
// directory and kept in memory until shutdown. File layout: resources/pack_format.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PackEntry {
    char name[32];  // NUL-padded when shorter, not terminated when 32 long
    uint32_t size;  // bytes of data
    uint8_t* data;  // owned by the pack
    uint8_t used;   // 0 after loading, 1 once a lookup returned the entry
};

class ResourcePack {
public:
    // The pack, read from baseDirectory + "lumenvale.salad" on the first request.
    static ResourcePack* instance();
    // Frees the pack made by instance() (shutdown).
    static void destroy();

    // Reads and decodes the pack at `path`. A missing file shows its message box and leaves
    // the pack empty; a damaged file shows a message box naming what is wrong and exits -1.
    explicit ResourcePack(const std::string& path);
    ~ResourcePack();
    ResourcePack(const ResourcePack&) = delete;
    ResourcePack& operator=(const ResourcePack&) = delete;

    // The first entry whose name equals `name` in its first 32 characters. A name that is not
    // in the pack shows "Resource "<name>" not found" and exits -1: it never returns without one.
    PackEntry& find(const char* name);
    // The same lookup without the ending: nullptr when `name` is not in the pack.
    PackEntry* lookup(const char* name);

    std::vector<PackEntry> entries;
    int32_t count = 0;
};
