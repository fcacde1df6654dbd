// The light wall from the pack the default build makes, at 320 x 180, at the start, the middle
// and the end of order 51: the rods the text lights glow, the others stay dim but visible, and
// the text still stands out after the post-processing chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/pattern_sync.h"
#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "render/post_processor.h"
#include "resources/resource_pack.h"
#include "scenes/effect_wall.h"
#include "show_gpu.h"
#include "support/headless_show.h"

namespace {

constexpr int W = 320, H = 180;
// rod.x, in the rod's own coordinates: a capsule along x from its front tip to its back tip.
constexpr float kRodFrontX = -0.02f;
constexpr float kRodBackX = 0.2f;
constexpr float kRodRadius = 0.05f;

// The brightness (largest channel) around where one rod's front tip lands on the picture.
struct RodSample {
    float lightValue;
    int brightness;
};

class WallGpu : public testing::Test {
protected:
    static inline EffectWall* wall = nullptr;
    static inline uint32_t start = 0, end = 0;

    static void SetUpTestSuite() {
        ASSERT_TRUE(lv::test::makeHeadlessDevice(W, H));
        const PatternSync& sync = *PatternSync::instance();
        start = static_cast<uint32_t>(sync.songPositionToMs(51, 0));
        end = static_cast<uint32_t>(sync.songPositionToMs(51, LastRow));
        wall = new EffectWall(start, end);
    }
    static void TearDownTestSuite() {
        delete wall;
        wall = nullptr;
    }
    static lv::gpu::Device& device() { return *GraphicsDevice::instance()->device(); }

    static showtest::Pixels sceneAlone(uint32_t t) {
        PatternSync::instance()->update(t);
        GraphicsDevice::instance()->beginScene();
        wall->render();
        GraphicsDevice::instance()->endScene();
        return showtest::readBack(device());
    }

    // Whether the sight line from the eye to `p`, a point on rod (j, i), passes through another
    // rod first (the rods are capsules of radius 0.05 along x).
    static bool hidden(const lv::math::Vec3& eye, const lv::math::Vec3& p, int self) {
        constexpr int kSteps = 96;
        for (int k = 0; k < kWallRods; ++k) {
            if (k == self)
                continue;
            const lv::math::Matrix world = wallRodWorld(k % kWallColumns, k / kWallColumns);
            const float y = world.m[3][1], z = world.m[3][2];
            // Rods the whole line stays clear of, by its extent in y and z.
            if (y < std::min(eye.y, p.y) - kRodRadius || y > std::max(eye.y, p.y) + kRodRadius ||
                z < std::min(eye.z, p.z) - kRodRadius || z > std::max(eye.z, p.z) + kRodRadius)
                continue;
            for (int s = 1; s < kSteps; ++s) {
                const float f = static_cast<float>(s) / kSteps;
                const float x = eye.x + (p.x - eye.x) * f;
                const float dy = eye.y + (p.y - eye.y) * f - y;
                const float dz = eye.z + (p.z - eye.z) * f - z;
                const float dx = x - std::clamp(x, kRodFrontX + kRodRadius, kRodBackX - kRodRadius);
                if (dx * dx + dy * dy + dz * dz < kRodRadius * kRodRadius)
                    return true;
            }
        }
        return false;
    }

