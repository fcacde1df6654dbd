// PatternSync on small synthetic songs: song positions, the order walk, the beat query, and
// files that are refused at load.
#include "audio/pattern_sync.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A patterndata.bin built in memory.
struct SongFile {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kPatternDataSize, 0);

    // Stores the low byte first: 513 (0x201) becomes 01 02 00 00 and -3 becomes FD FF FF FF. The
    // value is not checked, so out-of-range numbers go in as they are.
    void put32(size_t offset, int32_t value) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    void setRowCount(int p, int32_t rows) { put32(pattern_data::rowCountOffset(p), rows); }
    void setOrder(int k, int32_t p) { put32(pattern_data::orderOffset(k), p); }
    // The stored byte is one more than the code that triggers() answers to: 7 stands for code 6
    // and 1 for code 0, which leaves 0 for an empty cell.
    void setCell(int p, int track, int row, uint8_t value) {
        bytes[pattern_data::cellOffset(p, track, row)] = value;
    }
    // Reads the bytes as they are now, so cells and counts have to be set first. Tests also call
    // makeSong().load() on a temporary, so they need a PatternSync that does not point into these
    // bytes afterwards.
    PatternSync load() const { return PatternSync(bytes.data(), bytes.size()); }
};

// 66 orders; order k plays pattern (k + 5) % 66, so order and pattern numbers differ. Row
// counts vary from 1 to 512; the first order's pattern has `firstRows` rows.
SongFile makeSong(int32_t firstRows = 64) {
    SongFile song;
    // The remainder is 0 to 511, so each count is valid: pattern 8 gets 1 + 296 = 297 rows,
    // pattern 14 gets 1 + 518 % 512 = 7.
    for (int p = 0; p < kPatternCount; ++p) song.setRowCount(p, 1 + (p * 37) % kMaxRows);
    for (int k = 0; k < kOrderCount; ++k) song.setOrder(k, (k + 5) % kPatternCount);
    // These fixed counts must follow the loop, which would overwrite them. They give orders 0 to 2
    // known lengths, so their times can be worked out by hand.
    song.setRowCount(5, firstRows);
    song.setRowCount(6, kMaxRows);  // order 1
    song.setRowCount(7, 1);         // order 2
    return song;
}

// Sums over orders, not patterns, so a pattern played twice would count twice. The result is also
// the number of the first row past the end, counting from 0.
int32_t songRows(const PatternSync& sync) {
    int32_t total = 0;
    for (int k = 0; k < kOrderCount; ++k) total += sync.rowCount(sync.patternAtOrder(k));
    return total;
}

// The row is t / 29.296875 + 0.5, cut to a whole number. At 1860 ms that is 63.99, still row 63 of
// order 0. At 1861 ms it is 64.02, and as order 0 has 64 rows this is row 0 of order 1, ahead of
// its nominal start at 1875 ms.
TEST(PatternSync, StartOfTheSongAndTheHalfRowRounding) {
    PatternSync sync = makeSong().load();
    struct Case {
        uint32_t t;  // ms
        int32_t order, row;
    };
    // 29.296875 ms a row: the row switches half a row (14.65 ms) early.
    const Case cases[] = {{0, 0, 0},  {14, 0, 0},    {15, 0, 1},   {43, 0, 1},
                          {44, 0, 2}, {1860, 0, 63}, {1861, 1, 0}, {1875, 1, 0}};
    for (const Case& c : cases) {
        sync.update(c.t);
        EXPECT_EQ(sync.time, c.t);
        EXPECT_EQ(sync.currentOrder(), c.order) << "t=" << c.t;
        EXPECT_EQ(sync.currentRow(), c.row) << "t=" << c.t;
        EXPECT_EQ(sync.currentPattern(), (c.order + 5) % kPatternCount) << "t=" << c.t;
    }
}

TEST(PatternSync, SongPositionsInMilliseconds) {
    const PatternSync song64 = makeSong(64).load();
    const PatternSync song128 = makeSong(128).load();
    EXPECT_EQ(song64.songPositionToMs(0, 0), 0);
    EXPECT_EQ(song64.songPositionToMs(1, 0), 1875);
    EXPECT_EQ(song128.songPositionToMs(1, 0), 3750);
    EXPECT_EQ(song64.songPositionToMs(SongPosition{0, 1}), 29);  // 29.296875 truncated
    EXPECT_EQ(song64.songPositionToMs(2, 0), static_cast<int32_t>((64 + 512) * kRowMs));
}

