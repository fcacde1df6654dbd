#include "audio/pattern_sync.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/fatal.h"
#include "platform/os/system.h"
#include "resources/pack_entries.h"
#include "resources/resource_pack.h"

namespace {

std::unique_ptr<PatternSync> theInstance;

int32_t readInt32(const std::vector<uint8_t>& data, size_t offset) {
    return pattern_data::readInt32(data.data(), offset);
}

// The order walk and the trigger query index the data with these numbers, so a file that
// carries others would have them read outside it: such a file is refused at load.
[[noreturn]] void rejectPatternData(const std::string& reason) {
    fail(Failure::PatternDataDamaged, {reason});
}

}  // namespace

PatternSync* PatternSync::instance() {
    if (!theInstance) {
        PackEntry& entry = ResourcePack::instance()->find(kPatternDataEntry);
        theInstance = std::make_unique<PatternSync>(entry.data, entry.size);
    }
    return theInstance.get();
}

void PatternSync::destroy() {
    theInstance.reset();
}

PatternSync::PatternSync(const uint8_t* bytes, size_t size) {
    // A short entry would leave most of the score zero and silently play pattern 0 everywhere;
    // a longer one is read up to the table's size.
    const std::string problem = pattern_data::problem(bytes, bytes ? size : 0);
    if (!problem.empty())
        rejectPatternData(problem);
    data.assign(bytes, bytes + kPatternDataSize);
    row = 0;
    pattern = 0;
    order = 0;
    time = 0;
}

int32_t PatternSync::rowCount(int32_t p) const {
    if (p < 0 || p >= kPatternCount)
        return 0;
    return readInt32(data, pattern_data::rowCountOffset(p));
}

int32_t PatternSync::patternAtOrder(int32_t k) const {
    if (k < 0 || k >= kOrderCount)
        return -1;
    return readInt32(data, pattern_data::orderOffset(k));
}

PatternSync::PlayedRow PatternSync::positionOf(int64_t totalRow) const {
    int64_t rowInOrder = totalRow;
    for (int32_t k = 0; k < kOrderCount; ++k) {
        const int32_t rows = rowCount(patternAtOrder(k));
        if (rowInOrder < rows)
            return {patternAtOrder(k), static_cast<int32_t>(rowInOrder)};
        rowInOrder -= rows;
    }
    return {-1, static_cast<int32_t>(rowInOrder)};
}

void PatternSync::update(uint32_t t) {
    time = t;
    // The nearest row, halves rounding up: the row switches half a row before it starts.
    const int64_t totalRow = static_cast<int64_t>(static_cast<double>(t) / kRowMs + 0.5);
    int64_t rowInOrder = totalRow;
    int64_t runningSum = 0;
    order = kOrderCount;
    pattern = -1;
    for (int32_t k = 0; k < kOrderCount; ++k) {
        const int32_t rows = rowCount(patternAtOrder(k));
        runningSum += rows;
        if (totalRow < runningSum) {
            order = k;
            pattern = patternAtOrder(k);
            break;
        }
        rowInOrder -= rows;
    }
    // Past the song's end `row` counts the rows beyond it.
    row = static_cast<int32_t>(rowInOrder);

    // The rows this frame stands for: those skipped since the previous frame, then its own.
    int64_t first = totalRow;
    if (lastTotalRow_ >= 0 && totalRow > lastTotalRow_)
        first = std::max(lastTotalRow_ + 1, totalRow - (kCatchUpRows - 1));
    played_ = 0;
    for (int64_t r = first; r < totalRow; ++r) playedRows_[played_++] = positionOf(r);
    playedRows_[played_++] = {pattern, row};
    lastTotalRow_ = totalRow;
}

PatternSync::FrameState PatternSync::frameState() const {
    FrameState state{time, row, pattern, order, lastTotalRow_, played_, {}};
    for (int i = 0; i < kCatchUpRows; ++i)
        state.playedRows[i] = {playedRows_[i].pattern, playedRows_[i].row};
    return state;
}

void PatternSync::restoreFrameState(const FrameState& state) {
    time = state.time;
    row = state.row;
    pattern = state.pattern;
    order = state.order;
    lastTotalRow_ = state.lastTotalRow;
    played_ = state.played;
    for (int i = 0; i < kCatchUpRows; ++i)
        playedRows_[i] = {state.playedRows[i].pattern, state.playedRows[i].row};
}

bool PatternSync::triggers(int code) const {
    for (int i = 0; i < played_; ++i) {
        const PlayedRow& p = playedRows_[i];
        if (p.pattern < 0 || p.pattern >= kPatternCount || p.row < 0 || p.row >= kMaxRows)
            continue;
        for (int j = 0; j < kTrackCount; ++j) {
            const uint8_t cell = data[pattern_data::cellOffset(p.pattern, j, p.row)];
            // A cell carries its code plus one; an empty cell (0) matches no code.
            if (static_cast<int>(cell) - 1 == code)
                return true;
        }
    }
    return false;
}

int32_t PatternSync::songPositionToMs(int32_t atOrder, int32_t atRow) const {
    if (atRow == LastRow)
        atRow = rowCount(patternAtOrder(atOrder)) - 1;
    int64_t total = atRow;
    for (int32_t k = 0; k < std::min(atOrder, kOrderCount); ++k) {
        total += rowCount(patternAtOrder(k));
    }
    // The start of that row, truncated toward zero.
    return static_cast<int32_t>(static_cast<double>(total) * kRowMs);
}
