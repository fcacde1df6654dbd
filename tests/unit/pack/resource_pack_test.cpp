// The show's pack reader: layout, round trips through the tool, a peer encoder, lookups,
// and damaged packs that must end in a clear message, never in a crash.
#include "resources/resource_pack.h"

#include <cstring>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "core/demo_settings.h"
#include "pack/pack_writer.h"
#include "pack_test_support.h"
#include "resources/lzma_decode.h"
#include "resources/pack_format.h"

// The show defines this in its settings; the reader is tested here on its own.
std::string baseDirectory;

namespace {

using namespace packtest;
using namespace lv::pack;
namespace fs = std::filesystem;
using testing::ExitedWithCode;

// EXPECT_EXIT reads its last argument as a regular expression, so paths and messages have to be
// escaped to be matched as plain text: "a.b" becomes "a\.b", where the dot no longer fits any
// character.
std::string escapeRegex(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr)
            out += '\\';
        out += c;
    }
    return out;
}

// A copy as a vector lets one comparison cover both length and content. A size of 0 gives an empty
// vector.
std::vector<uint8_t> dataOf(const PackEntry& e) {
    return std::vector<uint8_t>(e.data, e.data + e.size);
}

// The LZMA stored bytes the writer makes for `data` (header + stream).
std::vector<uint8_t> writerLzma(const std::vector<uint8_t>& data) {
    std::string error;
    // With a single entry the data starts right behind the header, and the only record is the last
    // kRecordSize bytes of the file.
    const std::vector<uint8_t> file = buildPack({{"x", data, false}}, &error);
    EXPECT_EQ(error, "");
    const Record r = decodeRecord(file.data() + file.size() - kRecordSize);
    // Callers must pass data that compresses. The writer stores anything else as it is, and the
    // returned bytes would then be no LZMA stream.
    EXPECT_EQ(r.method, kMethodLzma);
    return std::vector<uint8_t>(file.begin() + kHeaderSize,
                                file.begin() + kHeaderSize + r.storedSize);
}

// The size goes into the directory and is given apart from the stream, so a test can make the two
// disagree. The stored bytes must include the LZMA header.
RawEntry lzmaEntry(const std::string& name, const std::vector<uint8_t>& stored, uint32_t size) {
    RawEntry e;
    e.name = name;
    e.method = kMethodLzma;
    e.stored = stored;
    e.size = size;
    return e;
}

// --- Layout ---------------------------------------------------------------------------------

TEST(PackLayout, WriterPutsEveryFieldWhereTheReaderLooks) {
    std::string error;
    const std::vector<uint8_t> file = buildPack({{"ab", bytesOf("xyz"), true}}, &error);
    ASSERT_EQ(error, "");
    // The header, the three bytes of data and one record, 59 bytes with no padding between them.
    ASSERT_EQ(file.size(), 12u + 3u + 44u);
    // The entry count is the 16-bit number at offset 6, low byte first, so one entry reads 1, 0.
    const uint8_t header[12] = {'S', 'A', 'L', 'A', 'D', 1, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(file.data(), header, 12));
    EXPECT_EQ(0, std::memcmp(file.data() + 12, "xyz", 3));
    // The record follows the data, at 12 + 3 = 15.
    const uint8_t* rec = file.data() + 15;
    EXPECT_EQ(readU32(rec), 3u);      // stored size
    EXPECT_EQ(readU32(rec + 4), 3u);  // size
    EXPECT_EQ(rec[8], 0);             // stored
    EXPECT_EQ(rec[9], 2);             // name length
    // Each character of the name is shifted by a constant. The sum is an int, and the cast keeps
    // its low 8 bits as the file does.
    EXPECT_EQ(rec[10], static_cast<uint8_t>('a' + kNameScrambleOffset));
    EXPECT_EQ(rec[11], static_cast<uint8_t>('b' + kNameScrambleOffset));
    EXPECT_NE(rec[10], 'a');  // the name is not readable in the file
}

TEST(PackLayout, LzmaEntryStartsWithAnAloneHeader) {
    const std::vector<uint8_t> data = sampleText(5000, 3);
    const std::vector<uint8_t> stored = writerLzma(data);
    // Guards the reads below, which reach into the first 13 bytes.
    ASSERT_GT(stored.size(), kLzmaHeaderSize);
    // The properties byte packs three settings as (pb * 5 + lp) * 9 + lc, here 93. The dictionary
    // size takes the next 4 bytes and the uncompressed size the 8 after them, which makes 13.
    EXPECT_EQ(stored[0], (2 * 5 + 0) * 9 + 3);           // lc 3, lp 0, pb 2
    EXPECT_GE(readU32(stored.data() + 1), 4096u);        // dictionary size
    EXPECT_EQ(readU64(stored.data() + 5), data.size());  // uncompressed size
}

// --- Round trip through the tool ------------------------------------------------------------