    // The rods whose front caps are in full view and land well apart on the picture (at a
    // grazing view the far ones crowd into a few pixels), each with the brightness of the pixel
    // where the middle of its front cap, as the eye sees it, lands.
    static std::vector<RodSample> samples(const showtest::Pixels& p, uint32_t t) {
        const WallCamera cam = wallCamera(t, start);
        lv::math::Matrix viewProj;
        lv::math::matrixMultiply(&viewProj, cam.view, cam.projection);
        auto toPixel = [&](const lv::math::Vec3& v, float* x, float* y) {
            lv::math::Vec4 clip;
            lv::math::vec3Transform(&clip, v, viewProj);
            if (clip.w <= 0.1f)
                return false;
            *x = (clip.x / clip.w + 1.0f) * 0.5f * W - 0.5f;
            *y = (1.0f - clip.y / clip.w) * 0.5f * H - 0.5f;
            return true;
        };
        // The point of rod (j, i)'s front cap that faces the eye.
        auto capFacingEye = [&](int j, int i) {
            const lv::math::Matrix world = wallRodWorld(j, i);
            const lv::math::Vec3 c{kRodFrontX + kRodRadius, world.m[3][1], world.m[3][2]};
            const float dx = cam.eye.x - c.x, dy = cam.eye.y - c.y, dz = cam.eye.z - c.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            // A little inside the surface, so the point is on the cap and not beside it.
            const float r = kRodRadius * 0.9f;
            return lv::math::Vec3{c.x + dx / d * r, c.y + dy / d * r, c.z + dz / d * r};
        };
        std::vector<RodSample> out;
        for (int a = 0; a < kWallRods; ++a) {
            const int j = a % kWallColumns, i = a / kWallColumns;
            const lv::math::Vec3 point = capFacingEye(j, i);
            float x = 0, y = 0;
            if (!toPixel(point, &x, &y) || x < 1 || y < 1 || x > W - 2 || y > H - 2)
                continue;
            float spacing = 1e9f;
            for (const auto& [dj, di] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                float nx = 0, ny = 0;
                if (j + dj < 0 || j + dj >= kWallColumns || i + di < 0 || i + di >= kWallRows)
                    continue;
                if (toPixel(capFacingEye(j + dj, i + di), &nx, &ny))
                    spacing = std::min(spacing, std::hypot(nx - x, ny - y));
            }
            if (spacing < 5.0f || hidden(cam.eye, point, a))
                continue;
            const int brightness =
                p.maxChannel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
            out.push_back({wallLightValue(wall->lightMap(), t, start, j, i), brightness});
        }
        return out;
    }
};

TEST_F(WallGpu, TheScrollerPictureIsTheWallsLightMap) {
    const LightMap& map = wall->lightMap();
    EXPECT_GE(map.height, kWallRows);
    EXPECT_GT(map.width, kWallColumns);
    // Lit text on dark: some of it bright, most of it dark.
    const auto bright =
        std::count_if(map.values.begin(), map.values.end(), [](uint32_t v) { return v >= 200; });
    EXPECT_GT(bright, map.count / 50);
    EXPECT_LT(bright, map.count / 2);
}

TEST_F(WallGpu, LitRodsGlowAndUnlitRodsStayDimAcrossTheOrder) {
    const uint32_t middle = start + (end - start) / 2;
    for (uint32_t t : {start, middle, end}) {
        SCOPED_TRACE("t = " + std::to_string(t) + " ms");
        const showtest::Pixels p = sceneAlone(t);
        int lit = 0, litBright = 0, unlit = 0, unlitDim = 0, unlitVisible = 0;
        for (const RodSample& s : samples(p, t)) {
            if (s.lightValue >= 0.6f) {
                ++lit;
                litBright += s.brightness >= 170;
            } else if (s.lightValue <= 0.02f) {
                ++unlit;
                unlitDim += s.brightness <= 90;
                unlitVisible += s.brightness >= 4;
            }
        }
        // Every capture shows both text and background on rods far enough apart to tell.
        ASSERT_GE(lit, 8);
        ASSERT_GE(unlit, 8);
        EXPECT_GE(litBright * 100, lit * 85) << litBright << " of " << lit << " lit rods glow";
        EXPECT_GE(unlitDim, unlit * 9 / 10) << unlitDim << " of " << unlit << " unlit rods dim";
        EXPECT_GE(unlitVisible, unlit * 8 / 10)
            << unlitVisible << " of " << unlit << " unlit rods show at all";
    }
}

TEST_F(WallGpu, TheTextReadsThroughTheChain) {
    std::vector<std::unique_ptr<lv::fx::Effect>> effects;
    PostProcessor chain(device(), W, H, [&](const char* name, bool) {
        effects.push_back(showtest::compileAsset(device(), name));
        return effects.back().get();
    });
    const uint32_t t = start + (end - start) / 2;
    PatternSync::instance()->update(t);
    GraphicsDevice::instance()->beginScene();
    chain.beginFrame();
    wall->render();
    for (const PostPass& step : kPostPassList)
        chain.runPass(step.source, step.scene, step.target, step.effect);
    chain.endFrame();
    GraphicsDevice::instance()->endScene();
    const showtest::Pixels p = showtest::readBack(device());

    std::vector<int> lit, unlit;
    for (const RodSample& s : samples(p, t)) {
        if (s.lightValue >= 0.6f)
            lit.push_back(s.brightness);
        else if (s.lightValue <= 0.02f)
            unlit.push_back(s.brightness);
    }
    ASSERT_GE(lit.size(), 8u);
    ASSERT_GE(unlit.size(), 8u);
    auto mean = [](const std::vector<int>& v) {
        double sum = 0.0;
        for (int b : v) sum += b;
        return sum / static_cast<double>(v.size());
    };
    const double litMean = mean(lit), unlitMean = mean(unlit);
    // The bloom spreads over the dark rods next to the text, but the text stays far brighter.
    EXPECT_GE(litMean, 230.0);
    EXPECT_LE(unlitMean, 0.55 * litMean) << "lit " << litMean << " unlit " << unlitMean;
    const auto clearlyDarker =
        std::count_if(unlit.begin(), unlit.end(), [&](int b) { return b <= litMean - 40.0; });
    EXPECT_GE(clearlyDarker * 10, static_cast<long>(unlit.size()) * 9)
        << clearlyDarker << " of " << unlit.size() << " unlit rods stand apart from the text";
}

}  // namespace
