#include "resources/resource_pack.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "core/demo_settings.h"
#include "core/fatal.h"
#include "platform/os/system.h"
#include "resources/lzma_decode.h"
#include "resources/pack_format.h"
#include "resources/parallel_jobs.h"

namespace {

using namespace lv::pack;

ResourcePack* theInstance = nullptr;

// What is wrong with a pack that is present but not sound. Reading stops where it is found; the
// show then ends (damaged below), since carrying on would mean reading outside the file, or
// handing a scene an entry that is not what it was packed as.
struct PackDamage {
    std::string reason;
};

constexpr const char* kNoMemoryToDecode = "there is not enough memory to decode it";

// `bytes` for entry `index`; a block that does not fit is the entry's damage report, since the
// show cannot go on without it.
std::unique_ptr<uint8_t[]> newEntryBlock(size_t index, const Record& r, uint64_t bytes) {
    try {
        return std::make_unique_for_overwrite<uint8_t[]>(bytes);
    } catch (const std::bad_alloc&) {
        throw PackDamage{describeEntry(index, r) + ": there is not enough memory for its " +
                         std::to_string(bytes) + " bytes"};
    }
}

[[noreturn]] void damaged(const std::string& path, const std::string& reason) {
    fail(Failure::PackDamaged, {path, reason});
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The file-level stage of building the pack: header and directory first, checked against the
// file's real size, then the stored bytes in directory order.
class PackReader {
public:
    explicit PackReader(std::string path) : path_(std::move(path)) {}

    // false when the file cannot be opened (the caller reports it).
    bool open() {
        file_.reset(std::fopen(path_.c_str(), "rb"));
        if (!file_) {
            return false;
        }
        struct stat info {};
        if (fstat(fileno(file_.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
            fail("it is not a regular file that can be read");
        }
        fileSize_ = static_cast<uint64_t>(info.st_size);
        return true;
    }

    // Reads and checks the header and every directory record; throws PackDamage.
    void readDirectory() {
        if (fileSize_ < kHeaderSize) {
            fail("the file is shorter than its " + std::to_string(kHeaderSize) + "-byte header (" +
                 std::to_string(fileSize_) + " bytes)");
        }
        uint8_t headerBytes[kHeaderSize];
        readAt(0, headerBytes, kHeaderSize);
        header_ = decodeHeader(headerBytes);
        std::string reason;
        if (!checkHeader(fileSize_, header_, &reason)) {
            fail(reason);
        }
        const size_t directoryBytes = static_cast<size_t>(header_.count) * kRecordSize;
        std::vector<uint8_t> directory(directoryBytes);
        readAt(fileSize_ - directoryBytes, directory.data(), directoryBytes);
        records_.reserve(static_cast<size_t>(header_.count));
        for (size_t i = 0; i < static_cast<size_t>(header_.count); ++i) {
            records_.push_back(decodeRecord(directory.data() + i * kRecordSize));
        }
        if (!checkDirectory(fileSize_, records_, &reason)) {
            fail(reason);
        }
        if (std::fseek(file_.get(), static_cast<long>(kHeaderSize), SEEK_SET) != 0) {
            fail("seeking to the data area failed");
        }
    }

    const std::vector<Record>& records() const { return records_; }
    const std::string& path() const { return path_; }

    // The next `size` bytes of the data area (entries are read in directory order).
    void readNext(uint8_t* into, size_t size) {
        if (size != 0 && std::fread(into, 1, size, file_.get()) != size) {
            fail("reading " + std::to_string(size) + " bytes of the data area failed");
        }
    }
    void skipNext(size_t size) {
        if (size != 0 && std::fseek(file_.get(), static_cast<long>(size), SEEK_CUR) != 0) {
            fail("skipping " + std::to_string(size) + " bytes of the data area failed");
        }
    }

private:
    [[noreturn]] static void fail(std::string reason) { throw PackDamage{std::move(reason)}; }

    void readAt(uint64_t offset, uint8_t* into, size_t size) {
        if (std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0 ||
            std::fread(into, 1, size, file_.get()) != size) {
            fail("reading " + std::to_string(size) + " bytes at offset " + std::to_string(offset) +
                 " failed");
        }
    }

    std::string path_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    uint64_t fileSize_ = 0;  // bytes
    Header header_;
    std::vector<Record> records_;
};

}  // namespace

std::string ResourcePack::overridePath;

std::vector<std::string> packSearchPaths(const std::vector<std::string>& folders) {
    std::vector<std::string> paths;
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        const std::string path = folder + kPackFileName;
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    return paths;
}

std::string firstExistingFile(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error))
            return path;
    }
    return std::string();
}