TEST(PackRoundTrip, ToolCreatesWhatTheShowReads) {
    const std::string dir = freshDir("in");
    const std::vector<uint8_t> text = sampleText(200000, 1);
    const std::vector<uint8_t> floats = sampleFloats(100000, 2);
    const std::vector<uint8_t> noise = sampleNoise(30000, 3);
    const std::vector<uint8_t> kept = sampleText(4000, 4);
    writeFile(dir + "/Scene.fx", text);
    writeFile(dir + "/city2.x", floats);
    writeFile(dir + "/noise.bin", noise);
    writeFile(dir + "/empty.dat", {});
    writeFile(dir + "/kept.txt", kept);
    // --store stands before kept.txt alone. Its text would compress, so a stored entry shows that
    // the option took effect.
    const std::string files = quote(dir + "/Scene.fx") + " " + quote(dir + "/city2.x") + " " +
                              quote(dir + "/noise.bin") + " " + quote(dir + "/empty.dat") +
                              " --store " + quote(dir + "/kept.txt");
    const std::string a = dir + "/a.salad";
    const std::string b = dir + "/b.salad";
    RunResult r = run(packTool() + " create " + quote(a) + " " + files);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    r = run(packTool() + " create " + quote(b) + " " + files);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The two packs differ only in their own file name, so neither that name nor the time of
    // writing may find its way into the bytes.
    EXPECT_EQ(readFile(a), readFile(b)) << "the same inputs must give the same bytes";

    // Methods as chosen: compressible data as LZMA, noise and --store as stored.
    const std::vector<uint8_t> file = readFile(a);
    ASSERT_EQ(decodeHeader(file.data()).count, 5);
    // In the order of the command line. The empty file is stored as well.
    const uint8_t expected[5] = {kMethodLzma, kMethodLzma, kMethodStored, kMethodStored,
                                 kMethodStored};
    for (int i = 0; i < 5; ++i) {
        // Records are counted back from the end: entry 0 starts five records, or 220 bytes, before
        // it, and entry 4 just 44.
        const Record rec = decodeRecord(file.data() + file.size() - (5 - i) * kRecordSize);
        EXPECT_EQ(rec.method, expected[i]) << "entry " << i;
    }

    // From here on the show's reader opens the pack, so the tool and the reader have to agree on
    // the layout and on the compressed data.
    ResourcePack pack(a);
    ASSERT_EQ(pack.count, 5);
    EXPECT_STREQ(pack.entries[0].name, "Scene.fx");
    EXPECT_EQ(dataOf(pack.find("Scene.fx")), text);
    EXPECT_EQ(dataOf(pack.find("city2.x")), floats);
    EXPECT_EQ(dataOf(pack.find("noise.bin")), noise);
    EXPECT_EQ(pack.find("empty.dat").size, 0u);
    EXPECT_EQ(dataOf(pack.find("kept.txt")), kept);
}

TEST(PackRoundTrip, WriterOutputIsTheSameForTheSameInputs) {
    const std::vector<PackInput> inputs = {{"a.txt", sampleText(50000, 9), false},
                                           {"b.bin", sampleFloats(40000, 8), false},
                                           {"c.bin", sampleNoise(1000, 7), false}};
    std::string error;
    // The first result is kept and compared with a second call, then with the file from writePack,
    // so all three must be equal byte for byte.
    const std::vector<uint8_t> first = buildPack(inputs, &error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(first, buildPack(inputs, &error));
    const std::string path = freshDir("w") + "/w.salad";
    ASSERT_TRUE(writePack(path, inputs, &error)) << error;
    EXPECT_EQ(readFile(path), first);
}

TEST(PackWriter, RefusesWhatThePackCannotHold) {
    std::string error;
    // A refusal is an empty result with the reason in error; there is no partly built pack.
    EXPECT_TRUE(buildPack({{"", bytesOf("x"), false}}, &error).empty());
    EXPECT_NE(error.find("1 to 33"), std::string::npos) << error;
    EXPECT_TRUE(buildPack({{std::string(34, 'n'), bytesOf("x"), false}}, &error).empty());
    EXPECT_NE(error.find("1 to 33"), std::string::npos) << error;
    // One entry past the limit of 100. The data is good and stored as it is, so only the count can
    // be refused.
    std::vector<PackInput> many(101, PackInput{"n", bytesOf("x"), true});
    EXPECT_TRUE(buildPack(many, &error).empty());
    EXPECT_NE(error.find("at most 100"), std::string::npos) << error;
    // Exactly the limits are fine.
    std::vector<PackInput> hundred(100, PackInput{std::string(33, 'n'), {}, false});
    // All hundred entries share one name and are accepted: buildPack does not look for duplicates,
    // while the tool's create command refuses them.
    EXPECT_FALSE(buildPack(hundred, &error).empty());
}

// --- A peer encoder -------------------------------------------------------------------------

TEST(PackPeer, StreamsFromTheXzCommandDecode) {
    // The shell's "command -v" fails when the program is not found; the test is then skipped and
    // not failed.
    if (run("command -v xz").exitCode != 0)
        GTEST_SKIP() << "xz (xz-utils) is not installed";
    const std::string dir = freshDir("xz");
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        const char* options;
    };
    // The third row gives the properties byte (0 * 5 + 2) * 9 + 0 = 18 where the writer's own
    // entries have 93, so the decoder must take its settings from the stream and not assume them.
    const Case cases[] = {
        {"text.txt", sampleText(300000, 11), "-6"},
        {"floats.bin", sampleFloats(200000, 12), "-9"},
        // Other literal and position settings exercise the properties byte.
        {"odd.bin", sampleFloats(50000, 13), "--lzma1=preset=1,lc=0,lp=2,pb=0"},
        {"tiny", bytesOf("a"), "-1"},
    };
    RawPack raw;
    for (const Case& c : cases) {
        writeFile(dir + "/" + c.name, c.data);
        // The .lzma format of xz is a 13-byte header and the raw stream, the very layout of an
        // LZMA entry, so its file goes into the pack unchanged.
        const RunResult r =
            run("xz --format=lzma " + std::string(c.options) + " -k -c " +
                quote(dir + "/" + c.name) + " > " + quote(dir + "/" + c.name + ".lzma"));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // The directory's size comes from the original data, not from the header xz wrote.
        raw.entries.push_back(lzmaEntry(c.name, readFile(dir + "/" + c.name + ".lzma"),
                                        static_cast<uint32_t>(c.data.size())));
    }
    const std::string path = dir + "/peer.salad";
    writeFile(path, assemble(raw));
    ResourcePack pack(path);
    for (const Case& c : cases) {
        EXPECT_EQ(dataOf(pack.find(c.name)), c.data) << c.name;
    }
    // The tool's verify agrees with the show (the entries are of no kind it decodes further,
    // and no scene's: --partial).
    const RunResult v = run(packTool() + " verify --partial " + quote(path));
    EXPECT_EQ(v.exitCode, 0) << v.output;
}

