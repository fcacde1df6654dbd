// The scene table against the sources and the show's design: every scene source is a built
// row, every row has the windows, label and entries the show's script gives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "stage/scene_table.h"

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

// A small song: order k plays pattern k with 8 + 3k rows, so order starts fall on fractional
// milliseconds and both truncations (row start, order start) are exercised.
PatternSync smallSong() {
    std::vector<uint8_t> bytes(kPatternDataSize, 0);
    auto put32 = [&](size_t offset, int32_t value) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    for (int p = 0; p < kPatternCount; ++p) put32(pattern_data::rowCountOffset(p), 8 + 3 * p);
    for (int k = 0; k < kOrderCount; ++k) put32(pattern_data::orderOffset(k), k);
    return PatternSync(bytes.data(), bytes.size());
}

bool holds(const PatternSync& sync, const std::vector<SceneSpan>& windows, uint32_t t) {
    for (const SceneSpan& w : windows)
        if (windowStartMs(sync, w.from) <= t && t <= windowEndMs(sync, w.to))
            return true;
    return false;
}

TEST(SceneWindows, AWindowEndingAtLastRowRunsToTheEndOfThatRow) {
    const PatternSync sync = smallSong();
    for (int k : {0, 1, 7, 64, 65}) {
        SCOPED_TRACE("order " + std::to_string(k));
        const uint32_t lastRowStart = static_cast<uint32_t>(sync.songPositionToMs(k, LastRow));
        const uint32_t nextStart = static_cast<uint32_t>(sync.songPositionToMs(k + 1, 0));
        const uint32_t end = windowEndMs(sync, {k, LastRow});
        EXPECT_EQ(end, nextStart - 1);
        EXPECT_GE(end - lastRowStart, 28u) << "the whole last row, 29.3 ms";
    }
    // The song's last order ends where the song ends: every row of every order counted.
    int64_t rows = 0;
    for (int k = 0; k < kOrderCount; ++k) rows += 8 + 3 * k;
    EXPECT_EQ(windowEndMs(sync, {65, LastRow}), static_cast<uint32_t>(rows * kRowMs) - 1);
    // A numbered row keeps its start as the end, and starts are row starts.
    EXPECT_EQ(windowEndMs(sync, {3, 5}), static_cast<uint32_t>(sync.songPositionToMs(3, 5)));
    EXPECT_EQ(windowStartMs(sync, {3, 0}), static_cast<uint32_t>(sync.songPositionToMs(3, 0)));
}

TEST(SceneWindows, ScenesThatFollowEachOtherLeaveNoMillisecondUncoveredButRealGapsStay) {
    const PatternSync sync = smallSong();
    // Two scenes back to back at the start of order 2, then a gap: order 4 belongs to none.
    const std::vector<SceneSpan> first = {{{0, 0}, {1, LastRow}}};
    const std::vector<SceneSpan> second = {{{2, 0}, {3, LastRow}}, {{5, 0}, {6, LastRow}}};
    const uint32_t cut = static_cast<uint32_t>(sync.songPositionToMs(2, 0));
    for (uint32_t t = cut - 40; t < cut + 40; ++t) {
        EXPECT_NE(holds(sync, first, t), holds(sync, second, t)) << "t = " << t << " ms";
    }
    const uint32_t gapFrom = static_cast<uint32_t>(sync.songPositionToMs(4, 0));
    const uint32_t gapTo = static_cast<uint32_t>(sync.songPositionToMs(5, 0));
    EXPECT_TRUE(holds(sync, second, gapFrom - 1));
    for (uint32_t t = gapFrom; t < gapTo; ++t) {
        EXPECT_FALSE(holds(sync, first, t) || holds(sync, second, t)) << "t = " << t << " ms";
    }
    EXPECT_TRUE(holds(sync, second, gapTo));
    // And past the song's end nothing plays.
    const uint32_t songEnd = windowEndMs(sync, {65, LastRow});
    EXPECT_FALSE(holds(sync, {{{60, 0}, {65, LastRow}}}, songEnd + 1));
    EXPECT_TRUE(holds(sync, {{{60, 0}, {65, LastRow}}}, songEnd));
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