std::string packNotFoundMessage(const std::vector<std::string>& paths) {
    std::string text = std::string("Resource file \"") + kPackFileName + "\" not found; looked for";
    for (size_t i = 0; i < paths.size(); ++i) text += (i == 0 ? " " : ", ") + paths[i];
    return text;
}

std::vector<std::string> ResourcePack::searchFolders() {
    auto withSeparator = [](std::string folder) {
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        return folder;
    };
    const std::string programFolder = lv::os::executableDirectory();
#ifdef LV_DATA_DIR_FROM_BIN
    // The data folder of the prefix the program is installed in, wherever that is now.
    const std::string dataFolder =
        programFolder.empty() ? std::string()
                              : (std::filesystem::path(programFolder) / LV_DATA_DIR_FROM_BIN)
                                    .lexically_normal()
                                    .string();
#else
    const std::string dataFolder;
#endif
    return {baseDirectory, withSeparator(programFolder), withSeparator(dataFolder)};
}

namespace {

// The path instance() reads: overridePath, or the first place of the search; empty when the
// search finds nothing.
std::string chosenPackPath(std::vector<std::string>* searched) {
    if (!ResourcePack::overridePath.empty())
        return ResourcePack::overridePath;
    *searched = packSearchPaths(ResourcePack::searchFolders());
    return firstExistingFile(*searched);
}

// A pack being read ahead of the first request (ResourcePack::prefetch).
struct Prefetch {
    std::string path;
    std::future<std::unique_ptr<ResourcePack>> pack;
    // Packs read ahead for a path that was not the one asked for. Never freed, not even at
    // exit: work the hook started may still point into them.
    std::vector<std::unique_ptr<ResourcePack>>* unused =
        new std::vector<std::unique_ptr<ResourcePack>>;
};
Prefetch& prefetched() {
    static Prefetch thePrefetch;
    return thePrefetch;
}

}  // namespace

void ResourcePack::prefetch(void (*whenRead)(const ResourcePack&)) {
    Prefetch& p = prefetched();
    if (theInstance != nullptr || p.pack.valid())
        return;
    std::vector<std::string> searched;
    p.path = chosenPackPath(&searched);
    if (p.path.empty())
        return;  // instance() reports it
    try {
        p.pack = std::async(std::launch::async, [path = p.path, whenRead] {
            // The device's thread is busy making the device meanwhile: its core is left to it,
            // and the pictures and meshes start decoding as soon as their entries are there.
            const size_t threads = std::max(1u, lv::os::usableCores() - 1);
            auto pack = std::unique_ptr<ResourcePack>(new ResourcePack());
            pack->read(path, threads);
            if (whenRead != nullptr && pack->opened_ && pack->damage_.empty())
                whenRead(*pack);
            return pack;
        });
    } catch (const std::system_error&) {
        // No thread to spare: instance() reads it on the device's thread instead.
    } catch (const std::bad_alloc&) {
        // As above; a shortage that lasts is reported by that read.
    }
}

ResourcePack* ResourcePack::instance() {
    if (theInstance != nullptr)
        return theInstance;
    std::vector<std::string> searched;
    const std::string path = chosenPackPath(&searched);
    if (path.empty()) {
        // As with a file that cannot be opened: the show goes on without entries, and the
        // first lookup ends it with its own box.
        lv::os::messageBox(packNotFoundMessage(searched), "ERROR", lv::os::MessageBoxIconError);
        theInstance = new ResourcePack();
        return theInstance;
    }
    Prefetch& p = prefetched();
    if (p.pack.valid()) {
        std::unique_ptr<ResourcePack> ready;
        try {
            ready = p.pack.get();
        } catch (const std::bad_alloc&) {
            // The pack object itself did not fit; the read below tries again and says so.
        }
        if (ready && p.path == path) {
            // Reported here, as the constructor would have.
            ready->report(path);
            theInstance = ready.release();
            return theInstance;
        }
        // Not the pack the show reads after all; work that whenRead started may still point
        // into it, so it stays until the process ends.
        if (ready)
            p.unused->push_back(std::move(ready));
    }
    theInstance = new ResourcePack(path);
    return theInstance;
}

void ResourcePack::destroy() {
    delete theInstance;
    theInstance = nullptr;
}