TEST(PackPeer, TheXzCommandDecodesTheWritersEntries) {
    if (run("command -v xz").exitCode != 0)
        GTEST_SKIP() << "xz (xz-utils) is not installed";
    const std::string dir = freshDir("xz");
    // Sizes around the dictionary steps the "alone" layout allows (2^n and 2^n + 2^(n-1)).
    for (size_t size : {size_t{300}, size_t{5000}, size_t{65536}, size_t{70000}, size_t{200001}}) {
        // 65536 is exactly 2^16, and 70000 needs the step after it, 2^16 + 2^15 = 98304. 200001
        // lies just past 2^17 + 2^16 = 196608 and needs 2^18. The smallest size is below any such
        // step.
        const std::vector<uint8_t> data = sampleText(size, static_cast<uint32_t>(size));
        const std::vector<uint8_t> stored = writerLzma(data);
        const std::string lz = dir + "/e" + std::to_string(size) + ".lzma";
        // The stored bytes of an entry are a complete .lzma file by themselves, so they need no
        // wrapping for xz.
        writeFile(lz, stored);
        const RunResult r =
            run("xz -d --format=lzma -k -c " + quote(lz) + " > " + quote(lz + ".out"));
        ASSERT_EQ(r.exitCode, 0) << size << ": " << r.output;
        // The exit code alone would not show wrong output, so the decoded bytes are compared too.
        EXPECT_EQ(readFile(lz + ".out"), data) << size;
    }
}

// --- Lookups --------------------------------------------------------------------------------

TEST(PackLookup, FirstOfTwoNamesEqualInTheirFirst32CharactersWins) {
    // With one more character each name has 33, the longest a record can hold, and the two differ
    // only in the character the reader drops.
    const std::string stem(32, 'q');
    const std::string path = freshDir("p") + "/p.salad";
    writeFile(path, assemble({{storedEntry(stem + "1", bytesOf("first")),
                               storedEntry(stem + "2", bytesOf("second"))}}));
    ResourcePack pack(path);
    EXPECT_EQ(0, std::memcmp(pack.entries[0].name, stem.data(), 32));  // kept to 32, no NUL
    EXPECT_EQ(dataOf(pack.find((stem + "2").c_str())), bytesOf("first"));
    EXPECT_EQ(dataOf(pack.find(stem.c_str())), bytesOf("first"));
    // The second entry cannot be reached by any key, and the lookup of its full name has marked
    // the first one instead.
    EXPECT_EQ(pack.entries[1].used, 0);
}

TEST(PackLookup, KeyLongerThan32CharactersMatchesOnItsFirst32) {
    // The name fills all 32 kept characters, so the longer key must be cut at the same place
    // before it is compared.
    const std::string name(32, 'k');
    const std::string path = freshDir("p") + "/p.salad";
    writeFile(path,
              assemble({{storedEntry("other", bytesOf("o")), storedEntry(name, bytesOf("long"))}}));
    ResourcePack pack(path);
    EXPECT_EQ(dataOf(pack.find((name + "-and-more-beyond").c_str())), bytesOf("long"));
}

TEST(PackLookup, NamesCompareWholeAndCaseSensitively) {
    const std::string path = freshDir("p") + "/p.salad";
    writeFile(path,
              assemble({{storedEntry("city2.x", bytesOf("2")), storedEntry("city.x", bytesOf("1")),
                         storedEntry("City.x", bytesOf("C"))}}));
    ResourcePack pack(path);
    EXPECT_EQ(dataOf(pack.find("city.x")), bytesOf("1"));
    EXPECT_EQ(dataOf(pack.find("City.x")), bytesOf("C"));
    // "city" is the beginning of two of the names and must match neither. A failed lookup ends the
    // program, so it runs in a child process whose exit code and message are checked.
    EXPECT_EXIT(pack.find("city"), ExitedWithCode(255), "Resource \"city\" not found");
}

