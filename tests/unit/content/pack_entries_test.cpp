// The pack the default build makes holds every entry the show looks up: a missing one would end
// the show at start-up with "Resource ... not found".
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "resources/resource_pack.h"
#include "stage/scene_table.h"

namespace {

std::string entryName(const PackEntry& e) {
    size_t n = 0;
    while (n < sizeof(e.name) && e.name[n] != '\0') ++n;
    return std::string(e.name, n);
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

    // Each built scene's own entries, as the scene table lists them.
    for (const SceneRow& row : sceneTable()) {
        if (!row.built())
            continue;
        for (const std::string& name : row.entries)
            EXPECT_TRUE(names.count(name)) << row.className << ": " << name;
    }
}

}  // namespace
