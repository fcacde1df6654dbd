// lumenvale-pack: creates, lists, extracts and verifies resource packs.
//
//   lumenvale-pack create OUT.salad [--store] FILE [[--store] FILE]...
//   lumenvale-pack list PACK
//   lumenvale-pack extract [--force] PACK DIR
//   lumenvale-pack verify PACK
//
// Exit codes: 0 done, 1 a file could not be read or written or a pack is not sound, 2 usage.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "audio/pattern_data_format.h"
#include "pack/pack_writer.h"
#include "platform/fx/effect_parser.h"
#include "platform/image/image.h"
#include "platform/mesh/mesh.h"
#include "platform/sound/sound.h"
#include "resources/lzma_decode.h"
#include "resources/pack_entries.h"
#include "resources/pack_format.h"

namespace {

using namespace lv::pack;
namespace fs = std::filesystem;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void printUsage() {
    std::fprintf(stderr,
                 "usage: lumenvale-pack create OUT.salad [--store] FILE [[--store] FILE]...\n"
                 "           write FILEs as entries named by their file names, in this order;\n"
                 "           LZMA unless that is not smaller or --store precedes the FILE\n"
                 "       lumenvale-pack list PACK          name, method, stored size, size\n"
                 "       lumenvale-pack extract [--force] PACK DIR\n"
                 "           write each entry as DIR/name; an existing file is kept (and nothing\n"
                 "           written) unless --force is given\n"
                 "       lumenvale-pack verify PACK        exit 0 when sound, 1 with the reasons:\n"
                 "           the structure, then every entry decoded by its kind (Ogg, PNG, X\n"
                 "           mesh, effect source, pattern data)\n");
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

// A name may only become a file directly inside the target folder.
bool safeName(const std::string& name, std::string* reason) {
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
    } else {
        return true;
    }
    return false;
}

bool endsWith(const std::string& name, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
}

// Decodes an entry's data the way the show uses it, by the kind its name says; "" when it
// decodes (or is of no kind the show decodes), otherwise why not.
std::string kindProblem(const std::string& name, const std::vector<uint8_t>& data) {
    std::string error;
    if (name == kPatternDataEntry)
        return pattern_data::problem(data.data(), data.size());
    if (endsWith(name, ".ogg")) {
        lv::sound::DecodedAudio audio;
        if (!lv::sound::decodeOgg(data.data(), data.size(), &audio, &error))
            return "the music does not decode: " + error;
        if (audio.samples.empty())
            return "the music decodes to no samples";
        return "";
    }
    if (endsWith(name, ".png")) {
        lv::image::RgbImage image;
        if (!lv::image::decodeRgb(data.data(), data.size(), &image, &error))
            return "the picture does not decode: " + error;
        return "";
    }
    if (endsWith(name, ".x") || endsWith(name, ".X")) {
        std::vector<lv::mesh::Material> materials;
        if (!lv::mesh::Mesh::decodeX(data.data(), data.size(), &materials, &error))
            return "the mesh does not load: " + error;
        return "";
    }
    if (endsWith(name, ".fx")) {
        lv::fx::ast::EffectSource source;
        lv::fx::ast::ParseError parseError;
        const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        if (!lv::fx::ast::parseEffect(text, &source, &parseError))
            return "the effect source does not parse: line " + std::to_string(parseError.line) +
                   ": " + parseError.message;
        return "";
    }
    return "";
}

int runCreate(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        printUsage();
        return kExitUsage;
    }
    const std::string& out = args[0];
    std::vector<PackInput> inputs;
    std::set<std::string> names;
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
        if (!fs::is_regular_file(args[i], ec) || !readFile(args[i], &input.bytes)) {
            return fail(args[i], "cannot be read as a file");
        }
        if (!names.insert(input.name).second) {
            return fail(args[i], "a second file named \"" + input.name + "\"");
        }
        inputs.push_back(std::move(input));
    }
    if (storeNext || inputs.empty()) {
        printUsage();
        return kExitUsage;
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

int runExtract(const std::string& path, const std::string& dir, bool force) {
    LoadedPack pack;
    std::string reason;
    if (!loadPack(path, &pack, &reason)) {
        return fail(path, reason);
    }
    // Every name is checked before anything is written, so a hostile pack leaves no files.
    for (size_t i = 0; i < pack.records.size(); ++i) {
        if (!safeName(recordName(pack.records[i]), &reason)) {
            return fail(path, "entry " + std::to_string(i + 1) + " (\"" +
                                  escapedName(recordName(pack.records[i])) +
                                  "\") is refused: " + reason);
        }
    }
    std::error_code ec;
    // Nothing is overwritten unless asked for, and nothing is written when something would be.
    if (!force) {
        for (const Record& r : pack.records) {
            const fs::path target = fs::path(dir) / recordName(r);
            if (fs::exists(fs::symlink_status(target, ec)))
                return fail(target.string(), "exists already (give --force to overwrite)");
        }
    }
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) {
        return fail(dir, "cannot be created as a folder");
    }
    for (size_t i = 0; i < pack.records.size(); ++i) {
        std::vector<uint8_t> data;
        if (!decodeEntry(pack, i, &data, &reason)) {
            return fail(path, reason);
        }
        const std::string target = (fs::path(dir) / recordName(pack.records[i])).string();
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()),
                  static_cast<std::streamsize>(data.size()));
        out.close();
        if (!out) {
            return fail(target, "cannot be written");
        }
    }
    return kExitOk;
}

int runVerify(const std::string& path) {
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
    std::vector<uint8_t> data;
    int failed = 0;
    for (size_t i = 0; i < pack.records.size(); ++i) {
        if (!decodeEntry(pack, i, &data, &reason)) {
            fail(path, reason);
            ++failed;
            continue;
        }
        const std::string problem = kindProblem(recordName(pack.records[i]), data);
        if (!problem.empty()) {
            fail(path, describeEntry(i, pack.records[i]) + ": " + problem);
            ++failed;
        }
    }
    if (failed > 0) {
        std::fprintf(stderr, "lumenvale-pack: %s: %d of %zu entries do not decode\n", path.c_str(),
                     failed, pack.records.size());
        return kExitFailed;
    }
    std::printf("%s: sound, %zu entries\n", path.c_str(), pack.records.size());
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        printUsage();
        return kExitUsage;
    }
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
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
    if (command == "verify" && rest.size() == 1) {
        return runVerify(rest[0]);
    }
    if (command == "-h" || command == "--help" || command == "help") {
        printUsage();
        return kExitOk;
    }
    printUsage();
    return kExitUsage;
}