TEST(PackLookup, EmptyEntryIsFoundWithAnEmptyBlockAndUsedIsSet) {
    const std::string path = freshDir("p") + "/p.salad";
    // "zero.lz" has a real stream for 100 bytes of text but a directory size of 0, so nothing of
    // it may come out.
    RawPack raw{{storedEntry("a", bytesOf("A")), storedEntry("zero.bin", {}),
                 lzmaEntry("zero.lz", writerLzma(sampleText(100, 1)), 0)}};
    writeFile(path, assemble(raw));
    ResourcePack pack(path);
    // Opening a pack decodes its entries but marks none as used; only find does that.
    for (const PackEntry& e : pack.entries) EXPECT_EQ(e.used, 0);
    PackEntry& zero = pack.find("zero.bin");
    EXPECT_EQ(zero.size, 0u);
    // Even an entry without bytes has a valid pointer, so a caller need not treat it as a special
    // case.
    EXPECT_NE(zero.data, nullptr);
    EXPECT_EQ(zero.used, 1);
    EXPECT_EQ(pack.find("zero.lz").size, 0u);
    EXPECT_EQ(pack.entries[0].used, 0);
}

TEST(PackLookup, DirectorySizeRulesOverTheLzmaHeadersOwnSize) {
    const std::vector<uint8_t> data = sampleText(20000, 5);
    std::vector<uint8_t> small = writerLzma(data);
    // The size claimed by the stream sits at offset 5 of its header, 8 bytes long. A reader that
    // believed it would stop after 7 bytes of 20000.
    writeU64(small.data() + 5, 7);  // claims 7 bytes
    std::vector<uint8_t> unknown = writerLzma(data);
    writeU64(unknown.data() + 5, ~0ull);  // claims "unknown"
    // The first 1234 bytes of the 20000 are asked for; the rest of the stream is left undecoded,
    // and this is no error.
    const uint32_t prefix = 1234;
    const std::string path = freshDir("p") + "/p.salad";
    writeFile(path,
              assemble({{lzmaEntry("small", small, 20000), lzmaEntry("unknown", unknown, 20000),
                         lzmaEntry("prefix", writerLzma(data), prefix)}}));
    ResourcePack pack(path);
    EXPECT_EQ(dataOf(pack.find("small")), data);
    EXPECT_EQ(dataOf(pack.find("unknown")), data);
    // A directory size below the stream's length bounds the output to that many bytes.
    EXPECT_EQ(dataOf(pack.find("prefix")),
              std::vector<uint8_t>(data.begin(), data.begin() + prefix));
}

TEST(PackLookup, StoredEntryIsReturnedExactlyAsItLies) {
    std::vector<uint8_t> bytes(256);
    // All 256 byte values appear, so a change to any of them on the way would show.
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
    RawEntry odd = storedEntry("odd", bytes);
    odd.method = 7;  // any method but 1 means stored
    const std::string path = freshDir("p") + "/p.salad";
    // The odd entry comes second, so its data must be found by adding up the stored sizes before
    // it: 3 bytes behind the header.
    writeFile(path, assemble({{storedEntry("a", bytesOf("abc")), odd}}));
    ResourcePack pack(path);
    EXPECT_EQ(dataOf(pack.find("odd")), bytes);
}

TEST(PackInstance, OpensThePackInTheBaseDirectoryOnce) {
    const std::string dir = freshDir("base");
    writeFile(dir + "/lumenvale.salad", assemble({{storedEntry("patterndata.bin", bytesOf("p"))}}));
    // The file name is appended directly, so the directory has to end with a slash.
    baseDirectory = dir + "/";
    ResourcePack* pack = ResourcePack::instance();
    ASSERT_NE(pack, nullptr);
    // The second call must give the same object and not read the file again into a new one.
    EXPECT_EQ(ResourcePack::instance(), pack);
    EXPECT_EQ(dataOf(pack->find("patterndata.bin")), bytesOf("p"));
    // The instance and the directory are shared by the whole process. Both are put back here so
    // that the next test opens its own pack.
    ResourcePack::destroy();
    baseDirectory.clear();
}

// A pack of pattern data ("p") and an LZMA entry "mesh.x" holding `mesh`, as the base
// directory's lumenvale.salad in a fresh folder; the folder.
std::string basePackWithAMesh(const char* name, const std::vector<uint8_t>& mesh) {
    // Leaves baseDirectory set for the caller, who must destroy the instance and clear it again.
    const std::string dir = freshDir(name);
    writeFile(
        dir + "/lumenvale.salad",
        assemble({{storedEntry("patterndata.bin", bytesOf("p")),
                   lzmaEntry("mesh.x", writerLzma(mesh), static_cast<uint32_t>(mesh.size()))}}));
    baseDirectory = dir + "/";
    return dir;
}

