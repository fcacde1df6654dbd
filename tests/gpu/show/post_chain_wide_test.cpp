// At 1280 x 720 the chain's targets are the whole back buffer and its picture covers it.
#include <gtest/gtest.h>

#include <vector>

#include "render/graphics_device.h"
#include "render/post_processor.h"
#include "show_gpu.h"

namespace {

TEST(PostChainWideGpu, SixteenByNineScreenIsCoveredEdgeToEdge) {
    ASSERT_EQ(GraphicsDevice::instance()->createHeadless(1280, 720), kResultOk);
    lv::gpu::Device& device = *GraphicsDevice::instance()->device();
    std::vector<std::unique_ptr<lv::fx::Effect>> effects;
    auto post = std::make_unique<PostProcessor>(device, 1280, 720, [&](const char* name, bool) {
        effects.push_back(showtest::compileAsset(device, name));
        return effects.back().get();
    });
    for (const auto& t : post->targetTextures) {
        EXPECT_EQ(t->width(), 1280);
        EXPECT_EQ(t->height(), 720);
    }
    const int passes[11][4] = {{0, 0, 1, 7}, {1, 1, 0, 6}, {0, 0, 1, 0}, {1, 1, 2, 0},
                               {2, 2, 1, 1}, {1, 1, 2, 3}, {2, 2, 1, 2}, {1, 1, 2, 3},
                               {2, 2, 1, 2}, {1, 1, 2, 4}, {2, 0, 1, 5}};
    GraphicsDevice::instance()->beginScene();
    post->beginFrame();
    device.clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, 0xFFFFFFFFu, 1.0f, 0);
    for (const auto& p : passes) post->runPass(p[0], p[1], p[2], p[3]);
    post->endFrame();
    GraphicsDevice::instance()->endScene();
    const showtest::Pixels out = showtest::readBack(device);
    EXPECT_GE(out.minInRows(0, 720), 200);

    post.reset();
    effects.clear();
    GraphicsDevice::destroy();
}

}  // namespace