TEST(PatternSync, LastRowIsOneRowBeforeTheNextOrder) {
    const PatternSync sync = makeSong().load();
    for (int k = 0; k + 1 < kOrderCount; ++k) {
        const int32_t rows = sync.rowCount(sync.patternAtOrder(k));
        const int32_t last = sync.songPositionToMs(k, LastRow);
        EXPECT_EQ(last, sync.songPositionToMs(k, rows - 1)) << "order " << k;
        const int32_t gap = sync.songPositionToMs(k + 1, 0) - last;
        // Both times are cut to whole milliseconds, so the gap of one row varies. Order 0's last
        // row is at 1845.7, cut to 1845, and 1875 - 1845 = 30. Order 2's only row runs from 16875
        // to 16904.3, which gives 29.
        EXPECT_TRUE(gap == 29 || gap == 30) << "order " << k << " gap " << gap;
    }
    // A one-row pattern's last row is its first.
    EXPECT_EQ(sync.songPositionToMs(2, LastRow), sync.songPositionToMs(2, 0));
}

// songPositionToMs() cuts off less than 1 ms and update() rounds to the nearest row, so the round
// trip ends on the same row: row 1 gives 29 ms, and 29 / 29.296875 + 0.5 = 1.49 goes back to 1.
TEST(PatternSync, EveryRowOfTheSongComesBackFromItsTime) {
    PatternSync sync = makeSong().load();
    int checked = 0;
    for (int o = 0; o < kOrderCount; ++o) {
        const int32_t rows = sync.rowCount(sync.patternAtOrder(o));
        for (int r = 0; r < rows; ++r) {
            sync.update(static_cast<uint32_t>(sync.songPositionToMs(o, r)));
            ASSERT_EQ(sync.currentOrder(), o) << "row " << r;
            ASSERT_EQ(sync.currentRow(), r) << "order " << o;
            ASSERT_EQ(sync.currentPattern(), sync.patternAtOrder(o));
            ++checked;
        }
    }
    EXPECT_EQ(checked, songRows(sync));
}

TEST(PatternSync, PastTheEndOfTheSong) {
    SongFile song = makeSong();
    // Codes everywhere on the last order's pattern, so only the end can silence them.
    const int lastPattern = (65 + 5) % kPatternCount;
    for (int j = 0; j < kTrackCount; ++j) {
        // Fills 512 rows although pattern 4 has only 149 here, so a walk that ran on inside the
        // last pattern would still hit codes. Bytes 1 to 8 stand for codes 0 to 7.
        for (int r = 0; r < kMaxRows; ++r) song.setCell(lastPattern, j, r, 1 + (j % 8));
    }
    PatternSync sync = song.load();
    const uint32_t end = static_cast<uint32_t>(sync.songPositionToMs(kOrderCount, 0));
    sync.update(static_cast<uint32_t>(sync.songPositionToMs(65, LastRow)));
    EXPECT_EQ(sync.currentOrder(), 65);
    EXPECT_TRUE(sync.triggers(0));

    sync.update(end + 100);
    EXPECT_EQ(sync.currentOrder(), 66);
    EXPECT_EQ(sync.currentPattern(), -1);
    // Past the end the row counts on from the end of the song: 100 ms is about 3.4 rows, which
    // rounds to row 3.
    EXPECT_EQ(sync.currentRow(), static_cast<int32_t>((end + 100) / kRowMs + 0.5) - songRows(sync));
    for (int code = -1; code <= 255; ++code) EXPECT_FALSE(sync.triggers(code)) << code;

    // The largest show time does not overflow the walk.
    sync.update(0xFFFFFFFFu);
    // The time is about 146.6 million rows, which fits in an int32_t; a wrapped count could show
    // as a negative row.
    EXPECT_EQ(sync.currentOrder(), 66);
    EXPECT_GT(sync.currentRow(), 0);
}

TEST(PatternSync, CellByteSevenAnswersCodeSixOnlyInAnyTrack) {
    for (int track : {0, 1, 11, 23}) {
        SongFile song = makeSong();
        const int p = (3 + 5) % kPatternCount;  // played at order 3
        const int32_t rows = song.load().rowCount(p);
        const int row = rows / 2;
        song.setCell(p, track, row, 7);
        PatternSync sync = song.load();
        sync.update(static_cast<uint32_t>(sync.songPositionToMs(3, row)));
        ASSERT_EQ(sync.currentPattern(), p);
        EXPECT_TRUE(sync.triggers(6)) << "track " << track;
        EXPECT_FALSE(sync.triggers(0)) << "track " << track;
        EXPECT_FALSE(sync.triggers(7)) << "track " << track;
        // The next row is empty: an empty cell matches no code of 0 or more.
        sync.update(static_cast<uint32_t>(sync.songPositionToMs(3, row + 1)));
        // The previous frame already played the row with the code, so the catch-up must start
        // after that row or code 6 would fire twice.
        EXPECT_FALSE(sync.triggers(6));
        EXPECT_FALSE(sync.triggers(0));
    }
}