TEST(PackInstance, APrefetchedPackIsThePackInstanceReads) {
    const std::vector<uint8_t> mesh = sampleText(5000, 3);
    const std::string dir = basePackWithAMesh("prefetch", mesh);
    ResourcePack::prefetch();
    ResourcePack::prefetch();  // a second call changes nothing
    ResourcePack* pack = ResourcePack::instance();
    // Two entries prove that this is the pack from the base directory and that the repeated
    // prefetch did not add to it.
    EXPECT_EQ(pack->count, 2);
    EXPECT_EQ(dataOf(pack->find("patterndata.bin")), bytesOf("p"));
    EXPECT_EQ(dataOf(pack->find("mesh.x")), mesh);
    ResourcePack::destroy();

    // A prefetch of one file is not used when instance() is to read another.
    writeFile(dir + "/other.salad", assemble({{storedEntry("patterndata.bin", bytesOf("q"))}}));
    // The path is changed after the prefetch has started, so it works on a file no longer wanted.
    // "p" in one pack and "q" in the other tell which was read.
    ResourcePack::prefetch();
    ResourcePack::overridePath = dir + "/other.salad";
    EXPECT_EQ(dataOf(ResourcePack::instance()->find("patterndata.bin")), bytesOf("q"));
    ResourcePack::destroy();
    // Left set, the override would send the later tests to this file in place of the one in their
    // base directory.
    ResourcePack::overridePath.clear();
    baseDirectory.clear();
}

// What the prefetch's hook saw, on which thread.
struct HookRun {
    int calls = 0;
    const ResourcePack* pack = nullptr;
    std::thread::id thread;
    std::vector<uint8_t> meshData;  // the LZMA entry as the hook found it
};
// The hook receives nothing but the pack, so what it finds has to be left in a global. There is no
// lock: the test reads it after instance() has returned, when the hook must be done.
HookRun hookRun;
void recordHookRun(const ResourcePack& pack) {
    ++hookRun.calls;
    // Only the address is kept, to compare it with the pack that instance() returns.
    hookRun.pack = &pack;
    hookRun.thread = std::this_thread::get_id();
    for (const PackEntry& e : pack.entries) {
        // strcmp is fine here because the names are shorter than 32 characters and so end in a
        // NUL.
        if (std::strcmp(e.name, "mesh.x") == 0)
            hookRun.meshData.assign(e.data, e.data + e.size);
    }
}

TEST(PackInstance, APrefetchsHookRunsOnTheReadingThreadWithTheDecodedPackInstanceReturns) {
    const std::vector<uint8_t> mesh = sampleText(5000, 4);
    const std::string dir = basePackWithAMesh("prefetch-hook", mesh);
    // Clears what an earlier run may have left, so that the count of calls below means this
    // prefetch.
    hookRun = {};
    ResourcePack::prefetch(recordHookRun);
    ResourcePack* pack = ResourcePack::instance();
    EXPECT_EQ(hookRun.calls, 1);
    EXPECT_EQ(hookRun.pack, pack) << "the hook gets the pack the show then reads";
    // The hook must run on the thread that reads the pack and so must not hold up the caller.
    EXPECT_NE(hookRun.thread, std::this_thread::get_id());
    EXPECT_EQ(hookRun.meshData, mesh) << "every entry is decoded when the hook runs";
    ResourcePack::destroy();

    // A damaged pack is never handed to it (it would end the child with 7); the first request
    // still ends the show with the damaged pack's message.
    std::vector<uint8_t> file = assemble({{storedEntry("patterndata.bin", bytesOf("p"))}});
    // Without its last byte the directory no longer fits the file, so the pack is damaged while
    // its header is still good.
    file.resize(file.size() - 1);
    writeFile(dir + "/lumenvale.salad", file);
    // The exit code tells the two outcomes apart: 7 if the hook was called, 255 if the pack was
    // refused first.
    EXPECT_EXIT(
        {
            ResourcePack::prefetch([](const ResourcePack&) { std::_Exit(7); });
            ResourcePack::instance();
        },
        ExitedWithCode(255), "lumenvale\\.salad\" is damaged: ");
    baseDirectory.clear();
}

TEST(PackInstance, APrefetchedDamagedPackEndsTheShowAtTheFirstRequestWithItsMessage) {
    const std::string dir = freshDir("prefetch-damaged");
    std::vector<uint8_t> file = assemble({{storedEntry("patterndata.bin", bytesOf("p"))}});
    file.resize(file.size() - 1);
    writeFile(dir + "/lumenvale.salad", file);
    baseDirectory = dir + "/";
    // The line printed between the two calls marks the time. The pattern is tied to the start of
    // the output, so a message from the prefetch itself would come before the line and fail the
    // match.
    EXPECT_EXIT(
        {
            ResourcePack::prefetch();
            std::fprintf(stderr, "nothing shown yet\n");
            ResourcePack::instance();
        },
        ExitedWithCode(255),
        "^nothing shown yet\nERROR: Resource file \"" + escapeRegex(dir) +
            "/lumenvale\\.salad\" is damaged: ");
    baseDirectory.clear();
}

// --- Failures -------------------------------------------------------------------------------

