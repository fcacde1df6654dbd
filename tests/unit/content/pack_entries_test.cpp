// The pack the default build makes holds every entry the show looks up: a missing one would end
// the show at start-up with "Resource ... not found".
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "resources/resource_pack.h"

namespace {

// Whether each scene is part of the show: its header is there.
#if __has_include("scenes/effect_big_city.h")
constexpr bool kHasCity = true;
#else
constexpr bool kHasCity = false;
#endif
#if __has_include("scenes/effect_cube_drill.h")
constexpr bool kHasCubeDrill = true;
#else
constexpr bool kHasCubeDrill = false;
#endif
#if __has_include("scenes/effect_spiral_stair.h")
constexpr bool kHasSpiralStair = true;
#else
constexpr bool kHasSpiralStair = false;
#endif
#if __has_include("scenes/effect_text_flow.h")
constexpr bool kHasTextFlow = true;
#else
constexpr bool kHasTextFlow = false;
#endif
#if __has_include("scenes/effect_tunnel.h")
constexpr bool kHasTunnel = true;
#else
constexpr bool kHasTunnel = false;
#endif
#if __has_include("scenes/effect_interchange.h")
constexpr bool kHasInterchange = true;
#else
constexpr bool kHasInterchange = false;
#endif
#if __has_include("scenes/effect_wall.h")
constexpr bool kHasWall = true;
#else
constexpr bool kHasWall = false;
#endif

std::string entryName(const PackEntry& e) {
    size_t n = 0;
    while (n < sizeof(e.name) && e.name[n] != '\0') ++n;
    return std::string(e.name, n);
}

struct SceneAssets {
    bool built;  // the scene's source is part of the show
    const char* label;
    std::vector<std::string> entries;
};

std::vector<std::string> textFlowEntries() {
    std::vector<std::string> names = {"Scene.fx", "bg2.png"};
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18}) {
        char name[32];
        std::snprintf(name, sizeof(name), "textflow_%02d.X", i);
        names.push_back(name);
    }
    return names;
}

TEST(PackEntries, EveryEntryTheShowLooksUpIsInThePack) {
    const std::string path = std::string(LV_BINARY_DIR) + "/lumenvale.salad";
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " is made by the default build";
    ResourcePack pack(path);
    std::set<std::string> names;
    for (const PackEntry& e : pack.entries) names.insert(entryName(e));
    ASSERT_FALSE(names.empty());

    // Start-up and every frame, whatever scenes there are.
    std::vector<std::string> frame = {"patterndata.bin", "koberantechhouse4demo.ogg",
                                      "Scene.fx",        "city.fx",
                                      "quorvell.png",    "logo.png",
                                      "osterlin.png",    "dastrune.png",
                                      "vintral.png"};
    for (int i = 0; i < 8; ++i) frame.push_back("load0" + std::to_string(i) + ".png");
    for (const char* fx : {"PP_ColorDownFilter4.fx", "PP_ColorBrightPass.fx", "PP_ColorBloomH.fx",
                           "PP_ColorBloomV.fx", "PP_ColorUpFilter4.fx", "PP_ColorCombine4.fx",
                           "PP_Mosaic.fx", "PP_ColorEdgeBlur.fx"})
        frame.push_back(fx);
    for (const std::string& name : frame) EXPECT_TRUE(names.count(name)) << name;

    // Each scene's own entries, for the scenes the show is built with.
    const SceneAssets scenes[] = {
        {kHasCity,
         "City",
         {"city.fx", "city2.x", "horizon.x", "lightray.x", "cube.x", "citybg.png", "horizon.png",
          "horizon2.png", "horizon3.png"}},
        {kHasCubeDrill, "CubeDrill", {"torusknot.fx", "torusknot.x", "chamfcube.x"}},
        {kHasSpiralStair, "SpiralStair", {"stairs.fx", "stairs2.x", "bg1.png"}},
        {kHasTextFlow, "TextFlow", textFlowEntries()},
        {kHasTunnel, "BarfTunnel", {"tunnel.fx", "tunnel.x", "shipment.x"}},
        {kHasInterchange, "Interchange", {"interchange.fx", "interchange.x", "skullogo.x"}},
        {kHasWall, "LightWall", {"wall.fx", "rod.x", "scroller.png"}},
    };
    for (const SceneAssets& scene : scenes) {
        if (!scene.built)
            continue;
        for (const std::string& name : scene.entries)
            EXPECT_TRUE(names.count(name)) << scene.label << ": " << name;
    }
}

}  // namespace
