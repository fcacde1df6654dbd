// lumenvale-pack: creates, lists, extracts and verifies resource packs.
//
//   lumenvale-pack create OUT.salad [--store] FILE [[--store] FILE]...
//   lumenvale-pack list PACK
//   lumenvale-pack extract [--force] PACK DIR
//   lumenvale-pack verify [--partial] [--texture-limit N] PACK
//
// Exit codes: 0 done, 1 a file could not be read or written or a pack is not sound, 2 usage.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "audio/pattern_data_format.h"
#include "core/version.h"
#include "pack/pack_writer.h"
#include "platform/fx/effect_parser.h"
#include "platform/image/image.h"
#include "platform/mesh/mesh.h"
#include "platform/sound/sound.h"
#include "resources/lzma_decode.h"
#include "resources/pack_entries.h"
#include "resources/pack_format.h"
#include "stage/scene_table.h"

namespace {

using namespace lv::pack;
namespace fs = std::filesystem;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The largest picture side the show can count on: devices that allow less are not met in
// practice, and a texture past the device's own limit is silently missing.
constexpr int kDefaultTextureLimit = 8192;

const char* const kUsage =
    "usage: lumenvale-pack create OUT.salad [--store] FILE [[--store] FILE]...\n"
    "           write FILEs as entries named by their file names, in this order;\n"
    "           LZMA unless that is not smaller or --store precedes the FILE; OUT may not\n"
    "           be one of the FILEs, and two FILEs may not share a name\n"
    "       lumenvale-pack list PACK          name, method, stored size, size\n"
    "       lumenvale-pack extract [--force] PACK DIR\n"
    "           write each entry as DIR/name; an existing file is kept (and nothing\n"
    "           written) unless --force is given, which replaces regular files only;\n"
    "           never writes through a link or outside DIR\n"
    "       lumenvale-pack verify [--partial] [--texture-limit N] PACK\n"
    "           exit 0 when the show can use the pack, 1 with the reasons: the structure,\n"
    "           names, every entry decoded by its kind (Ogg, PNG, X mesh, effect source,\n"
    "           pattern data), the textures meshes name, pictures within N pixels a side\n"
    "           (8192 unless given), and every entry and technique the scenes need\n"
    "           (--partial: only of the scenes whose entries are there)\n"
    "       lumenvale-pack --help | --version\n";

void printUsage(FILE* to) {
    std::fputs(kUsage, to);
}

int usageError() {
    printUsage(stderr);
    return kExitUsage;
}

int fail(const std::string& file, const std::string& reason) {
    std::fprintf(stderr, "lumenvale-pack: %s: %s\n", file.c_str(), reason.c_str());
    return kExitFailed;
}

bool readFile(const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A pack held in memory, its directory checked the way the show checks it.
struct LoadedPack {
    std::vector<uint8_t> file;
    Header header;
    std::vector<Record> records;
    std::vector<uint64_t> offsets;  // of each entry's stored bytes in `file`
};

bool loadPack(const std::string& path, LoadedPack* pack, std::string* reason) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        *reason = fs::exists(path, ec) ? "not a regular file" : "no such file";
        return false;
    }
    if (!readFile(path, &pack->file)) {
        *reason = "cannot be read";
        return false;
    }
    const uint64_t size = pack->file.size();
    if (size < kHeaderSize) {
        *reason = "the file is shorter than its " + std::to_string(kHeaderSize) + "-byte header (" +
                  std::to_string(size) + " bytes)";
        return false;
    }
    pack->header = decodeHeader(pack->file.data());
    if (!checkHeader(size, pack->header, reason)) {
        return false;
    }
    const size_t directory = size - static_cast<size_t>(pack->header.count) * kRecordSize;
    for (int i = 0; i < pack->header.count; ++i) {
        pack->records.push_back(decodeRecord(pack->file.data() + directory + i * kRecordSize));
    }
    if (!checkDirectory(size, pack->records, reason)) {
        return false;
    }
    uint64_t offset = kHeaderSize;
    for (const Record& r : pack->records) {
        pack->offsets.push_back(offset);
        offset += r.storedSize;
    }
    return true;
}

