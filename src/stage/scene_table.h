// The show's scenes, in one table: construction order (which is also the order of the scene
// list and of drawing), class and label, windows as song positions, the pack entries each
// scene loads, the techniques it selects in its effect, and the song positions whose frames the
// golden-frame test keeps.
//
// The rows are data only, so that the tools which check and make content (the content and
// pack tools) read them without linking the scenes. What makes a built row's scene is kept
// above the scenes, beside assembleShow (show/scene_factories.h), matched to the row by its
// class name; a check there refuses a built row without a factory and a factory without a built
// row.
//
// A row that is not built keeps its place (loading still advances once a row) and draws
// nothing. The show's list (assembleShow), the pack tool, the capture tool, the pack-entries
// test, the assembled-show test, the golden frames and docs/content.md all read this table,
// and a test fails when a source under src/scenes/ is named by no built row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/pattern_sync.h"

// One window of a scene: from (order, row) to (order, row), both inclusive.
struct SceneSpan {
    SongPosition from;
    SongPosition to;
};

struct SceneRow {
    const char* className;  // "EffectBigCity"
    const char* label;      // the scene's name field ("City")
    const char* source;     // file stem of its source under src/scenes/ ("effect_big_city")
    bool hasScene;          // false = not built yet: no class of it is made
    std::vector<SceneSpan> windows;          // window 0 first, then the further windows
    std::vector<std::string> entries;        // pack entries the scene loads
    std::vector<SongPosition> goldenFrames;  // frames kept under tests/golden/ (built rows)
    // Techniques the scene selects in its effect (the row's .fx entry): an effect that lacks one
    // draws nothing, so the pack tool checks them before the show meets it.
    std::vector<std::string> techniques;

    bool built() const { return hasScene; }
};

const std::vector<SceneRow>& sceneTable();

// A window's bounds in ms of show time, both inclusive. A window starts where its first row
// starts. One that ends at an order's LastRow runs to the end of that row, the millisecond
// before the next order starts, so two scenes that follow each other leave no frame without a
// scene between them; one that ends at a numbered row ends where that row starts.
uint32_t windowStartMs(const PatternSync& sync, SongPosition from);
uint32_t windowEndMs(const PatternSync& sync, SongPosition to);
