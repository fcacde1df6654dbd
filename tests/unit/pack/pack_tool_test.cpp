// lumenvale-pack as a user runs it: usage, list, extract (and its refusals), errors.
#include <filesystem>

#include <gtest/gtest.h>

#include "pack/pack_writer.h"
#include "pack_test_support.h"
#include "resources/pack_format.h"

namespace {

using namespace packtest;
namespace fs = std::filesystem;

// An empty part is found in any text, so a check with one says nothing about the output.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Exit code 2 is kept for a command line the tool cannot use; a good command line whose files fail
// gives 1, as the tests below expect.
TEST(PackTool, BadArgumentsGiveUsageAndExit2) {
    const std::string dir = freshDir("u");
    writeFile(dir + "/f", bytesOf("f"));
    const std::string f = quote(dir + "/f");
    // Each row goes to the shell unquoted, so its spaces split it into arguments. A known command
    // fails here through too few or too many operands, as "list" with none and "list a b" with
    // two.
    const char* lines[] = {"",
                           "frobnicate x",
                           "list",
                           "list a b",
                           "extract p",
                           "verify",
                           "create",
                           "create out.salad",
                           "create out.salad ",
                           "create out.salad --store"};
    for (const char* args : lines) {
        const RunResult r = run(packTool() + " " + args);
        EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.output;
        EXPECT_TRUE(contains(r.output, "usage: lumenvale-pack create")) << args;
    }
    // The input file exists and is listed, so the only fault is --store at the end with no file
    // after it. The arguments must be judged before the output is opened, or o.salad would be left
    // behind.
    const RunResult r =
        run(packTool() + " create " + quote(dir + "/o.salad") + " " + f + " --store");
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_FALSE(fs::exists(dir + "/o.salad"));
}

TEST(PackTool, HelpAndVersionGoToStandardOutput) {
    for (const char* option : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(option);
        // The subshell drops standard error before run() can collect it. If the plain run below
        // gives the same text, the tool wrote nothing there.
        const RunResult quiet = run("(" + packTool() + " " + option + " 2>/dev/null)");
        const RunResult all = run(packTool() + " " + option);
        EXPECT_EQ(quiet.exitCode, 0);
        EXPECT_FALSE(quiet.output.empty());
        EXPECT_EQ(quiet.output, all.output) << "nothing on standard error";
    }
    EXPECT_TRUE(contains(run(packTool() + " --help").output, "lumenvale-pack verify [--partial]"));
    const std::string version = run(packTool() + " --version").output;
    EXPECT_TRUE(version.starts_with("lumenvale-pack ") && version.ends_with("\n")) << version;
    // Only the presence of a digit is checked, so a new version number does not break the test.
    EXPECT_NE(version.find_first_of("0123456789"), std::string::npos) << version;
}

TEST(PackTool, ErrorsNameTheFile) {
    const std::string dir = freshDir("e");
    // The space in the name shows that a quoted path reaches the tool as one argument and comes
    // back whole in the message.
    const std::string missing = dir + "/no such.bin";
    RunResult r = run(packTool() + " create " + quote(dir + "/o.salad") + " " + quote(missing));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.output, missing)) << r.output;

    for (const char* command : {"list", "verify"}) {
        r = run(packTool() + " " + command + " " + quote(missing));
        EXPECT_EQ(r.exitCode, 1) << command;
        EXPECT_TRUE(contains(r.output, missing + ": no such file")) << r.output;
    }

    // verify is stricter than the show about the header, which the show does not read.
    const std::string notPack = dir + "/not.salad";
    // Built in memory and not by the writer, so that one byte can be spoiled before the file is
    // written. Byte 0 is the first letter of the "SALAD" mark, and the rest of the pack stays
    // good.
    std::vector<uint8_t> bytes = assemble({{storedEntry("a", bytesOf("a"))}});
    bytes[0] = 'X';
    writeFile(notPack, bytes);
    r = run(packTool() + " verify " + quote(notPack));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.output, notPack + ": the header does not start with \"SALAD\""))
        << r.output;

    // Two inputs with one file name would leave the second unreachable.
    fs::create_directories(dir + "/x");
    writeFile(dir + "/a.txt", bytesOf("1"));
    writeFile(dir + "/x/a.txt", bytesOf("2"));
    // An entry is named by the file part of its path, so both inputs would become "a.txt". The
    // path looked for below is not part of the first input's path, so finding it proves that the
    // second one is named.
    r = run(packTool() + " create " + quote(dir + "/o.salad") + " " + quote(dir + "/a.txt") + " " +
            quote(dir + "/x/a.txt"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.output, dir + "/x/a.txt")) << r.output;

    // A file name the pack cannot hold.
    const std::string longName = dir + "/" + std::string(34, 'n');
    // The file is really there, 34 characters long and so one past the limit of 33; the refusal
    // can only come from the length of its name.
    writeFile(longName, bytesOf("n"));
    r = run(packTool() + " create " + quote(dir + "/o.salad") + " " + quote(longName));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.output, "1 to 33")) << r.output;
}

