/*
 * Pairs scene class names with the functions that construct them, and checks such pairs against
 * the scene table. sceneFactory() searches the built-in list for one row's class, while
 * sceneFactoryMismatches() works on the two lists it is given, compares them in both directions
 * and constructs no scene.
 */
#include "show/scene_factories.h"

#include <map>

// One include per built scene, in table order.
#include "scenes/effect_big_city.h"
#include "scenes/effect_cube_drill.h"
#include "scenes/effect_interchange.h"
#include "scenes/effect_spiral_stair.h"
#include "scenes/effect_text_flow.h"
#include "scenes/effect_tunnel.h"
#include "scenes/effect_wall.h"

const std::vector<SceneFactoryRow>& sceneFactories() {
    // Built on the first call and kept until the process exits, so the returned reference stays
    // valid between calls.
    static const std::vector<SceneFactoryRow> factories = {
        {"EffectBigCity", makeScene<EffectBigCity>},
        {"EffectCubeDrill", makeScene<EffectCubeDrill>},
        {"EffectSpiralStair", makeScene<EffectSpiralStair>},
        {"EffectTextFlow", makeScene<EffectTextFlow>},
        {"EffectTunnel", makeScene<EffectTunnel>},
        {"EffectInterchange", makeScene<EffectInterchange>},
        {"EffectWall", makeScene<EffectWall>},
    };
    return factories;
}

SceneFactory sceneFactory(const SceneRow& row) {
    if (!row.built())
        return nullptr;
    for (const SceneFactoryRow& factory : sceneFactories()) {
        // The std::string makes this compare characters; two plain char pointers would compare
        // addresses. The first match wins.
        if (std::string(factory.className) == row.className)
            return factory.make;
    }
    return nullptr;
}

std::vector<std::string> sceneFactoryMismatches(const std::vector<SceneRow>& table,
                                                const std::vector<SceneFactoryRow>& factories) {
    std::vector<std::string> problems;
    std::map<std::string, int> made;  // factories per class name
    for (const SceneFactoryRow& factory : factories) {
        const std::string name = factory.className;
        // Testing for exactly 2 reports a repeated class once: three factories count 1, 2, 3 and
        // add one message.
        if (++made[name] == 2)
            problems.push_back(name + " has more than one factory");
        if (factory.make == nullptr)
            problems.push_back(name + " has an empty factory");
        bool isRow = false;
        for (const SceneRow& row : table) {
            if (name != row.className)
                continue;
            isRow = true;
            if (!row.built())
                problems.push_back(name + " has a factory but its row is not built");
        }
        if (!isRow)
            problems.push_back(name + " has a factory but no row of the scene table");
    }
    for (const SceneRow& row : table) {
        // A factory with a null function was counted above too, so its row is not reported again
        // here.
        if (row.built() && made.count(row.className) == 0)
            problems.push_back(std::string(row.className) + " is a built row with no factory");
    }
    return problems;
}
