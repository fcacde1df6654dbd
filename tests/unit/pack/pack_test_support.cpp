/*
 * Assembles pack files from raw fields, consistent or deliberately not, and gives the tests
 * scratch folders, file access, shell runs and repeatable sample data. A pack goes from entries
 * through assemble() to bytes, which writeFile() puts into a folder from freshDir() for the tool
 * started by run(). Those folders share one root per process, which a global test environment
 * removes after the last test. Paths placed in a command go through quote() first, since a shell
 * parses it.
 */
#include "pack_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

#include "resources/pack_format.h"
#include "support/xorshift.h"

namespace packtest {

namespace fs = std::filesystem;
using namespace lv::pack;

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Writes the header, then the stored bytes of the entries, then one directory record per entry in
// the same order. No field is checked against another: a count of 5 with two entries gives a
// header that promises more than the file holds.
std::vector<uint8_t> assemble(const RawPack& pack) {
    Header header;
    header.count =
        static_cast<int16_t>(pack.count >= 0 ? pack.count : static_cast<int>(pack.entries.size()));
    std::vector<uint8_t> file(kHeaderSize);
    encodeHeader(header, file.data());
    for (const RawEntry& e : pack.entries) {
        file.insert(file.end(), e.stored.begin(), e.stored.end());
    }
    for (const RawEntry& e : pack.entries) {
        Record r;
        r.storedSize = static_cast<uint32_t>(e.stored.size());
        r.size = e.size;
        r.method = e.method;
        // An explicit length is written even if it disagrees with the name, and it is narrowed to
        // a signed byte, so 200 is stored as -56. The loop below still copies only what fits the
        // name field.
        r.nameLength = static_cast<int8_t>(e.nameLength.value_or(static_cast<int>(e.name.size())));
        for (size_t i = 0; i < e.name.size() && i < kNameFieldSize; ++i) {
            r.name[i] = static_cast<uint8_t>(e.name[i]);
        }
        uint8_t bytes[kRecordSize];
        encodeRecord(r, bytes);
        file.insert(file.end(), bytes, bytes + kRecordSize);
    }
    return file;
}

RawEntry storedEntry(const std::string& name, const std::vector<uint8_t>& data) {
    RawEntry e;
    e.name = name;
    e.method = kMethodStored;
    e.stored = data;
    e.size = static_cast<uint32_t>(data.size());
    return e;
}

namespace {
fs::path scratchRoot() {
    // The pid keeps two builds running the same test at once apart.
    return fs::path(testing::TempDir()) / ("lv_pack_tests." + std::to_string(getpid()));
}

// Each test process removes its scratch folder when its tests are done.
class ScratchCleanup : public testing::Environment {
public:
    // The error_code overload keeps a failed removal from throwing after the tests have finished.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(scratchRoot(), ec);
    }
};
// The registration runs during static initialisation, before any test. GoogleTest owns the
// environment and deletes it, so it must not be deleted here.
[[maybe_unused]] testing::Environment* const cleanup =
    testing::AddGlobalTestEnvironment(new ScratchCleanup);
}  // namespace

// Must be called while a test is running, as there is no current test info otherwise. Two calls
// with the same tag in one test give the same folder, emptied again.
std::string freshDir(const std::string& tag) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + "." + tag;
    for (char& c : name) {
        // Names of parameterised tests contain slashes, which would otherwise make nested folders.
        if (c == '/')
            c = '_';
    }
    const fs::path dir = scratchRoot() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this check covers it as well.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

RunResult run(const std::string& command) {
    RunResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    // The output was read to its end first, since a child blocked on a full pipe would never exit.
    const int status = pclose(pipe);
    // Without a normal exit the code is -1, which no real exit status (0 to 255) equals.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string packTool() {
    return std::string(LV_BINARY_DIR) + "/lumenvale-pack";
}

std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the string is closed, a quote is
            // added and it is reopened: it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

using lv::test::nextRandom;

std::vector<uint8_t> sampleText(size_t bytes, uint32_t seed) {
    static const char* words[] = {
        "vertex",  "normal",  "float4",   "technique", "pass", "the", "g_mWorldView",
        "sampler", "texture", "return",   "mul",       "{",    "}",   ";",
        "0.5",     "lerp",    "saturate", "light",     "city", "beat"};
    std::vector<uint8_t> out;
    out.reserve(bytes);
    // A xorshift state of zero stays zero, so the lowest bit is forced on. Seeds 6 and 7 therefore
    // give the same data.
    uint32_t state = seed | 1u;
    while (out.size() < bytes) {
        const char* w = words[nextRandom(&state) % std::size(words)];
        // The last word is cut short where needed, so the result has exactly the requested size.
        for (const char* p = w; *p != 0 && out.size() < bytes; ++p) out.push_back(*p);
        if (out.size() < bytes)
            out.push_back(nextRandom(&state) % 9 == 0 ? '\n' : ' ');
    }
    return out;
}

std::vector<uint8_t> sampleFloats(size_t bytes, uint32_t seed) {
    std::vector<uint8_t> out(bytes);
    uint32_t state = seed | 1u;
    size_t i = 0;
    // Only whole floats are written: for 10 bytes, two floats and then two bytes left at zero.
    for (uint32_t v = 0; i + 4 <= bytes; ++v) {
        // Points on a wobbly surface, the kind of vertex stream a mesh holds.
        const float f = std::sin(static_cast<float>(v) * 0.01f) * 10.0f +
                        static_cast<float>(nextRandom(&state) % 64) / 1024.0f;
        std::memcpy(&out[i], &f, 4);
        i += 4;
    }
    return out;
}

std::vector<uint8_t> sampleNoise(size_t bytes, uint32_t seed) {
    std::vector<uint8_t> out(bytes);
    uint32_t state = seed | 1u;
    for (uint8_t& b : out) b = static_cast<uint8_t>(nextRandom(&state) >> 24);
    return out;
}

}  // namespace packtest