TEST(PackFailure, MissingFileShowsItsBoxAndTheFirstLookupEndsTheShow) {
    const std::string path = freshDir("m") + "/nothing here.salad";
    // The message box also reaches standard error, where its text can be caught and compared.
    testing::internal::CaptureStderr();
    {
        // Opening a missing file is not fatal in itself: the pack is left with no entries and the
        // program goes on.
        ResourcePack pack(path);
        EXPECT_EQ(pack.count, 0);
        EXPECT_TRUE(pack.entries.empty());
    }
    const std::string box = testing::internal::GetCapturedStderr();
    EXPECT_NE(box.find("ERROR: Resource file \"" + path + "\" not found"), std::string::npos)
        << box;
    // Both messages are wanted, in this order: the file when the pack is opened, then the entry at
    // the first lookup, which ends the program.
    EXPECT_EXIT(
        {
            ResourcePack pack(path);
            pack.find("Scene.fx");
        },
        ExitedWithCode(255),
        "ERROR: Resource file \"" + escapeRegex(path) +
            "\" not found.*ERROR: Resource \"Scene\\.fx\" not found");
}

TEST(PackFailure, EmptyPackEndsTheShowAtTheFirstLookup) {
    const std::string path = freshDir("e") + "/empty.salad";
    // A pack with a header and no records is valid, so opening it must not end the program. Exit
    // code 3 would show that entries were found in it.
    writeFile(path, assemble({}));
    EXPECT_EXIT(
        {
            ResourcePack pack(path);
            if (pack.count != 0)
                std::_Exit(3);
            pack.find("patterndata.bin");
        },
        ExitedWithCode(255), "ERROR: Resource \"patterndata\\.bin\" not found");
}

// A good pack of three entries (LZMA, stored, LZMA) that the damaged cases start from.
RawPack goodPack() {
    // The sizes in the directory match the lengths of the data, so a case that changes one thing
    // has exactly one fault.
    return RawPack{{lzmaEntry("text.fx", writerLzma(sampleText(3000, 1)), 3000),
                    storedEntry("raw.bin", sampleNoise(50, 2)),
                    lzmaEntry("mesh.x", writerLzma(sampleFloats(2000, 3)), 2000)}};
}

// An empty reason stands for a fault whose exact wording depends on the compressed bytes or on
// where the cut falls; that the pack is damaged is still checked.
struct DamagedCase {
    const char* label;
    std::vector<uint8_t> file;
    const char* reason;  // part of the message, as plain text
};

