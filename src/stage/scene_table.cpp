#include "stage/scene_table.h"

#include <array>
#include <set>

#include "motion/text_flow_motion.h"
#include "resources/pack_entries.h"

namespace {

template <size_t N>
std::vector<std::string> entryList(const std::array<const char*, N>& names) {
    return {names.begin(), names.end()};
}

// The effect and the background, then each word mesh the line uses once, in name order: the
// line stands several words on one mesh (13 and 17), and no word uses a 15th.
std::vector<std::string> textFlowEntries() {
    std::vector<std::string> names = entryList(TextFlowEntries::all);
    std::set<std::string> meshes;
    for (const TextFlowWordEntry& word : kTextFlowWords) meshes.insert(word.mesh);
    names.insert(names.end(), meshes.begin(), meshes.end());
    return names;
}

}  // namespace

uint32_t windowStartMs(const PatternSync& sync, SongPosition from) {
    return static_cast<uint32_t>(sync.songPositionToMs(from));
}

uint32_t windowEndMs(const PatternSync& sync, SongPosition to) {
    if (to.row != LastRow)
        return static_cast<uint32_t>(sync.songPositionToMs(to));
    // songPositionToMs gives the start of the last row; its end is the next order's start. The
    // song's last order ends where the song does (songPositionToMs counts every order then).
    return static_cast<uint32_t>(sync.songPositionToMs(to.order + 1, 0)) - 1u;
}

const std::vector<SceneRow>& sceneTable() {
    static const std::vector<SceneRow> table = {
        {"EffectBigCity",
         "City",
         "effect_big_city",
         true,
         {{{0, 0}, {16, LastRow}}, {{52, 0}, {65, LastRow}}},
         entryList(CityEntries::all),
         {{8, 40}, {11, 64}, {55, 72}},
         {"RenderScene", "RenderSceneAlpha", "RenderFullColor", "RenderNoLight"}},
        {"EffectCubeDrill",
         "CubeDrill",
         "effect_cube_drill",
         true,
         {{{17, 0}, {24, LastRow}}},
         entryList(CubeDrillEntries::all),
         {{18, 64}, {20, 64}, {23, 64}},
         {"RenderScene"}},
        {"EffectSpiralStair",
         "SpiralStair",
         "effect_spiral_stair",
         true,
         {{{25, 0}, {27, LastRow}}},
         entryList(SpiralStairEntries::all),
         {{25, 32}, {26, 40}, {27, 48}},
         {"RenderScene", "RenderNoLight"}},
        {"EffectTextFlow",
         "TextFlow",
         "effect_text_flow",
         true,
         {{{28, 0}, {29, LastRow}}},
         textFlowEntries(),
         {{28, 43}, {29, 17}, {29, 60}},
         {"RenderScene", "RenderNoLight"}},
        {"EffectTunnel",
         "BarfTunnel",
         "effect_tunnel",
         true,
         {{{30, 0}, {37, LastRow}}},
         entryList(TunnelEntries::all),
         {{30, 64}, {33, 200}, {37, 100}},
         {"RenderScene"}},
        {"EffectInterchange",
         "City",
         "effect_interchange",
         true,
         {{{38, 0}, {50, LastRow}}},
         entryList(InterchangeEntries::all),
         {{39, 18}, {42, 40}, {47, 22}},
         {"RenderScene", "RenderSceneLogo"}},
        {"EffectWall",
         "LightWall",
         "effect_wall",
         true,
         {{{51, 0}, {51, LastRow}}},
         entryList(WallEntries::all),
         {{51, 100}, {51, 240}, {51, 330}},
         {"RenderScene"}},
    };
    return table;
}