// The entry's data as the show would see it; false with the reason when it does not decode.
bool decodeEntry(const LoadedPack& pack, size_t index, std::vector<uint8_t>* data,
                 std::string* reason) {
    const Record& r = pack.records[index];
    const uint8_t* stored = pack.file.data() + pack.offsets[index];
    if (r.method != kMethodLzma) {
        data->assign(stored, stored + r.size);
        return true;
    }
    data->resize(r.size);
    size_t produced = 0;
    if (!lzmaDecode(stored, stored + kLzmaHeaderSize, r.storedSize - kLzmaHeaderSize, data->data(),
                    data->size(), &produced, reason)) {
        *reason = describeEntry(index, r) + ": " + *reason;
        return false;
    }
    return true;
}

// A name may only become a file directly inside the target folder, and one a terminal and a
// file manager show as it is.
bool safeName(const std::string& name, std::string* reason) {
    const auto control = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
    if (name.empty()) {
        *reason = "the name is empty";
    } else if (name.front() == '/' || name.front() == '\\') {
        *reason = "the name is an absolute path";
    } else if (name.find_first_of("/\\") != std::string::npos) {
        *reason = "the name holds a path separator";
    } else if (name.find("..") != std::string::npos) {
        *reason = "the name holds \"..\"";
    } else if (name == ".") {
        *reason = "the name is \".\"";
    } else if (name.find('\0') != std::string::npos) {
        *reason = "the name holds a NUL byte";
    } else if (std::any_of(name.begin(), name.end(), control)) {
        *reason = "the name holds a control byte";
    } else {
        return true;
    }
    return false;
}

// The part of a name the show's lookup compares: up to its first NUL, at most 32 characters.
std::string lookupKey(const std::string& name) {
    const std::string upToNul = name.substr(0, name.find('\0'));
    return upToNul.substr(0, kEntryNameChars);
}

// For each entry, the earlier entry the show's first-match lookup finds in its place, or -1.
std::vector<int> shadowingEntries(const std::vector<Record>& records) {
    std::map<std::string, int> first;
    std::vector<int> shadowedBy(records.size(), -1);
    for (size_t i = 0; i < records.size(); ++i) {
        const auto [it, inserted] = first.emplace(lookupKey(recordName(records[i])), int(i));
        if (!inserted)
            shadowedBy[i] = it->second;
    }
    return shadowedBy;
}

std::string lowerExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Files the show's texture path decodes (anything the picture decoder reads).
bool pictureName(const std::string& name) {
    const std::string ext = lowerExtension(name);
    return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "tga" || ext == "bmp";
}

int runCreate(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        return usageError();
    }
    const std::string& out = args[0];
    std::vector<PackInput> inputs;
    std::map<std::string, std::string> names;  // lookup key -> the file that gave it
    std::vector<std::pair<std::string, struct stat>> read;
    bool storeNext = false;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--store") {
            storeNext = true;
            continue;
        }
        PackInput input;
        input.name = fs::path(args[i]).filename().string();
        input.store = storeNext;
        storeNext = false;
        std::error_code ec;
        struct stat info {};
        if (!fs::is_regular_file(args[i], ec) || stat(args[i].c_str(), &info) != 0 ||
            !readFile(args[i], &input.bytes)) {
            return fail(args[i], "cannot be read as a file");
        }
        const auto [it, inserted] = names.emplace(lookupKey(input.name), args[i]);
        if (!inserted) {
            return fail(args[i], "has the name of " + it->second +
                                     ": a pack entry of that name would never be found");
        }
        read.emplace_back(args[i], info);
        inputs.push_back(std::move(input));
    }
    if (storeNext || inputs.empty()) {
        return usageError();
    }
    // By device and inode, so that another spelling of the path, a link or a hard link to an
    // input is caught as well: the pack would replace the file it is made from.
    struct stat target {};
    if (stat(out.c_str(), &target) == 0) {
        for (const auto& [path, info] : read) {
            if (info.st_dev == target.st_dev && info.st_ino == target.st_ino) {
                return fail(out, "is the input " + path + ": nothing is written");
            }
        }
    }
    std::string error;
    if (!writePack(out, inputs, &error)) {
        return fail(out, error);
    }
    return kExitOk;
}

int runList(const std::string& path) {
    LoadedPack pack;
    std::string reason;
    if (!loadPack(path, &pack, &reason)) {
        return fail(path, reason);
    }
    std::printf("%-33s %-6s %12s %12s\n", "name", "method", "stored", "size");
    for (const Record& r : pack.records) {
        std::printf("%-33s %-6s %12u %12u\n", escapedName(recordName(r)).c_str(),
                    r.method == kMethodLzma ? "lzma" : "stored", r.storedSize, r.size);
    }
    return kExitOk;
}