std::vector<DamagedCase> damagedCases() {
    std::vector<DamagedCase> cases;
    const std::vector<uint8_t> good = assemble(goodPack());
    // Two ways to do damage. This one changes the parts and assembles them again, so the other
    // sizes still agree; patched() overwrites bytes of the finished file and leaves everything
    // around them as it was.
    auto with = [](auto change) {
        RawPack p = goodPack();
        change(p);
        return assemble(p);
    };
    auto patched = [&good](size_t offset, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> f = good;
        std::copy(bytes.begin(), bytes.end(), f.begin() + offset);
        return f;
    };
    // Where the directory starts, three records of 44 bytes, or 132, before the end.
    const size_t dir = good.size() - 3 * kRecordSize;

    cases.push_back({"no bytes", {}, "shorter than its 12-byte header (0 bytes)"});
    cases.push_back({"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 11),
                     "shorter than its 12-byte header (11 bytes)"});
    // The count is a signed 16-bit number at offset 6, so two bytes of 0xFF read as -1.
    cases.push_back(
        {"count below 0", patched(6, {0xFF, 0xFF}), "entry count -1 is outside 0 to 100"});
    cases.push_back(
        {"count above 100", patched(6, {101, 0}), "entry count 101 is outside 0 to 100"});
    // 100 is an allowed count, but 100 records of 44 bytes are more than the whole file holds.
    cases.push_back({"count too large for the file", patched(6, {100, 0}),
                     "directory of 100 entries (4400 bytes) does not fit"});
    // With a count of 2 the first record is taken for data, and the stored sizes of the other two
    // no longer fill the space before the directory.
    cases.push_back({"count one too small", patched(6, {2, 0}), "stored sizes add up"});
    // A fourth record would be read from the last data bytes of "mesh.x". They are compressed, so
    // which check fails first is not fixed here.
    cases.push_back({"count one too large", patched(6, {4, 0}), ""});
    // Only the length byte is changed; the name itself stays in the record.
    cases.push_back({"name length 0", with([](RawPack& p) { p.entries[1].nameLength = 0; }),
                     "entry 2: the name length 0 is outside 1 to 33"});
    cases.push_back({"name length 34", with([](RawPack& p) { p.entries[1].nameLength = 34; }),
                     "entry 2: the name length 34 is outside 1 to 33"});
    cases.push_back({"name length negative", with([](RawPack& p) { p.entries[2].nameLength = -3; }),
                     "entry 3: the name length -3 is outside 1 to 33"});
    cases.push_back(
        {"size above 256 MiB", with([](RawPack& p) { p.entries[0].size = 256u * 1024 * 1024 + 1; }),
         "entry 1 (\"text.fx\"): its size of 268435457 bytes is above the limit of 256 MiB"});
    cases.push_back({"sizes above 1 GiB together", with([](RawPack& p) {
                         // Each added entry is exactly at the limit of 256 MiB and so passes on
                         // its own; five of them make 1280 MiB. The 13 zero bytes are just long
                         // enough for an LZMA header, so the shorter-than-its-header check does
                         // not answer first.
                         for (int i = 0; i < 5; ++i) {
                             p.entries.push_back(lzmaEntry("big" + std::to_string(i),
                                                           std::vector<uint8_t>(13, 0),
                                                           256u * 1024 * 1024));
                         }
                     }),
                     "above the limit of 1 GiB"});
    // 12 bytes, one fewer than the LZMA header needs.
    cases.push_back({"LZMA entry shorter than its header",
                     with([](RawPack& p) { p.entries[2].stored.resize(12); }),
                     "entry 3 (\"mesh.x\"): the LZMA entry of 12 stored bytes is shorter than its "
                     "13-byte header"});
    cases.push_back(
        {"stored entry shorter than its size", with([](RawPack& p) { p.entries[1].size = 51; }),
         "entry 2 (\"raw.bin\"): the stored entry holds 50 bytes, fewer than its size of 51"});
    // The stored size is the first field of a record, low byte first, so the second entry now
    // claims 4294967280 bytes.
    cases.push_back({"huge stored size", patched(dir + kRecordSize, {0xF0, 0xFF, 0xFF, 0xFF}),
                     "the pack is truncated: its directory needs a file of"});
    // The 132 bytes of directory are now taken from a place 60 bytes too early, and the fields
    // read there mean nothing.
    cases.push_back({"cut short at its end", std::vector<uint8_t>(good.begin(), good.end() - 60),
                     "the directory is read from the last 132 of the file's"});
    cases.push_back({"a name of raw bytes, shown escaped", with([](RawPack& p) {
                         // The literal is split because a hex escape takes every hex digit after
                         // it: joined, the "a" would become part of "\x01".
                         p.entries[0].name = std::string(
                             "\xBD"
                             "\x01"
                             "a\\",
                             4);
                         // The size is made too large only to get a message that shows the name.
                         // The backslash is escaped as well, or it could be taken for the start of
                         // an escape.
                         p.entries[0].size = 256u * 1024 * 1024 + 1;
                     }),
                     "entry 1 (\"\\xBD\\x01a\\x5C\"): its size of 268435457 bytes"});
    cases.push_back({"one data byte missing",
                     [&good] {
                         std::vector<uint8_t> f = good;
                         // Offset 20 lies in the data of the first entry. Header and directory
                         // stay whole, but the stored sizes now ask for one byte more than there
                         // is.
                         f.erase(f.begin() + 20);
                         return f;
                     }(),
                     "the pack is truncated"});
    cases.push_back({"one byte too many",
                     [&good] {
                         std::vector<uint8_t> f = good;
                         // An extra byte right behind the header, which leaves the data area one
                         // byte longer than the stored sizes add up to.
                         f.insert(f.begin() + 12, 0);
                         return f;
                     }(),
                     "stored sizes add up"});
    cases.push_back({"LZMA properties rejected",
                     with([](RawPack& p) { p.entries[0].stored[0] = 0xFF; }),
                     "entry 1 (\"text.fx\"): the LZMA properties are not valid"});
    cases.push_back({"LZMA stream cut short", with([](RawPack& p) {
                         // assemble() records the new, smaller stored size, so the directory is
                         // consistent and the fault comes out only in decoding.
                         p.entries[0].stored.resize(p.entries[0].stored.size() / 2);
                     }),
                     "entry 1 (\"text.fx\"): the LZMA data ends after"});
    cases.push_back({"LZMA directory size beyond the stream",
                     with([](RawPack& p) { p.entries[2].size = 4000; }),
                     "entry 3 (\"mesh.x\"): the LZMA data ends after"});
    cases.push_back({"LZMA stream of noise", with([](RawPack& p) {
                         std::vector<uint8_t> noise = sampleNoise(400, 77);
                         // The copy starts behind the 13-byte header, so the properties stay valid
                         // and the decoder does start. The stream must be at least 400 bytes long
                         // to take the noise.
                         std::copy(noise.begin(), noise.end(), p.entries[0].stored.begin() + 13);
                     }),
                     "entry 1 (\"text.fx\"): the LZMA data"});
    cases.push_back({"LZMA stream header only",
                     with([](RawPack& p) { p.entries[0].stored.resize(13); }),
                     "entry 1 (\"text.fx\"): the LZMA data"});

    // Truncations at every field of the file: each header field, the data area, and every
    // field of every directory record.
    std::vector<size_t> cuts = {5, 6, 8, 12, 13, dir - 1};
    // The offsets are the starts of the stored size, the size, the method, the name length and the
    // name, and the last byte of the record. Three records give 18 cuts beside the six above.
    for (size_t rec = 0; rec < 3; ++rec) {
        for (size_t field : {0, 4, 8, 9, 10, 43}) cuts.push_back(dir + rec * kRecordSize + field);
    }
    for (size_t cut : cuts) {
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + cut), ""});
    }
    return cases;
}

