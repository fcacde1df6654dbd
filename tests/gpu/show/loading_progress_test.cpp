// The start-up sequence walks the loading screen through all its steps with the real pack:
// once after construction, once per row of the scene table (built or not), once at the end.
#include <gtest/gtest.h>

#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "render/loading_screen.h"
#include "show/show.h"
#include "stage/effect.h"
#include "stage/scene_table.h"
#include "support/headless_show.h"

namespace {

TEST(LoadingProgress, EveryRowOfTheSceneTableAdvancesTheScreen) {
    demoSettings.music = false;
    ASSERT_TRUE(lv::test::makeHeadlessDevice(320, 180));

    LoadingScreen loading;
    loading.sleep = [](uint32_t) {};
    loading.advance();
    EXPECT_EQ(loading.progress, 0);
    assembleShow(&loading);
    ASSERT_EQ(sceneTable().size(), 7u);
    EXPECT_EQ(loading.progress, 7) << "seven rows, seven steps, whichever scenes exist yet";
    size_t built = 0;
    for (const SceneRow& row : sceneTable()) built += row.built() ? 1 : 0;
    EXPECT_EQ(EffectList::instance()->scenes.size(), built);
    loading.advance();
    EXPECT_EQ(loading.progress, 7) << "the last step holds on the full picture";
}

}  // namespace
