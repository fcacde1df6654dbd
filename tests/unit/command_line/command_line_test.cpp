// The show's command line as a table: every option, the values it refuses, and whether the
// setup dialog still runs.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds command lines to parseCommandLine and compares the outcome with tables of expected
// settings or exact error texts. parse() builds the argument array and returns a Parsed; the
// accepted lines then go on through settingsFromCommandLine with a desktop size, so reading the
// options and choosing the settings are checked together. The start-row test skips the parser: it
// builds a small song in memory and asks checkStartPosition about places in it. The table loops
// name the current case with SCOPED_TRACE, so a failure shows which row it came from.
struct Parsed {
    bool ok = false;
    CommandLine line;
    std::string error;
};

// Takes the arguments by value, so putting the program's name in front as argv[0] leaves the
// caller's table row as it was.
Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "lumenvale");
    std::vector<const char*> argv;
    // These pointers lead into the strings of args, so they are gathered only after the insert,
    // which moves the strings. args lives until the function returns, which covers the parser's
    // call. No null pointer closes the array: the count is what bounds it.
    for (const std::string& a : args) argv.push_back(a.c_str());
    Parsed p;
    p.ok = parseCommandLine(static_cast<int>(argv.size()), argv.data(), &p.line, &p.error);
    return p;
}

// One line that must parse, with the outcome of both stages: the parsed options and the settings
// made from them.
struct Accepted {
    std::vector<std::string> args;
    // In the table a bare line or --pack alone keeps the dialog; each other option there skips it,
    // even when it only repeats a default, as --fullscreen does.
    bool skipsDialog;
    // The settings a dialog-less start makes on a 1920x1080 desktop.
    int32_t width, height;
    bool fullscreen, music;
    int32_t startOrder, startRow;  // -1: no --start
    std::string pack;
};

TEST(CommandLine, AcceptedLinesAndWhatTheyChoose) {
    // The rows also fix how options combine: of two --mode options the last wins (1024x768), and
    // --start 12 without a row means row 0. The values 16, 16384 and 65:511 sit on the limits and
    // must be accepted.
    const Accepted cases[] = {
        {{}, false, 1920, 1080, true, true, -1, -1, ""},
        {{"--pack", "x.salad"}, false, 1920, 1080, true, true, -1, -1, "x.salad"},
        {{"--pack=/a b/c.salad"}, false, 1920, 1080, true, true, -1, -1, "/a b/c.salad"},
        {{"--windowed"}, true, 1920, 1080, false, true, -1, -1, ""},
        {{"--fullscreen"}, true, 1920, 1080, true, true, -1, -1, ""},
        {{"--no-music"}, true, 1920, 1080, true, false, -1, -1, ""},
        {{"--mode", "1280x720"}, true, 1280, 720, true, true, -1, -1, ""},
        {{"--mode=800x600", "--windowed"}, true, 800, 600, false, true, -1, -1, ""},
        {{"--mode", "640x480", "--mode", "1024x768"}, true, 1024, 768, true, true, -1, -1, ""},
        {{"--start", "12"}, true, 1920, 1080, true, true, 12, 0, ""},
        {{"--start=12:32", "--no-music"}, true, 1920, 1080, true, false, 12, 32, ""},
        {{"--start", "0:0"}, true, 1920, 1080, true, true, 0, 0, ""},
        {{"--start", "65:511"}, true, 1920, 1080, true, true, 65, 511, ""},
        {{"--mode", "16x16"}, true, 16, 16, true, true, -1, -1, ""},
        {{"--mode", "16384x16384"}, true, 16384, 16384, true, true, -1, -1, ""},
    };
    for (const Accepted& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        SCOPED_TRACE(label);
        const Parsed p = parse(c.args);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_FALSE(p.line.help);
        EXPECT_FALSE(p.line.version);
        EXPECT_EQ(p.line.skipsDialog(), c.skipsDialog);
        EXPECT_EQ(p.line.packFile, c.pack);
        // A start order of -1 turns into "no start expected", while 0:0 is a real start. That
        // keeps a start at the very beginning distinct from no --start at all.
        ASSERT_EQ(p.line.start.has_value(), c.startOrder >= 0);
        if (p.line.start) {
            EXPECT_EQ(p.line.start->order, c.startOrder);
            EXPECT_EQ(p.line.start->row, c.startRow);
        }
        // This desktop size is what the rows without --mode expect back, and --windowed does not
        // change it.
        const DemoSettings s = settingsFromCommandLine(p.line, DisplaySize{1920, 1080});
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        // The rate stays 0 for each row, whatever mode the line picks.
        EXPECT_EQ(s.refreshRate, 0);
        EXPECT_EQ(s.fullscreen, c.fullscreen);
        EXPECT_EQ(s.music, c.music);
    }
}