// A frame answers for the rows after the previous frame's row up to its own. The first update, a
// backwards jump and an update after startOver() have no such range and answer for their own row
// alone.
TEST(PatternSync, TriggersSeeEveryRowPlayedSinceThePreviousFrame) {
    // Order 3's pattern carries code 6 on row 10 only; order 4 starts with code 0 on row 0.
    SongFile song = makeSong();
    const int p3 = (3 + 5) % kPatternCount, p4 = (4 + 5) % kPatternCount;
    song.setCell(p3, 5, 10, 7);
    song.setCell(p4, 0, 0, 1);
    PatternSync probe = song.load();
    // Row 296. From row 295 to row 1 of order 4 is three rows, with code 0 in between on row 0 of
    // order 4, so the catch-up has to cross an order.
    const int32_t lastOf3 = probe.rowCount(p3) - 1;
    struct Frame {
        int order, row;  // the frame's song position
        bool code6, code0;
        bool seekedTo = false;  // startOver() before this frame's update
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
    };
    // In the long jump, row 10 lies kCatchUpRows + 1 rows before the second frame, out of reach.
    // In the seek from row 5 to row 11, the same frames without startOver() would catch up row 10
    // and report code 6.
    const Case cases[] = {
        {"one frame a row", {{3, 9, false, false}, {3, 10, true, false}, {3, 11, false, false}}},
        {"frames two rows apart",
         {{3, 8, false, false}, {3, 10, true, false}, {3, 12, false, false}}},
        {"the code on a skipped row",
         {{3, 9, false, false}, {3, 11, true, false}, {3, 13, false, false}}},
        {"three rows apart across an order", {{3, lastOf3 - 1, false, false}, {4, 1, false, true}}},
        {"the first update sees its own row only", {{3, 11, false, false}}},
        {"a backwards jump sees its own row only", {{3, 40, false, false}, {3, 9, false, false}}},
        {"the same row twice", {{3, 10, true, false}, {3, 10, true, false}}},
        {"a long jump catches up a bounded number of rows",
         {{0, 0, false, false}, {3, 11 + PatternSync::kCatchUpRows, false, false}}},
        {"a seek forward sees its own row only",
         {{3, 5, false, false}, {3, 11, false, false, true}, {3, 12, false, false}}},
        {"a seek onto a row with a code sees it",
         {{3, 5, false, false}, {3, 10, true, false, true}}},
    };
    for (const Case& c : cases) {
        PatternSync sync = song.load();
        for (const Frame& f : c.frames) {
            if (f.seekedTo)
                sync.startOver();
            // A frame late in its row, where a real frame clock puts it.
            sync.update(static_cast<uint32_t>(sync.songPositionToMs(f.order, f.row)) + 10);
            // The position is asserted first, as the trigger answers mean nothing on another row.
            // The 10 ms added above stay below the 14.65 ms at which the next row takes over.
            ASSERT_EQ(sync.currentOrder(), f.order) << c.name;
            ASSERT_EQ(sync.currentRow(), f.row) << c.name;
            EXPECT_EQ(sync.triggers(6), f.code6) << c.name << " at row " << f.row;
            EXPECT_EQ(sync.triggers(0), f.code0) << c.name << " at row " << f.row;
        }
    }
}