ResourcePack::ResourcePack(const std::string& path) {
    read(path, lv::os::usableCores());
    report(path);
}

void ResourcePack::report(const std::string& path) const {
    if (!opened_) {
        // The show goes on without entries: the first lookup then ends it with its own box.
        lv::os::messageBox("Resource file \"" + path + "\" not found", "ERROR",
                           lv::os::MessageBoxIconError);
    } else if (!damage_.empty()) {
        damaged(path, damage_);
    }
}

void ResourcePack::read(const std::string& path, size_t threads) {
    path_ = path;
    try {
        opened_ = readEntries(path, threads);
    } catch (const PackDamage& d) {
        opened_ = true;
        damage_ = d.reason;
    } catch (const std::bad_alloc&) {
        // Outside any one entry (the directory, the bookkeeping): the pack as a whole.
        opened_ = true;
        damage_ = "there is not enough memory to read it";
    }
    if (!damage_.empty()) {
        // The show ends on it; until then, what was read holds memory the device may need.
        entries.clear();
        blocks_.clear();
        count = 0;
    }
}

void ResourcePack::failEntry(const PackEntry& entry, const std::string& reason) const {
    damaged(path_, "entry \"" + std::string(entry.name, strnlen(entry.name, sizeof entry.name)) +
                       "\": " + reason);
}

bool ResourcePack::readEntries(const std::string& path, size_t threads) {
    PackReader reader(path);
    if (!reader.open())
        return false;
    reader.readDirectory();
    const std::vector<Record>& records = reader.records();

    // Stored bytes of the whole data area are read first, in directory order, so that the
    // entries can then be decoded side by side: LZMA is the largest part of start-up.
    std::vector<std::unique_ptr<uint8_t[]>> stored(records.size());
    entries.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        PackEntry entry{};
        // strncpy semantics: stops at a NUL inside the name and pads with NULs to 32.
        const size_t nameChars =
            std::min<size_t>(static_cast<size_t>(r.nameLength), kEntryNameChars);
        for (size_t c = 0; c < nameChars && r.name[c] != 0; ++c) {
            entry.name[c] = static_cast<char>(r.name[c]);
        }
        entry.size = r.size;
        blocks_.push_back(newEntryBlock(i, r, r.size));
        entry.data = blocks_.back().get();
        entry.used = 0;
        entries.push_back(entry);
        count = static_cast<int32_t>(entries.size());

        if (r.method == kMethodLzma) {
            stored[i] = newEntryBlock(i, r, r.storedSize);
            reader.readNext(stored[i].get(), r.storedSize);
        } else {
            // A stored entry goes straight from the file into its data block.
            reader.readNext(entries.back().data, r.size);
            reader.skipNext(r.storedSize - r.size);
        }
    }

    std::vector<size_t> lzma;  // largest first, so that no big entry starts last
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].method == kMethodLzma) {
            lzma.push_back(i);
        }
    }
    std::stable_sort(lzma.begin(), lzma.end(),
                     [&](size_t a, size_t b) { return records[a].size > records[b].size; });
    std::vector<std::string> errors(records.size());
    runParallelJobsOn(threads, lzma.size(), [&](size_t job) {
        const size_t i = lzma[job];
        const Record& r = records[i];
        size_t produced = 0;
        try {
            if (!lzmaDecode(stored[i].get(), stored[i].get() + kLzmaHeaderSize,
                            r.storedSize - kLzmaHeaderSize, entries[i].data, r.size, &produced,
                            &errors[i]) &&
                errors[i].empty()) {
                errors[i] = "the entry does not decode";
            }
        } catch (const std::bad_alloc&) {
            // Should even this copy not fit, the runner carries that on to read().
            errors[i] = kNoMemoryToDecode;
        }
        stored[i].reset();
    });
    // The first damaged entry in directory order is the one reported, as a serial decode would.
    for (size_t i = 0; i < records.size(); ++i) {
        if (!errors[i].empty()) {
            throw PackDamage{describeEntry(i, records[i]) + ": " + errors[i]};
        }
    }
    return true;
}

PackEntry* ResourcePack::lookup(const char* name) {
    for (PackEntry& entry : entries) {
        if (std::strncmp(entry.name, name, kEntryNameChars) == 0) {
            entry.used = 1;
            return &entry;
        }
    }
    return nullptr;
}

PackEntry& ResourcePack::find(const char* name) {
    if (PackEntry* entry = lookup(name))
        return *entry;
    fail(Failure::EntryMissing, {name});
}