TEST(CommandLine, HelpAndVersionAreNotedAndNeedNoValue) {
    for (const char* help : {"--help", "-h"}) {
        // Help comes second here, so it must be noted after another option has already been read.
        const Parsed p = parse({"--windowed", help});
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_TRUE(p.line.help);
    }
    const Parsed v = parse({"--version"});
    ASSERT_TRUE(v.ok);
    EXPECT_TRUE(v.line.version);
    // Asking for the version does not count as skipping the dialog, so a caller has to look at the
    // version flag itself.
    EXPECT_FALSE(v.line.skipsDialog());
}

TEST(CommandLine, RefusedLinesSayWhyInOneLine) {
    struct Refused {
        std::vector<std::string> args;
        std::string reason;  // the whole message
    };
    // A bad value has two kinds of message. Text that can't be read as numbers gets the "wants"
    // form, and so does 99999999999, which is too big for 32 bits; -640x480 does read as numbers,
    // so it gets the range message. An unknown option is reported without its value: --bogus=1
    // gives --bogus.
    const Refused cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"--bogus=1"}, "unknown option --bogus"},
        {{"show.salad"}, "unexpected argument \"show.salad\""},
        {{"--mode"}, "--mode needs a value"},
        {{"--start"}, "--start needs a value"},
        {{"--pack"}, "--pack needs a value"},
        {{"--pack="}, "--pack needs a file name"},
        {{"--windowed=yes"}, "--windowed takes no value"},
        {{"--no-music=1"}, "--no-music takes no value"},
        {{"--help=x"}, "--help takes no value"},
        {{"--mode", "1280"}, "--mode wants WIDTHxHEIGHT in pixels, such as 1280x720, not \"1280\""},
        {{"--mode", "1280x"},
         "--mode wants WIDTHxHEIGHT in pixels, such as 1280x720, not \"1280x\""},
        {{"--mode", "x720"}, "--mode wants WIDTHxHEIGHT in pixels, such as 1280x720, not \"x720\""},
        {{"--mode", "1280X720"},
         "--mode wants WIDTHxHEIGHT in pixels, such as 1280x720, not \"1280X720\""},
        {{"--mode", "12.5x720"},
         "--mode wants WIDTHxHEIGHT in pixels, such as 1280x720, not \"12.5x720\""},
        {{"--mode", "-640x480"}, "--mode -640x480: each side must be 16 to 16384 pixels"},
        {{"--mode", "15x600"}, "--mode 15x600: each side must be 16 to 16384 pixels"},
        {{"--mode", "800x16385"}, "--mode 800x16385: each side must be 16 to 16384 pixels"},
        {{"--mode", "99999999999x600"},
         "--mode wants WIDTHxHEIGHT in pixels, such as 1280x720, not \"99999999999x600\""},
        {{"--start", "a"}, "--start wants ORDER or ORDER:ROW, such as 12 or 12:32, not \"a\""},
        {{"--start", "3:"}, "--start wants ORDER or ORDER:ROW, such as 12 or 12:32, not \"3:\""},
        {{"--start", ":3"}, "--start wants ORDER or ORDER:ROW, such as 12 or 12:32, not \":3\""},
        {{"--start", "3:4:5"},
         "--start wants ORDER or ORDER:ROW, such as 12 or 12:32, not \"3:4:5\""},
        {{"--start", "66"}, "--start 66: the song's orders are 0 to 65"},
        {{"--start", "-1"}, "--start -1: the song's orders are 0 to 65"},
        {{"--start", "3:512"}, "--start 3:512: rows are 0 to 511"},
        {{"--start", "3:-1"}, "--start 3:-1: rows are 0 to 511"},
        {{"--windowed", "--fullscreen"}, "--windowed and --fullscreen exclude each other"},
        {{"--fullscreen", "--mode", "800x600", "--windowed"},
         "--windowed and --fullscreen exclude each other"},
    };
    for (const Refused& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        SCOPED_TRACE(label);
        const Parsed p = parse(c.args);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.error, c.reason);
        // Holds the one-line rule apart from the comparison above, so a reason in the table that
        // was changed to span two lines would still fail.
        EXPECT_EQ(p.error.find('\n'), std::string::npos);
    }
}

