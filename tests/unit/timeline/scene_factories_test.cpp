// The scene factories against the scene table: the show's own lists agree, and the check that
// guards them names every way two such lists can drift apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/scene_factories.h"
#include "stage/scene_table.h"

namespace {

// Checks the agreement twice: once through the mismatch report, then row by row, where a lookup
// must give a factory exactly when the row is built.
TEST(SceneFactories, EveryBuiltRowHasItsFactoryAndNoOtherRowHasOne) {
    EXPECT_EQ(sceneFactoryMismatches(sceneTable(), sceneFactories()), std::vector<std::string>{});
    size_t built = 0;
    for (const SceneRow& row : sceneTable()) {
        SCOPED_TRACE(row.className);
        built += row.built() ? 1 : 0;
        EXPECT_EQ(sceneFactory(row) != nullptr, row.built());
    }
    // Equal counts rule out surplus factories, such as one for a class outside the table, which a
    // lookup by row need not reveal.
    EXPECT_EQ(sceneFactories().size(), built);
    // Each class is made by its own function (makeScene<Class> is one function per class).
    for (size_t i = 0; i < sceneFactories().size(); ++i)
        for (size_t j = i + 1; j < sceneFactories().size(); ++j)
            EXPECT_NE(sceneFactories()[i].make, sceneFactories()[j].make)
                << sceneFactories()[i].className << " and " << sceneFactories()[j].className;
}

// Stands in for a real factory where only a non-null pointer matters. Sharing it between classes
// is no mismatch, as the first case shows, which is why the test above compares the function
// pointers itself.
std::unique_ptr<Effect> makeNothing(uint32_t, uint32_t) {
    return nullptr;
}

// Feeds small lists with known faults to the check and compares its whole output, so wording,
// count and order of the lines all matter. Complaints about factories come before those about
// built rows left without one: "Effectc" is reported first, then the missing "EffectC", as names
// match by case.
TEST(SceneFactories, MismatchesAreNamedOneLineEach) {
    // Two built rows and one that is not built yet.
    const std::vector<SceneRow> table = {
        {"EffectA", "A", "effect_a", true, {}, {}, {}, {}},
        {"EffectB", "B", "effect_b", false, {}, {}, {}, {}},
        {"EffectC", "C", "effect_c", true, {}, {}, {}, {}},
    };
    // An empty expected list means that the two lists agree. A null factory still counts as
    // present, so EffectA gets one line there, not a second one for a missing factory.
    struct Case {
        const char* what;
        std::vector<SceneFactoryRow> factories;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"agreeing lists", {{"EffectA", makeNothing}, {"EffectC", makeNothing}}, {}},
        {"order does not matter", {{"EffectC", makeNothing}, {"EffectA", makeNothing}}, {}},
        {"a built row left out",
         {{"EffectA", makeNothing}},
         {"EffectC is a built row with no factory"}},
        {"no factories at all",
         {},
         {"EffectA is a built row with no factory", "EffectC is a built row with no factory"}},
        {"a row that is not built",
         {{"EffectA", makeNothing}, {"EffectB", makeNothing}, {"EffectC", makeNothing}},
         {"EffectB has a factory but its row is not built"}},
        {"a class the table lacks",
         {{"EffectA", makeNothing}, {"EffectC", makeNothing}, {"EffectD", makeNothing}},
         {"EffectD has a factory but no row of the scene table"}},
        {"a misspelt class",
         {{"EffectA", makeNothing}, {"Effectc", makeNothing}},
         {"Effectc has a factory but no row of the scene table",
          "EffectC is a built row with no factory"}},
        {"one class twice",
         {{"EffectA", makeNothing}, {"EffectC", makeNothing}, {"EffectA", makeNothing}},
         {"EffectA has more than one factory"}},
        {"an empty factory",
         {{"EffectA", nullptr}, {"EffectC", makeNothing}},
         {"EffectA has an empty factory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sceneFactoryMismatches(table, c.factories), c.expected);
    }
}

}  // namespace
