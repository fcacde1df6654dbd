// The show's scenes, in one table: construction order (which is also the order of the scene
// list and of drawing), class and label, windows as song positions, the pack entries each
// scene loads, the techniques it selects in its effect, and the song positions whose frames the
// golden-frame test keeps.
//
// A row is built when it has a factory; a row without one keeps its place (loading still
// advances once a row) and draws nothing. The show's list (assembleShow), the pack-entries
// test, the assembled-show test, the golden frames and docs/content.md all read this table,
// and a test fails when a source under src/scenes/ is named by no built row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/pattern_sync.h"

class Effect;

using SceneFactory = std::unique_ptr<Effect> (*)(uint32_t startMs, uint32_t endMs);

// One window of a scene: from (order, row) to (order, row), both inclusive.
struct SceneSpan {
    SongPosition from;
    SongPosition to;
};

struct SceneRow {
    const char* className;  // "EffectBigCity"
    const char* label;      // the scene's name field ("City")
    const char* source;     // file stem of its source under src/scenes/ ("effect_big_city")
    SceneFactory make;      // nullptr = not built yet
    std::vector<SceneSpan> windows;          // window 0 first, then the further windows
    std::vector<std::string> entries;        // pack entries the scene loads
    std::vector<SongPosition> goldenFrames;  // frames kept under tests/golden/ (built rows)
    // Techniques the scene selects in its effect (the row's .fx entry): an effect that lacks one
    // draws nothing, so the pack tool checks them before the show meets it.
    std::vector<std::string> techniques;

    bool built() const { return make != nullptr; }
};

const std::vector<SceneRow>& sceneTable();

// A window's bounds in ms of show time, both inclusive. A window starts where its first row
// starts. One that ends at an order's LastRow runs to the end of that row, the millisecond
// before the next order starts, so two scenes that follow each other leave no frame without a
// scene between them; one that ends at a numbered row ends where that row starts.
uint32_t windowStartMs(const PatternSync& sync, SongPosition from);
uint32_t windowEndMs(const PatternSync& sync, SongPosition to);

template <class Scene>
std::unique_ptr<Effect> makeScene(uint32_t startMs, uint32_t endMs) {
    return std::make_unique<Scene>(startMs, endMs);
}