// Writes `data` as `name` inside the folder open as `dirFd`. The data goes to a fresh file of
// the folder first; then it takes the name: linked without replacing anything, or with
// `replace` renamed over what is there. Either way only the folder's own entry changes, never a
// file a link in it points to.
bool writeInto(int dirFd, const std::string& name, const std::vector<uint8_t>& data, bool replace,
               std::string* reason) {
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary =
            ".lumenvale-pack." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
        fd = openat(dirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *reason = std::string("cannot create a file in the folder: ") + std::strerror(errno);
        return false;
    }
    size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    const int writeErrno = errno;
    const bool closed = close(fd) == 0;
    if (written != data.size() || !closed) {
        *reason = std::string("cannot be written: ") +
                  std::strerror(written != data.size() ? writeErrno : errno);
        unlinkat(dirFd, temporary.c_str(), 0);
        return false;
    }
    bool placed = false;
    if (replace) {
        placed = renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) == 0;
    } else {
        placed = linkat(dirFd, temporary.c_str(), dirFd, name.c_str(), 0) == 0;
    }
    const int placeErrno = errno;
    unlinkat(dirFd, temporary.c_str(), 0);
    if (!placed) {
        *reason = placeErrno == EEXIST
                      ? "appeared while extracting: it is kept"
                      : std::string("cannot be written: ") + std::strerror(placeErrno);
        return false;
    }
    return true;
}

int runExtract(const std::string& path, const std::string& dir, bool force) {
    LoadedPack pack;
    std::string reason;
    if (!loadPack(path, &pack, &reason)) {
        return fail(path, reason);
    }
    // Every name is checked before anything is written, so a hostile pack leaves no files.
    const std::vector<int> shadowedBy = shadowingEntries(pack.records);
    for (size_t i = 0; i < pack.records.size(); ++i) {
        if (!safeName(recordName(pack.records[i]), &reason)) {
            return fail(path, describeEntry(i, pack.records[i]) + " is refused: " + reason);
        }
        if (shadowedBy[i] >= 0) {
            return fail(
                path,
                describeEntry(i, pack.records[i]) + " is refused: it has the name of " +
                    describeEntry(static_cast<size_t>(shadowedBy[i]), pack.records[shadowedBy[i]]) +
                    ", which the show finds instead; nothing is written");
        }
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Every name is a plain file name (checked above) opened relative to this descriptor: no
    // path can leave the folder, whatever is renamed or linked above it meanwhile.
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        return fail(dir, "cannot be created as a folder");
    }
    struct DirCloser {
        int fd;
        ~DirCloser() { close(fd); }
    } closer{dirFd};
    // Nothing is overwritten unless asked for, only regular files are, and nothing is written
    // when something would be refused.
    for (const Record& r : pack.records) {
        const std::string name = recordName(r);
        const std::string shown = (fs::path(dir) / name).string();
        struct stat info {};
        if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            return fail(shown, std::string("cannot be examined: ") + std::strerror(errno));
        }
        if (!force)
            return fail(shown, "exists already (give --force to overwrite)");
        if (S_ISLNK(info.st_mode))
            return fail(shown, "is a symbolic link: nothing is written through it");
        if (!S_ISREG(info.st_mode))
            return fail(shown, "exists and is not a regular file: it is kept");
    }
    for (size_t i = 0; i < pack.records.size(); ++i) {
        std::vector<uint8_t> data;
        if (!decodeEntry(pack, i, &data, &reason)) {
            return fail(path, reason);
        }
        const std::string name = recordName(pack.records[i]);
        if (!writeInto(dirFd, name, data, force, &reason)) {
            return fail((fs::path(dir) / name).string(), reason);
        }
    }
    return kExitOk;
}

struct VerifyOptions {
    bool partial = false;
    int textureLimit = kDefaultTextureLimit;
};

// What verify found; every problem is printed as it is found.
class Findings {
public:
    explicit Findings(std::string path) : path_(std::move(path)) {}
    void add(const std::string& problem) {
        fail(path_, problem);
        ++count_;
    }
    int count() const { return count_; }

private:
    std::string path_;
    int count_ = 0;
};

