// The resource pack: every asset of the show, read once from "lumenvale.salad" and kept in
// memory until shutdown. File layout: resources/pack_format.h.
//
// Where the pack is looked for, in order: the base directory (the working directory), the
// folder of the running executable, the installed data folder (share/lumenvale beside the
// executable's bin folder, so an install works wherever it is moved); the first that holds the
// file is read. A file named on the command line (ResourcePack::overridePath) is read instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PackEntry {
    char name[32];  // NUL-padded when shorter, not terminated when 32 long
    uint32_t size;  // bytes of data
    uint8_t* data;  // the pack's block of `size` bytes, valid while the pack lives
    uint8_t used;   // 0 after loading, 1 once a lookup returned the entry
};

// The pack's file name in every folder it is looked for in.
constexpr const char* kPackFileName = "lumenvale.salad";

// The files the search tries, in order, each folder once: `folders` end in a separator or are
// empty (skipped).
std::vector<std::string> packSearchPaths(const std::vector<std::string>& folders);
// The first of `paths` that is a regular file; empty when none is.
std::string firstExistingFile(const std::vector<std::string>& paths);
// The message for a pack found in none of `paths`.
std::string packNotFoundMessage(const std::vector<std::string>& paths);

class ResourcePack {
public:
    // The pack, read on the first request from overridePath or the first place of the search.
    // Found nowhere: a message box names every place looked, the pack stays empty, and the
    // first lookup then ends the show.
    static ResourcePack* instance();
    // The search's folders for this process: baseDirectory, the executable's folder, the
    // installed data folder.
    static std::vector<std::string> searchFolders();
    // A pack file to read instead of searching (the show's --pack); empty = search.
    static std::string overridePath;
    // Frees the pack made by instance() (shutdown).
    static void destroy();
    // Starts reading and decoding the pack instance() will read on a thread of its own, so that
    // the work overlaps what the process does before its first request (the window and the
    // device); that thread and its helpers leave one core to the caller. Call it once
    // overridePath and baseDirectory are final. instance() waits for it and reports a missing or
    // damaged file then, exactly as it would have; nothing is shown from the other thread.
    // `whenRead`, if given, runs on that thread as soon as the pack is read whole and sound,
    // with the pack: the place to start work that needs its entries (decoding pictures ahead).
    // Those threads go on after the caller does: until they are done, the process forks nothing
    // that does more than exec (a child of fork() can hang on a lock one of them held).
    static void prefetch(void (*whenRead)(const ResourcePack&) = nullptr);

    // Reads and decodes the pack at `path`. A missing file shows its message box and leaves
    // the pack empty; a damaged file shows a message box naming what is wrong and exits -1.
    explicit ResourcePack(const std::string& path);
    // A pack with no entries (no file was found).
    ResourcePack() = default;
    ResourcePack(const ResourcePack&) = delete;
    ResourcePack& operator=(const ResourcePack&) = delete;

    // The first entry whose name equals `name` in its first 32 characters. A name that is not
    // in the pack shows "Resource "<name>" not found" and exits -1: it never returns without one.
    PackEntry& find(const char* name);
    // The same lookup without the ending: nullptr when `name` is not in the pack.
    PackEntry* lookup(const char* name);

    // Ends the show with the damaged pack's message, naming `entry` and what is wrong with it
    // (one that has not enough memory to decode, say).
    [[noreturn]] void failEntry(const PackEntry& entry, const std::string& reason) const;

    std::vector<PackEntry> entries;
    int32_t count = 0;

private:
    // Fills entries from the file at `path` without a word to the user, decoding on up to
    // `threads` threads, and notes in opened_ and damage_ whether it opened and what is wrong
    // with a damaged one.
    void read(const std::string& path, size_t threads);
    // false when the file cannot be opened; throws PackDamage.
    bool readEntries(const std::string& path, size_t threads);
    // What read found, as the constructor reports it: a box, or the damaged pack's end.
    void report(const std::string& path) const;

    bool opened_ = false;
    std::string damage_;
    // The entries' data blocks, in entry order: each PackEntry::data points into one.
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    std::string path_;  // of the file read
};
