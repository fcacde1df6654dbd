// At 1280 x 720 the chain's targets are the whole back buffer and its picture covers it.
#include <gtest/gtest.h>

#include <vector>

#include "core/graphics_device.h"
#include "render/post_processor.h"
#include "show_gpu.h"

namespace {

TEST(PostChainWideGpu, SixteenByNineScreenIsCoveredEdgeToEdge) {
    ASSERT_EQ(GraphicsDevice::instance()->createHeadless(1280, 720), kResultOk);
    lv::gpu::Device& device = *GraphicsDevice::instance()->device();
    std::vector<std::unique_ptr<lv::fx::Effect>> effects;
    // The lambda returns a raw pointer while `effects` keeps ownership. Growing the vector moves
    // the unique_ptrs but not the effects they own, so pointers handed out earlier stay valid.
    auto post = std::make_unique<PostProcessor>(device, 1280, 720, [&](const char* name, bool) {
        effects.push_back(showtest::compileAsset(device, name));
        return effects.back().get();
    });
    for (const auto& t : post->targetTextures) {
        EXPECT_EQ(t->width(), 1280);
        EXPECT_EQ(t->height(), 720);
    }
    GraphicsDevice::instance()->beginScene();
    post->beginFrame();
    // Cleared after beginFrame, so the white lands in the chain's scene target and reaches the
    // back buffer only through the passes.
    device.clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, 0xFFFFFFFFu, 1.0f, 0);
    for (const PostPass& p : kPostPassList) post->runPass(p.source, p.scene, p.target, p.effect);
    post->endFrame();
    GraphicsDevice::instance()->endScene();
    const showtest::Pixels out = showtest::readBack(device);
    EXPECT_GE(out.minInRows(0, 720), 200);

    // The processor goes before the effects it was given raw pointers to, and the device goes
    // last.
    post.reset();
    effects.clear();
    GraphicsDevice::destroy();
}

}  // namespace
