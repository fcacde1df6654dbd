// The song's pattern data ("patterndata.bin") and the current song position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/pattern_data_format.h"

constexpr int32_t LastRow = 0xFFFF;   // row value standing for a pattern's last row
constexpr double kRowMs = 29.296875;  // one row at 128 BPM, 16 rows a beat
constexpr int kOrderCount = pattern_data::kOrderCount;
constexpr int kPatternCount = pattern_data::kPatternCount;
constexpr int kTrackCount = pattern_data::kTrackCount;
constexpr int kMaxRows = pattern_data::kMaxRows;
constexpr size_t kPatternDataSize = pattern_data::kFileSize;

// The two instrument codes the scenes flash on (ask with PatternSync::triggers).
constexpr int kKickCode = 0;
constexpr int kClapCode = 6;

struct SongPosition {
    int32_t order;
    int32_t row;  // LastRow = the last row of the pattern at `order`
};

class PatternSync {
public:
    // Created and loaded from the pack on the first request.
    static PatternSync* instance();
    static void destroy();

    // Takes a copy of the first kPatternDataSize of `bytes`. An entry shorter than that, a row
    // count outside 1..512
    // or a pattern number outside 0..65 shows a message box saying so and exits -1.
    PatternSync(const uint8_t* bytes, size_t size);

    void update(uint32_t t);
    // Whether `code` occurs, in any track, on a row played since the previous update: the rows
    // after the previous frame's row up to the current one, at most kCatchUpRows of them. At
    // the first update, after a backwards jump and after startOver(), only the current row. So
    // a frame rate below one frame a row loses no beat, and a frame per row sees exactly its own
    // row.
    bool triggers(int code) const;
    // The show moved to another song position on purpose (a seek, not a slow frame): the next
    // update stands for its own row only, so the rows just before a forward jump's target fire
    // nothing.
    void startOver() { lastTotalRow_ = -1; }
    static constexpr int kCatchUpRows = 32;  // about 0.94 s of rows
    int32_t songPositionToMs(int32_t order, int32_t row) const;
    int32_t songPositionToMs(SongPosition p) const { return songPositionToMs(p.order, p.row); }

    int32_t currentOrder() const { return order; }
    int32_t currentPattern() const { return pattern; }
    int32_t currentRow() const { return row; }

    // Everything update() changes: kept aside before a frame whose update must leave no trace
    // (a capture's still between the frames of its replay) and put back after it.
    struct FrameState {
        uint32_t time;
        int32_t row, pattern, order;
        int64_t lastTotalRow;
        int played;
        struct {
            int32_t pattern, row;
        } playedRows[kCatchUpRows];
    };
    FrameState frameState() const;
    void restoreFrameState(const FrameState& state);

    int32_t rowCount(int32_t pattern) const;
    int32_t patternAtOrder(int32_t order) const;

    uint32_t time = 0;          // ms of show time of the current frame
    std::vector<uint8_t> data;  // kPatternDataSize bytes
    int32_t row = 0;
    int32_t pattern = 0;  // -1 once past order 65
    int32_t order = 0;    // 66 once past the end

private:
    struct PlayedRow {
        int32_t pattern;  // -1 past the song's end
        int32_t row;
    };
    PlayedRow positionOf(int64_t totalRow) const;

    int64_t lastTotalRow_ = -1;  // the previous update's row from the song's start; -1 = none
    int played_ = 0;             // rows in playedRows_
    PlayedRow playedRows_[kCatchUpRows] =
        {};  // rows played since the previous update, oldest first
};
