// The show's scenes, in one table: construction order (which is also the order of the scene
// list and of drawing), class and label, windows as song positions, the pack entries each
// scene loads, and the song positions whose frames the golden-frame test keeps.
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

    bool built() const { return make != nullptr; }
};

const std::vector<SceneRow>& sceneTable();

template <class Scene>
std::unique_ptr<Effect> makeScene(uint32_t startMs, uint32_t endMs) {
    return std::make_unique<Scene>(startMs, endMs);
}