TEST(PackTool, ListShowsNameMethodStoredSizeAndSize) {
    const std::string dir = freshDir("l");
    // Text compresses and noise does not, so the two files give one row of each method.
    const std::vector<uint8_t> text = sampleText(10000, 1);
    writeFile(dir + "/Scene.fx", text);
    writeFile(dir + "/load00.png", sampleNoise(500, 2));
    RunResult r = run(packTool() + " create " + quote(dir + "/p.salad") + " " +
                      quote(dir + "/Scene.fx") + " " + quote(dir + "/load00.png"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    r = run(packTool() + " list " + quote(dir + "/p.salad"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<uint8_t> file = readFile(dir + "/p.salad");
    // The records fill the end of the file in entry order, so with two entries the first starts
    // two record sizes before the end. Its stored size depends on the encoder, so it is read from
    // the pack and not written here as a number.
    const lv::pack::Record first =
        lv::pack::decodeRecord(file.data() + file.size() - 2 * lv::pack::kRecordSize);
    char expected[200];
    // The columns fit their widest values: 33 characters for the longest name, 6 for "stored", 12
    // for a 32-bit size of up to ten digits. A row is 67 characters with its newline, well inside
    // the buffer, and the newline pins where the row ends.
    std::snprintf(expected, sizeof expected, "%-33s %-6s %12u %12u\n", "Scene.fx", "lzma",
                  first.storedSize, 10000u);
    EXPECT_TRUE(contains(r.output, expected)) << r.output;
    // A stored entry is not compressed, so both size columns show the same 500.
    std::snprintf(expected, sizeof expected, "%-33s %-6s %12u %12u\n", "load00.png", "stored", 500u,
                  500u);
    EXPECT_TRUE(contains(r.output, expected)) << r.output;
}

TEST(PackTool, ExtractWritesEveryEntryUnderItsName) {
    const std::string dir = freshDir("x");
    // The last field set to true asks for an entry to be stored without compression. The three
    // inputs cover data that compresses, no data at all, and data stored on request.
    std::vector<PackInput> inputs = {{"city2.x", sampleFloats(30000, 1), false},
                                     {"empty", {}, false},
                                     {"raw.bin", sampleNoise(700, 3), true}};
    std::string error;
    ASSERT_TRUE(writePack(dir + "/p.salad", inputs, &error)) << error;
    // Neither "out" nor "deeper" exists yet, so extract has to create both levels.
    const RunResult r =
        run(packTool() + " extract " + quote(dir + "/p.salad") + " " + quote(dir + "/out/deeper"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const PackInput& in : inputs) {
        EXPECT_EQ(readFile(dir + "/out/deeper/" + in.name), in.bytes) << in.name;
    }
}

TEST(PackTool, ExtractRefusesHostileNamesAndWritesNothing) {
    struct Case {
        // A std::string and not a char pointer, because one of the names holds a NUL byte in its
        // middle.
        std::string name;
        const char* reason;
    };
    // "/etc/lumenvale" also holds a separator but is reported as absolute, so that rule is tested
    // first. "..hidden" is refused for its two leading dots though it is not the parent folder.
    // The last name is given its length of 3, since without it the string would stop at the NUL
    // and be just "a".
    const Case cases[] = {
        {"/etc/lumenvale", "is an absolute path"},
        {"\\windows", "is an absolute path"},
        {"sub/file", "holds a path separator"},
        {"sub\\file", "holds a path separator"},
        {"..", "holds \"..\""},
        {"..hidden", "holds \"..\""},
        {".", "is \".\""},
        {std::string("a\0b", 3), "holds a NUL byte"},
    };
    const std::string dir = freshDir("h");
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::string pack = dir + "/h" + std::to_string(index) + ".salad";
        // The increment sits in the second use, so the pack and its folder share a number. A
        // folder of its own for each case keeps one case's files from failing the next.
        const std::string out = dir + "/out" + std::to_string(index++);
        // The bad name comes second on purpose. If extract checked each name only when it reached
        // that entry, "fine.txt" would already be written and the folder would exist.
        writeFile(pack, assemble({{storedEntry("fine.txt", bytesOf("ok")),
                                   storedEntry(c.name, bytesOf("bad"))}}));
        const RunResult r = run(packTool() + " extract " + quote(pack) + " " + quote(out));
        EXPECT_EQ(r.exitCode, 1) << r.output;
        // Messages count entries from 1, so the second record is "entry 2".
        EXPECT_TRUE(contains(r.output, pack + ": entry 2")) << r.output;
        EXPECT_TRUE(contains(r.output, c.reason)) << r.output;
        EXPECT_FALSE(fs::exists(out)) << "nothing may be written for a hostile pack";
    }
    EXPECT_FALSE(fs::exists("/etc/lumenvale"));

    // An empty name is already a damaged directory.
    RawEntry empty = storedEntry("", bytesOf("bad"));
    // The length check on the directory catches this before the rules about names are asked, hence
    // the different message.
    writeFile(dir + "/empty.salad", assemble({{empty}}));
    const RunResult r =
        run(packTool() + " extract " + quote(dir + "/empty.salad") + " " + quote(dir + "/o"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.output, "name length 0 is outside 1 to 33")) << r.output;
}

TEST(PackTool, ExtractKeepsExistingFilesUnlessForced) {
    const std::string dir = freshDir("k");
    std::vector<PackInput> inputs = {{"a.txt", bytesOf("new a"), false},
                                     {"b.txt", bytesOf("new b"), false}};
    std::string error;
    ASSERT_TRUE(writePack(dir + "/p.salad", inputs, &error)) << error;
    fs::create_directories(dir + "/out");
    // Only the second entry is in the way. A tool that looked for files while writing would have
    // put out a.txt before it stopped.
    writeFile(dir + "/out/b.txt", bytesOf("mine"));
    RunResult r =
        run(packTool() + " extract " + quote(dir + "/p.salad") + " " + quote(dir + "/out"));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(contains(r.output, dir + "/out/b.txt: exists already (give --force to overwrite)"))
        << r.output;
    EXPECT_EQ(readFile(dir + "/out/b.txt"), bytesOf("mine"));
    EXPECT_FALSE(fs::exists(dir + "/out/a.txt")) << "nothing is written when a file is in the way";

    // With --force one run covers both cases: a.txt is created and b.txt is replaced.
    r = run(packTool() + " extract --force " + quote(dir + "/p.salad") + " " + quote(dir + "/out"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(readFile(dir + "/out/a.txt"), bytesOf("new a"));
    EXPECT_EQ(readFile(dir + "/out/b.txt"), bytesOf("new b"));
}

TEST(PackTool, VerifyDecodesEveryEntryByItsKindAndNamesEachThatFails) {
    const std::string dir = freshDir("v");
    // Entries of a kind the tool does not decode, and a well-formed effect, are sound.
    std::string error;
    ASSERT_TRUE(writePack(dir + "/good.salad",
                          {{"raw.bin", sampleNoise(300, 1), false},
                           {"plain.fx", bytesOf("float g_a = 1.0;\n"), false}},
                          &error))
        << error;
    // --partial: the pack holds none of the scenes' entries, which a whole pack must.
    RunResult r = run(packTool() + " verify --partial " + quote(dir + "/good.salad"));
    EXPECT_EQ(r.exitCode, 0) << r.output;

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } bad[] = {
        {"koberantechhouse4demo.ogg", sampleNoise(4000, 2), "the music does not decode"},
        {"horizon.png", sampleNoise(500, 3), "the picture does not decode"},
        {"city2.x", bytesOf("xof 0303txt 0032\nMesh {"), "the mesh does not load"},
        {"city.fx", bytesOf("float a;\ntechnique T {"), "the effect source does not parse: line 2"},
        {"patterndata.bin", std::vector<uint8_t>(5000, 0),
         "the entry is 5000 bytes, shorter than the 811560 bytes"},
    };
    std::vector<PackInput> inputs;
    // Entries keep the order of the table, so row i is entry i + 1 in the messages.
    for (const auto& b : bad) inputs.push_back({b.name, b.bytes, false});
    ASSERT_TRUE(writePack(dir + "/bad.salad", inputs, &error)) << error;
    r = run(packTool() + " verify --partial " + quote(dir + "/bad.salad"));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // All rows are looked for in the output of one run, so verify must carry on after a failure. A
    // new row also changes the count "5 of 5" below.
    for (size_t i = 0; i < std::size(bad); ++i) {
        const std::string entry =
            "entry " + std::to_string(i + 1) + " (\"" + bad[i].name + "\"): " + bad[i].reason;
        EXPECT_TRUE(contains(r.output, entry)) << entry << "\n" << r.output;
    }
    EXPECT_TRUE(contains(r.output, "5 of 5 entries do not decode")) << r.output;
    EXPECT_FALSE(contains(r.output, "sound")) << r.output;
}

}  // namespace