// A desktop of 0x0 stands for a size that could not be found out. The settings then fall back to
// 800x600 instead of taking the zeros, and --windowed still counts.
TEST(CommandLine, AnUnknownDesktopKeepsTheDefaultSize) {
    const Parsed p = parse({"--windowed"});
    ASSERT_TRUE(p.ok);
    const DemoSettings s = settingsFromCommandLine(p.line, DisplaySize{0, 0});
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.height, 600);
    EXPECT_FALSE(s.fullscreen);
}

// A song whose order k plays pattern k % 3, the patterns with 64, 32 and 1 rows.
PatternSync smallSong() {
    // Everything but the row counts and the order list stays zero.
    std::vector<uint8_t> bytes(kPatternDataSize, 0);
    // Writes a 32-bit value lowest byte first, whatever the machine's own byte order: 64 becomes
    // 64, 0, 0, 0.
    auto put = [&](size_t offset, int32_t value) {
        for (int b = 0; b < 4; ++b) bytes[offset + b] = static_cast<uint8_t>(value >> (8 * b));
    };
    for (int p = 0; p < kPatternCount; ++p)
        put(pattern_data::rowCountOffset(p), p == 0 ? 64 : p == 1 ? 32 : 1);
    // Only patterns 0 to 2 are ever played. Order 65 plays 65 % 3 = 2, the pattern with a single
    // row.
    for (int k = 0; k < kOrderCount; ++k) put(pattern_data::orderOffset(k), k % 3);
    return PatternSync(bytes.data(), bytes.size());
}

// The parser knows only the general limit of 511 rows, so it lets 0:64 through; this second check
// needs the loaded song, because the real limit depends on the pattern that the order plays.
TEST(CommandLine, AStartRowMustBeInItsOrdersPattern) {
    const PatternSync sync = smallSong();
    struct Case {
        SongPosition start;
        bool ok;
        std::string error;
    };
    // Each pattern length is tried at its last row and one past it: 32 rows allow 1:31 and refuse
    // 1:32.
    const Case cases[] = {
        {{0, 63}, true, ""},
        {{1, 31}, true, ""},
        {{2, 0}, true, ""},
        {{0, 64}, false, "--start 0:64: order 0 plays pattern 0, which has rows 0 to 63"},
        {{1, 32}, false, "--start 1:32: order 1 plays pattern 1, which has rows 0 to 31"},
        {{65, 1}, false, "--start 65:1: order 65 plays pattern 2, which has rows 0 to 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start.order) + ":" + std::to_string(c.start.row));
        std::string error;
        EXPECT_EQ(checkStartPosition(sync, c.start, &error), c.ok);
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