// An entry as verify sees it once decoded.
struct Examined {
    bool decoded = false;
    bool mesh = false;
    std::vector<lv::mesh::Material> materials;
    bool effect = false;  // parsed
    std::set<std::string> techniques;
    int width = 0;  // of a decoded picture, pixels
    int height = 0;
};

// Decodes an entry's data the way the show uses it, by the kind its name says; "" when it
// decodes (or is of no kind the show decodes), otherwise why not.
std::string kindProblem(const std::string& name, const std::vector<uint8_t>& data, bool picture,
                        Examined* examined) {
    std::string error;
    if (name == kPatternDataEntry)
        return pattern_data::problem(data.data(), data.size());
    const std::string ext = lowerExtension(name);
    if (ext == "ogg") {
        lv::sound::DecodedAudio audio;
        if (!lv::sound::decodeOgg(data.data(), data.size(), &audio, &error))
            return "the music does not decode: " + error;
        if (audio.samples.empty())
            return "the music decodes to no samples";
        return "";
    }
    if (picture) {
        lv::image::RgbImage image;
        if (!lv::image::decodeRgb(data.data(), data.size(), &image, &error))
            return "the picture does not decode: " + error;
        examined->width = image.width;
        examined->height = image.height;
        return "";
    }
    if (ext == "x") {
        if (!lv::mesh::Mesh::decodeX(data.data(), data.size(), &examined->materials, &error))
            return "the mesh does not load: " + error;
        examined->mesh = true;
        return "";
    }
    if (ext == "fx") {
        lv::fx::ast::EffectSource source;
        lv::fx::ast::ParseError parseError;
        const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        if (!lv::fx::ast::parseEffect(text, &source, &parseError))
            return "the effect source does not parse: line " + std::to_string(parseError.line) +
                   ": " + parseError.message;
        examined->effect = true;
        for (const lv::fx::ast::Technique& t : source.techniques)
            examined->techniques.insert(t.name);
        return "";
    }
    return "";
}

// The entry the show's texture path takes for a name a material gives: the name as written,
// else its file part (exporters keep the folder they worked in); -1 when neither is there.
int textureEntry(const std::map<std::string, int>& byKey, const std::string& written) {
    if (auto it = byKey.find(lookupKey(written)); it != byKey.end())
        return it->second;
    const size_t slash = written.find_last_of("\\/");
    if (slash != std::string::npos && slash + 1 < written.size()) {
        if (auto it = byKey.find(lookupKey(written.substr(slash + 1))); it != byKey.end())
            return it->second;
    }
    return -1;
}

