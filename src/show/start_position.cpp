/*
 * Checks a start row against the row count of its order's pattern, writing the error text only on
 * refusal.
 */
#include "show/start_position.h"

bool checkStartPosition(const PatternSync& sync, SongPosition start, std::string* error) {
    const int32_t pattern = sync.patternAtOrder(start.order);
    const int32_t rows = sync.rowCount(pattern);
    // Rows count from zero: of 64 rows, 63 passes and 64 is refused.
    if (start.row < rows)
        return true;
    *error = "--start " + std::to_string(start.order) + ":" + std::to_string(start.row) +
             ": order " + std::to_string(start.order) + " plays pattern " +
             std::to_string(pattern) + ", which has rows 0 to " + std::to_string(rows - 1);
    return false;
}
