// What makes each built row's scene: the one place above the scenes that names their classes.
// The rows themselves (stage/scene_table.h) are data that the tools read without the scenes;
// here each built row's class name is paired with the function that makes that class, and
// assembleShow looks a row's factory up by that name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stage/effect.h"
#include "stage/scene_table.h"

using SceneFactory = std::unique_ptr<Effect> (*)(uint32_t startMs, uint32_t endMs);

struct SceneFactoryRow {
    const char* className;  // the row's className ("EffectBigCity")
    SceneFactory make;
};

template <class Scene>
std::unique_ptr<Effect> makeScene(uint32_t startMs, uint32_t endMs) {
    return std::make_unique<Scene>(startMs, endMs);
}

// One factory per built row of sceneTable(), in the table's order.
const std::vector<SceneFactoryRow>& sceneFactories();

// The factory of `row` from sceneFactories(); nullptr for a row that is not built or that no
// factory names.
SceneFactory sceneFactory(const SceneRow& row);

// Where `factories` and `table` disagree, one line each: a built row with no factory, a factory
// whose class is no row or a row that is not built, a class with two factories. Empty when they
// agree; assembleShow refuses to start otherwise (in builds with checks).
std::vector<std::string> sceneFactoryMismatches(const std::vector<SceneRow>& table,
                                                const std::vector<SceneFactoryRow>& factories);
