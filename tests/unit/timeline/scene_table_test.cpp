// The scene table against the sources and the show's design: every scene source is a built
// row, every row has the windows, label and entries the show's script gives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "timeline/scene_table.h"

namespace {

namespace fs = std::filesystem;

TEST(SceneTable, EverySceneSourceIsABuiltRowAndEveryBuiltRowHasItsSource) {
    std::set<std::string> builtSources;
    for (const SceneRow& row : sceneTable()) {
        if (row.built())
            builtSources.insert(row.source);
    }
    const fs::path dir = fs::path(LV_SOURCE_DIR) / "src" / "scenes";
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".cpp")
            found.insert(entry.path().stem().string());
    }
    for (const std::string& stem : found)
        EXPECT_TRUE(builtSources.count(stem))
            << "src/scenes/" << stem << ".cpp is named by no built row of the scene table";
    for (const std::string& stem : builtSources) {
        EXPECT_TRUE(found.count(stem)) << stem << ".cpp is missing";
        EXPECT_TRUE(fs::exists(dir / (stem + ".h"))) << stem << ".h is missing";
    }
}

TEST(SceneTable, RowsFollowTheShowsScript) {
    struct Expected {
        const char* className;
        const char* label;
        int firstOrder, lastOrder;
    };
    const Expected expected[] = {
        {"EffectBigCity", "City", 0, 16},
        {"EffectCubeDrill", "CubeDrill", 17, 24},
        {"EffectSpiralStair", "SpiralStair", 25, 27},
        {"EffectTextFlow", "TextFlow", 28, 29},
        {"EffectTunnel", "BarfTunnel", 30, 37},
        {"EffectInterchange", "City", 38, 50},
        {"EffectWall", "LightWall", 51, 51},
    };
    const auto& table = sceneTable();
    ASSERT_EQ(table.size(), std::size(expected));
    for (size_t i = 0; i < table.size(); ++i) {
        const SceneRow& row = table[i];
        SCOPED_TRACE(row.className);
        EXPECT_STREQ(row.className, expected[i].className);
        EXPECT_STREQ(row.label, expected[i].label);
        ASSERT_EQ(row.windows.size(), i == 0 ? 2u : 1u);
        EXPECT_EQ(row.windows[0].from.order, expected[i].firstOrder);
        EXPECT_EQ(row.windows[0].from.row, 0);
        EXPECT_EQ(row.windows[0].to.order, expected[i].lastOrder);
        EXPECT_EQ(row.windows[0].to.row, LastRow);
        EXPECT_FALSE(row.entries.empty());
        // Golden frames lie inside the scene's windows, and every built scene keeps some.
        if (row.built()) {
            EXPECT_GE(row.goldenFrames.size(), 2u);
        }
        for (const SongPosition& p : row.goldenFrames) {
            bool inside = false;
            for (const SceneSpan& w : row.windows)
                inside |= p.order >= w.from.order && p.order <= w.to.order;
            EXPECT_TRUE(inside) << "golden frame at order " << p.order;
        }
    }
    // The city comes back for the song's end.
    EXPECT_EQ(table[0].windows[1].from.order, 52);
    EXPECT_EQ(table[0].windows[1].to.order, 65);
    EXPECT_EQ(table[0].windows[1].to.row, LastRow);
    // No entry name is longer than the pack's 32-byte names allow.
    for (const SceneRow& row : table)
        for (const std::string& name : row.entries) EXPECT_LT(name.size(), 32u) << name;
}

// The pack tool checks a scene's effect for the techniques its row lists; a technique the
// source selects but the row leaves out would pass a pack whose scene then draws nothing.
TEST(SceneTable, TechniquesAreTheOnesEachSceneSourceSelects) {
    for (const SceneRow& row : sceneTable()) {
        if (!row.built())
            continue;
        SCOPED_TRACE(row.className);
        const fs::path source =
            fs::path(LV_SOURCE_DIR) / "src/scenes" / (std::string(row.source) + ".cpp");
        std::ifstream in(source);
        ASSERT_TRUE(in) << source;
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        // The first string of every call that selects a technique.
        std::set<std::string> inSource;
        for (const char* call : {"setTechnique(", "drawScreenQuad("}) {
            for (size_t at = text.find(call); at != std::string::npos;
                 at = text.find(call, at + 1)) {
                const size_t open = text.find('"', at);
                const size_t end = text.find(';', at);
                if (open == std::string::npos || open > end)
                    continue;
                inSource.insert(text.substr(open + 1, text.find('"', open + 1) - open - 1));
            }
        }
        EXPECT_FALSE(inSource.empty());
        const std::set<std::string> listed(row.techniques.begin(), row.techniques.end());
        EXPECT_EQ(listed, inSource);
        EXPECT_EQ(listed.size(), row.techniques.size()) << "a technique is listed twice";
        // The techniques are looked for in the row's one effect.
        int effects = 0;
        for (const std::string& name : row.entries) effects += name.ends_with(".fx");
        EXPECT_EQ(effects, 1);
    }
}

}  // namespace