TEST(PackFailure, DamagedPacksEndWithAMessageNamingTheFileAndTheFault) {
    const std::string dir = freshDir("d");
    int index = 0;
    for (const DamagedCase& c : damagedCases()) {
        const std::string path = dir + "/case" + std::to_string(index++) + ".salad";
        writeFile(path, c.file);
        SCOPED_TRACE(std::string(c.label) + " (" + std::to_string(c.file.size()) + " bytes)");
        // The constructor alone must end the program, without a lookup. The empty reason matches
        // any text after "is damaged: ".
        EXPECT_EXIT({ ResourcePack pack(path); }, ExitedWithCode(255),
                    "ERROR: Resource file \"" + escapeRegex(path) + "\" is damaged: .*" +
                        escapeRegex(c.reason));
        // The tool judges the same file the same way.
        const RunResult v = run(packTool() + " verify " + quote(path));
        EXPECT_EQ(v.exitCode, 1) << v.output;
        EXPECT_NE(v.output.find(path), std::string::npos) << v.output;
        EXPECT_NE(v.output.find(c.reason), std::string::npos) << v.output;
    }
}

// Runs the checks directly and not in a child process, which makes it cheap enough to try every
// length.
TEST(PackFailure, EveryTruncationFailsTheStructuralChecks) {
    const std::vector<uint8_t> good = assemble(goodPack());
    for (size_t length = 0; length < good.size(); ++length) {
        std::string reason;
        // decodeHeader reads kHeaderSize bytes, so a shorter file is refused before it is called.
        bool sound = length >= kHeaderSize;
        Header h;
        if (sound) {
            h = decodeHeader(good.data());
            sound = checkHeader(length, h, &reason);
        }
        if (sound) {
            std::vector<Record> records;
            for (int i = 0; i < h.count; ++i) {
                // Records are located from the cut end, as in a real file. This is only done after
                // checkHeader has passed, because a count too large for the length would put the
                // pointer before the buffer.
                records.push_back(decodeRecord(good.data() + length - (h.count - i) * kRecordSize));
            }
            sound = checkDirectory(length, records, &reason);
        }
        EXPECT_FALSE(sound) << "a pack cut to " << length << " bytes passed";
        // Each refusal by the two checks must come with a reason; only a file shorter than the
        // header, which is never handed to them, may have none.
        EXPECT_FALSE(reason.empty() && length >= kHeaderSize);
    }
}

TEST(PackLzma, DamagedStreamsNeverPassForAWrongLengthOrReadOutside) {
    const std::vector<uint8_t> data = sampleText(3000, 21);
    const std::vector<uint8_t> stored = writerLzma(data);
    // Every cut of the stream: either the whole entry comes out right, or it fails.
    for (size_t cut = kLzmaHeaderSize; cut < stored.size(); ++cut) {
        std::vector<uint8_t> in(stored.begin(), stored.begin() + cut);  // exact size for asan
        std::vector<uint8_t> out(data.size());
        size_t produced = 0;
        std::string error;
        if (lzmaDecode(in.data(), in.data() + kLzmaHeaderSize, in.size() - kLzmaHeaderSize,
                       out.data(), out.size(), &produced, &error)) {
            // Success is allowed for a cut, since the last bytes of a stream may not be needed to
            // produce all the output. The data must then be complete and right.
            EXPECT_EQ(out, data) << "cut at " << cut;
        } else {
            EXPECT_LT(produced, data.size());
            EXPECT_FALSE(error.empty());
        }
    }
    // Every byte flipped: no crash, and a success always fills the whole entry.
    for (size_t at = 0; at < stored.size(); ++at) {
        std::vector<uint8_t> in = stored;
        // A XOR with a value other than 0 changes the byte each time. The loop starts at 0, so the
        // 13 header bytes are spoiled in turn as well.
        in[at] ^= 0x5A;
        std::vector<uint8_t> out(data.size());
        size_t produced = 0;
        std::string error;
        const bool ok =
            lzmaDecode(in.data(), in.data() + kLzmaHeaderSize, in.size() - kLzmaHeaderSize,
                       out.data(), out.size(), &produced, &error);
        // Only the length is judged, not the content: the stream carries no checksum, so a flipped
        // byte can decode to wrong data of the right size.
        EXPECT_EQ(ok, produced == data.size()) << "flip at " << at;
        EXPECT_EQ(ok, error.empty()) << "flip at " << at;
    }
}

TEST(PackLzma, HugeDictionarySizeDoesNotAllocateBeyondTheEntry) {
    // A dictionary of 4 GiB - 1 in the header must not make the decoder reserve that much.
    const std::vector<uint8_t> data = sampleFloats(8000, 4);
    std::vector<uint8_t> stored = writerLzma(data);
    // The dictionary size is the 4-byte number at offset 1 of the header.
    writeU32(stored.data() + 1, 0xFFFFFFFFu);
    std::vector<uint8_t> out(data.size());
    size_t produced = 0;
    // Filled in through the optional last argument with the memory the decoder used.
    size_t workBytes = 0;
    std::string error;
    EXPECT_TRUE(lzmaDecode(stored.data(), stored.data() + 13, stored.size() - 13, out.data(),
                           out.size(), &produced, &error, &workBytes))
        << error;
    EXPECT_EQ(out, data);
    // The window is bounded by the entry's 8000 bytes; the rest is the decoder's fixed state.
    EXPECT_GT(workBytes, 8000u);
    // The upper bound is 8000 + 65536 = 73536 bytes, far below the 4 GiB the header asks for.
    EXPECT_LT(workBytes, 8000u + 64u * 1024u);
}

}  // namespace