int runVerify(const std::string& path, const VerifyOptions& options) {
    LoadedPack pack;
    std::string reason;
    if (!loadPack(path, &pack, &reason)) {
        return fail(path, reason);
    }
    // The show reads only the count; a pack the tool calls sound also has the right header.
    if (std::memcmp(pack.header.magic, kMagic, sizeof kMagic) != 0) {
        return fail(path, "the header does not start with \"SALAD\"");
    }
    if (pack.header.version != kVersion) {
        return fail(path, "the header gives version " + std::to_string(pack.header.version) +
                              ", not " + std::to_string(kVersion));
    }
    Findings findings(path);
    const size_t count = pack.records.size();
    const auto entry = [&](size_t i) { return describeEntry(i, pack.records[i]); };

    // Names: what extract refuses, and what the show's first-match lookup never reaches.
    std::map<std::string, int> byKey;  // lookup key -> the entry the show finds
    const std::vector<int> shadowedBy = shadowingEntries(pack.records);
    for (size_t i = 0; i < count; ++i) {
        const std::string name = recordName(pack.records[i]);
        if (!safeName(name, &reason))
            findings.add(entry(i) + ": extract would refuse it: " + reason);
        if (shadowedBy[i] >= 0)
            findings.add(entry(i) + ": the name of " + entry(size_t(shadowedBy[i])) +
                         ", which the show finds instead: this entry is never used");
        byKey.emplace(lookupKey(name), int(i));
    }

    // Which entries the show decodes as pictures: those named so, and those a mesh names. The
    // meshes are decoded first so that the pictures they name are known.
    std::vector<Examined> examined(count);
    std::vector<std::vector<uint8_t>> meshData(count);
    std::set<int> namedAsTexture;
    int undecoded = 0;
    std::vector<uint8_t> data;
    for (size_t pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < count; ++i) {
            const std::string name = recordName(pack.records[i]);
            const bool meshPass = lowerExtension(name) == "x";
            if (meshPass != (pass == 0))
                continue;
            if (!decodeEntry(pack, i, &data, &reason)) {
                findings.add(reason);
                ++undecoded;
                continue;
            }
            examined[i].decoded = true;
            const bool picture = pictureName(name) || namedAsTexture.count(int(i)) != 0;
            const std::string problem = kindProblem(name, data, picture, &examined[i]);
            if (!problem.empty()) {
                findings.add(entry(i) + ": " + problem);
                ++undecoded;
                continue;
            }
            const Examined& e = examined[i];
            if (e.width > options.textureLimit || e.height > options.textureLimit) {
                findings.add(entry(i) + ": the " + std::to_string(e.width) + " x " +
                             std::to_string(e.height) +
                             " picture is larger than the texture limit of " +
                             std::to_string(options.textureLimit) +
                             " pixels a side: the show would go on without it");
            }
            for (size_t m = 0; m < examined[i].materials.size(); ++m) {
                const std::string& texture = examined[i].materials[m].textureFile;
                if (texture.empty())
                    continue;
                const int found = textureEntry(byKey, texture);
                if (found < 0) {
                    findings.add(entry(i) + ": material " + std::to_string(m + 1) +
                                 " names the texture \"" + escapedName(texture) +
                                 "\", which is not in the pack: the show would stop there");
                } else {
                    namedAsTexture.insert(found);
                }
            }
        }
    }

    // The scenes: every entry each built scene loads, and the techniques it selects in its
    // effect. A partial pack is held only to the scenes it has entries of.
    for (const SceneRow& row : sceneTable()) {
        if (!row.built())
            continue;
        const std::string scene =
            std::string("the scene ") + row.className + " (" + row.label + ")";
        bool any = false;
        for (const std::string& name : row.entries) any |= byKey.count(lookupKey(name)) != 0;
        if (options.partial && !any)
            continue;
        for (const std::string& name : row.entries) {
            const auto it = byKey.find(lookupKey(name));
            if (it == byKey.end()) {
                findings.add(scene + " needs \"" + name + "\", which is not in the pack");
                continue;
            }
            const Examined& e = examined[size_t(it->second)];
            if (!e.effect)
                continue;
            for (const std::string& technique : row.techniques) {
                if (!e.techniques.count(technique))
                    findings.add(entry(size_t(it->second)) + ": " + scene +
                                 " selects the technique \"" + technique +
                                 "\", which the effect does not offer: it would draw nothing");
            }
        }
    }

    if (findings.count() > 0) {
        std::fprintf(stderr, "lumenvale-pack: %s: %d problem%s; %d of %zu entries do not decode\n",
                     path.c_str(), findings.count(), findings.count() == 1 ? "" : "s", undecoded,
                     count);
        return kExitFailed;
    }
    std::printf("%s: sound, %zu entries\n", path.c_str(), count);
    return kExitOk;
}

// A whole number of at least `min` or nothing.
bool parseCount(const std::string& text, int min, int* value) {
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return false;
    *value = std::stoi(text);
    return *value >= min;
}

int verifyCommand(const std::vector<std::string>& args) {
    VerifyOptions options;
    std::vector<std::string> packs;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--partial") {
            options.partial = true;
        } else if (args[i] == "--texture-limit") {
            if (i + 1 >= args.size() || !parseCount(args[i + 1], 1, &options.textureLimit)) {
                std::fprintf(stderr,
                             "lumenvale-pack: --texture-limit needs a number of pixels, 1 or "
                             "more\n");
                return usageError();
            }
            ++i;
        } else {
            packs.push_back(args[i]);
        }
    }
    if (packs.size() != 1)
        return usageError();
    return runVerify(packs[0], options);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return usageError();
    }
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "-h" || command == "--help" || command == "help") {
        printUsage(stdout);
        return kExitOk;
    }
    if (command == "--version") {
        std::printf("lumenvale-pack %s\n", kShowVersion);
        return kExitOk;
    }
    if (command == "create") {
        return runCreate(rest);
    }
    if (command == "list" && rest.size() == 1) {
        return runList(rest[0]);
    }
    if (command == "extract" && rest.size() == 2) {
        return runExtract(rest[0], rest[1], false);
    }
    if (command == "extract" && rest.size() == 3 && rest[0] == "--force") {
        return runExtract(rest[1], rest[2], true);
    }
    if (command == "verify") {
        return verifyCommand(rest);
    }
    return usageError();
}