TEST(PatternSync, AFramePutBackLeavesNoTrace) {
    // Order 3's pattern carries code 6 on row 10 only. A frame between two others, with the
    // state kept aside before it and put back after it, must leave the next frame what a run
    // without it gives: its rows, its catch-up (code 6 of a row only it played) and the first
    // update's rule.
    SongFile song = makeSong();
    song.setCell((3 + 5) % kPatternCount, 5, 10, 7);
    const auto at = [&](int order, int row) {
        return static_cast<uint32_t>(song.load().songPositionToMs(order, row)) + 10;
    };
    struct Case {
        const char* name;
        std::vector<uint32_t> before;  // the frames before the one put back
        uint32_t between;
        uint32_t after;
    };
    // In the first case the last frame must answer for rows 10 and 11 and so report code 6; with
    // the previous row left at 10 it would see row 11 only. Before the first update it is the
    // reverse: row 11 alone is right, and a leftover row 9 would bring in row 10.
    const Case cases[] = {
        {"the code on the row only the frame between plays", {at(3, 9)}, at(3, 10), at(3, 11)},
        {"a frame between on the same row", {at(3, 10)}, at(3, 10) + 5, at(3, 11)},
        {"before the first update", {}, at(3, 9), at(3, 11)},
        {"a frame between past the song's end", {at(3, 9)}, 0xFFFFFF00u, at(3, 12)},
        {"a frame between before the previous one", {at(3, 9)}, at(0, 0), at(3, 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatternSync kept = song.load(), plain = song.load();
        for (uint32_t t : c.before) {
            kept.update(t);
            plain.update(t);
        }
        // Taken after the earlier frames and before the extra one, since the next catch-up has to
        // start from the row reached here.
        const PatternSync::FrameState state = kept.frameState();
        kept.update(c.between);
        kept.restoreFrameState(state);
        EXPECT_EQ(kept.time, plain.time);
        EXPECT_EQ(kept.currentOrder(), plain.currentOrder());
        EXPECT_EQ(kept.currentRow(), plain.currentRow());
        EXPECT_EQ(kept.triggers(6), plain.triggers(6));
        kept.update(c.after);
        plain.update(c.after);
        EXPECT_EQ(kept.currentOrder(), plain.currentOrder());
        EXPECT_EQ(kept.currentPattern(), plain.currentPattern());
        EXPECT_EQ(kept.currentRow(), plain.currentRow());
        EXPECT_EQ(kept.triggers(6), plain.triggers(6));
        EXPECT_EQ(kept.triggers(0), plain.triggers(0));
    }
}

TEST(PatternSync, ALongerEntryIsReadUpToTheTablesSize) {
    SongFile song = makeSong();
    song.setCell((10 + 5) % kPatternCount, 2, 4, 1);
    song.bytes.resize(kPatternDataSize + 100, 0xEE);
    PatternSync sync(song.bytes.data(), song.bytes.size());
    ASSERT_EQ(sync.data.size(), kPatternDataSize);
    sync.update(static_cast<uint32_t>(sync.songPositionToMs(10, 4)));
    EXPECT_EQ(sync.currentOrder(), 10);
    EXPECT_TRUE(sync.triggers(0));
}

struct BadFile {
    const char* name;
    // Edits the song's bytes or lowers the size given to the constructor. It is a plain function
    // pointer, so the lambdas in the table cannot capture anything.
    void (*damage)(SongFile& song, size_t* size);
    const char* message;  // what the message box says (a regular expression)
};

// The orders in the messages follow from makeSong(): pattern 9 is played at order 9 - 5 = 4, and
// pattern 4 at order 65, as 65 + 5 = 70 wraps to 4.
const BadFile kBadFiles[] = {
    {"PatternNumberTooLarge", [](SongFile& s, size_t*) { s.setOrder(12, 66); },
     "order 12 plays pattern 66, but patterns are numbered 0 to 65"},
    {"PatternNumberNegative", [](SongFile& s, size_t*) { s.setOrder(0, -1); },
     "order 0 plays pattern -1, but patterns are numbered 0 to 65"},
    {"RowCountZero", [](SongFile& s, size_t*) { s.setRowCount(9, 0); },
     "pattern 9 \\(played at order 4\\) has 0 rows, but a pattern has 1 to 512"},
    {"RowCountTooLarge", [](SongFile& s, size_t*) { s.setRowCount(70 % 66, 513); },
     "pattern 4 \\(played at order 65\\) has 513 rows, but a pattern has 1 to 512"},
    {"RowCountNegative", [](SongFile& s, size_t*) { s.setRowCount(5, -3); },
     "pattern 5 \\(played at order 0\\) has -3 rows"},
    {"ShortEntry", [](SongFile&, size_t* size) { *size = 5000; },
     "the entry is 5000 bytes, shorter than the 811560 bytes of the table"},
    {"OneByteShort", [](SongFile&, size_t* size) { *size = kPatternDataSize - 1; },
     "the entry is 811559 bytes, shorter than the 811560 bytes"},
};

class PatternSyncBadFile : public testing::TestWithParam<BadFile> {};

TEST_P(PatternSyncBadFile, IsRefusedWithAMessageAndExitMinusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SongFile song = makeSong();
    size_t size = song.bytes.size();
    GetParam().damage(song, &size);
    // An exit status keeps only its low 8 bits, so -1 arrives as 255. The constructor runs in a
    // child process, and the expression is matched against what the child writes to stderr.
    EXPECT_EXIT(PatternSync(song.bytes.data(), size), testing::ExitedWithCode(255),
                std::string("patterndata.bin is damaged: .*") + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Load, PatternSyncBadFile, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFile>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be distinct.
                             return std::string(info.param.name);
                         });

TEST(PatternSync, UnplayedPatternsAreNotChecked) {
    // No order plays pattern 65 or 0 here; their row counts are never read.
    SongFile song = makeSong();
    // Orders play patterns 1 to 60, with 1 to 6 played twice, which leaves 0 and 61 to 65
    // unplayed.
    for (int k = 0; k < kOrderCount; ++k) song.setOrder(k, 1 + k % 60);
    song.setRowCount(65, 0);
    song.setRowCount(0, 9999);
    const PatternSync sync = song.load();
    EXPECT_EQ(sync.patternAtOrder(0), 1);
}

}  // namespace
