#include "audio/pattern_sync.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "app/fatal.h"
#include "platform/os/system.h"
#include "resources/resource_pack.h"

namespace {

std::unique_ptr<PatternSync> g_patternSync;

int32_t readInt32(const std::vector<uint8_t>& data, size_t offset) {
    const uint32_t value = static_cast<uint32_t>(data[offset]) |
                           static_cast<uint32_t>(data[offset + 1]) << 8 |
                           static_cast<uint32_t>(data[offset + 2]) << 16 |
                           static_cast<uint32_t>(data[offset + 3]) << 24;
    return static_cast<int32_t>(value);
}

// The order walk and the trigger query index the data with these numbers, so a file that
// carries others would have them read outside it: such a file is refused at load.
[[noreturn]] void rejectPatternData(const std::string& reason, size_t entrySize) {
    std::string text = "patterndata.bin is damaged: " + reason;
    if (entrySize < kPatternDataSize) {
        text += " (the entry holds " + std::to_string(entrySize) + " of " +
                std::to_string(kPatternDataSize) + " bytes)";
    }
    fatalError(text, "ERROR", lv::os::MessageBoxOk | lv::os::MessageBoxIconError, -1);
}

}  // namespace

PatternSync* PatternSync::instance() {
    if (!g_patternSync) {
        PackEntry& entry = ResourcePack::instance()->find("patterndata.bin");
        g_patternSync = std::make_unique<PatternSync>(entry.data, entry.size);
    }
    return g_patternSync.get();
}

void PatternSync::destroy() {
    g_patternSync.reset();
}

PatternSync::PatternSync(const uint8_t* bytes, size_t size) {
    // A short entry leaves the rest of the table zero.
    data.assign(kPatternDataSize, 0);
    if (bytes)
        std::memcpy(data.data(), bytes, std::min(size, kPatternDataSize));

    for (int32_t k = 0; k < kOrderCount; ++k) {
        const int32_t p = readInt32(data, pattern_data::orderOffset(k));
        if (p < 0 || p >= kPatternCount) {
            rejectPatternData("order " + std::to_string(k) + " plays pattern " + std::to_string(p) +
                                  ", but patterns are numbered 0 to " +
                                  std::to_string(kPatternCount - 1),
                              size);
        }
    }
    // Only the patterns the order list plays are ever read.
    for (int32_t k = 0; k < kOrderCount; ++k) {
        const int32_t p = patternAtOrder(k);
        const int32_t rows = rowCount(p);
        if (rows < 1 || rows > kMaxRows) {
            rejectPatternData("pattern " + std::to_string(p) + " (played at order " +
                                  std::to_string(k) + ") has " + std::to_string(rows) +
                                  " rows, but a pattern has 1 to " + std::to_string(kMaxRows),
                              size);
        }
    }
    row = 0;
    pattern = 0;
    order = 0;
    time = 0;
}

int32_t PatternSync::rowCount(int32_t p) const {
    if (p < 0 || p >= kPatternCount)
        return 0;
    return readInt32(
        data, pattern_data::rowCountOffset(p));
}

int32_t PatternSync::patternAtOrder(int32_t k) const {
    if (k < 0 || k >= kOrderCount)
        return -1;
    return readInt32(data, pattern_data::orderOffset(k));
}

void PatternSync::update(uint32_t t) {
    time = t;
    // The nearest row, halves rounding up: the row switches half a row before it starts.
    const int64_t totalRow = static_cast<int64_t>(static_cast<double>(t) / kRowMs + 0.5);
    int64_t rowInOrder = totalRow;
    int64_t runningSum = 0;
    for (int32_t k = 0; k < kOrderCount; ++k) {
        const int32_t rows = rowCount(patternAtOrder(k));
        runningSum += rows;
        if (totalRow < runningSum) {
            order = k;
            pattern = patternAtOrder(k);
            row = static_cast<int32_t>(rowInOrder);
            return;
        }
        rowInOrder -= rows;
    }
    // Past the song's end: `row` counts the rows beyond it.
    order = kOrderCount;
    pattern = -1;
    row = static_cast<int32_t>(rowInOrder);
}

bool PatternSync::triggers(int code) const {
    if (pattern < 0 || pattern >= kPatternCount || row < 0 || row >= kMaxRows)
        return false;
    for (int j = 0; j < kTrackCount; ++j) {
        const uint8_t cell = data[pattern_data::cellOffset(pattern, j, row)];
        // A cell carries its code plus one; an empty cell (0) matches no code.
        if (static_cast<int>(cell) - 1 == code)
            return true;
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
