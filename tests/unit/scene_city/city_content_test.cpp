// The city's pack entries as the default build makes them: the city's subsets, no camera of any
// frame inside a building, the horizon band beyond the widest orbit, rays over the city and
// pictures with alpha.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/pattern_sync.h"
#include "platform/image/image.h"
#include "platform/mesh/mesh.h"
#include "resources/resource_pack.h"
#include "scenes/effect_big_city.h"
#include "stage/scene_table.h"

namespace {

class CityContent : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pack = new ResourcePack(std::string(LV_BINARY_DIR) + "/lumenvale.salad");
        PackEntry& entry = pack->find("patterndata.bin");
        sync = new PatternSync(entry.data, entry.size);
    }
    static void TearDownTestSuite() {
        delete sync;
        delete pack;
    }
    static std::unique_ptr<lv::mesh::Mesh> mesh(const char* name) {
        PackEntry& entry = pack->find(name);
        std::vector<lv::mesh::Material> materials;
        std::string error;
        auto m = lv::mesh::Mesh::decodeX(entry.data, entry.size, &materials, &error);
        EXPECT_TRUE(m) << name << ": " << error;
        return m;
    }
    static ResourcePack* pack;
    static PatternSync* sync;
};
ResourcePack* CityContent::pack = nullptr;
PatternSync* CityContent::sync = nullptr;

struct Triangle {
    lv::math::Vec3 a, b, c;
};

// The height of the triangle above (x, z), when its projection holds the point.
bool heightAt(const Triangle& t, float x, float z, float* y) {
    const float d = (t.b.z - t.c.z) * (t.a.x - t.c.x) + (t.c.x - t.b.x) * (t.a.z - t.c.z);
    if (std::abs(d) < 1e-9f)
        return false;  // a wall: seen edge-on from above
    const float l1 = ((t.b.z - t.c.z) * (x - t.c.x) + (t.c.x - t.b.x) * (z - t.c.z)) / d;
    const float l2 = ((t.c.z - t.a.z) * (x - t.c.x) + (t.a.x - t.c.x) * (z - t.c.z)) / d;
    const float l3 = 1.0f - l1 - l2;
    if (l1 < 0.0f || l2 < 0.0f || l3 < 0.0f)
        return false;
    *y = l1 * t.a.y + l2 * t.b.y + l3 * t.c.y;
    return true;
}

TEST_F(CityContent, CityHasFourColouredSubsets) {
    const auto city = mesh("city2.x");
    ASSERT_TRUE(city);
    ASSERT_GE(city->subsetCount(), 4u);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_GT(city->subsetFaceCount(k), 0u) << "subset " << k;
}

TEST_F(CityContent, NoCameraPassesThroughABuilding) {
    const auto city = mesh("city2.x");
    ASSERT_TRUE(city);
    // Every face of the city binned by the cells of the ground its projection touches.
    constexpr float kCell = 0.25f;
    std::map<std::pair<int, int>, std::vector<Triangle>> cells;
    const auto& v = city->vertices();
    auto at = [&](uint32_t i) {
        return lv::math::Vec3{v[i].position[0], v[i].position[1], v[i].position[2]};
    };
    for (uint32_t k = 0; k < city->subsetCount(); ++k) {
        const auto& idx = city->subsetIndices(k);
        for (size_t f = 0; f + 2 < idx.size(); f += 3) {
            const Triangle t{at(idx[f]), at(idx[f + 1]), at(idx[f + 2])};
            const int x0 = static_cast<int>(std::floor(std::min({t.a.x, t.b.x, t.c.x}) / kCell));
            const int x1 = static_cast<int>(std::floor(std::max({t.a.x, t.b.x, t.c.x}) / kCell));
            const int z0 = static_cast<int>(std::floor(std::min({t.a.z, t.b.z, t.c.z}) / kCell));
            const int z1 = static_cast<int>(std::floor(std::max({t.a.z, t.b.z, t.c.z}) / kCell));
            for (int x = x0; x <= x1; ++x)
                for (int z = z0; z <= z1; ++z) cells[{x, z}].push_back(t);
        }
    }
    // Every 10 ms of both windows: no surface of the city above the eye or just below it, here
    // or a little to either side (the near plane and a sliver of margin).
    size_t frames = 0;
    for (const SceneSpan& span : sceneTable().front().windows) {
        const uint32_t from = windowStartMs(*sync, span.from);
        const uint32_t to = windowEndMs(*sync, span.to);
        for (uint32_t t = from; t <= to; t += 10, ++frames) {
            sync->update(t);
            const CityView view = cityCameraAt(t, sync->currentOrder(), sync->currentRow());
            const float offsets[5][2] = {{0, 0}, {0.03f, 0}, {-0.03f, 0}, {0, 0.03f}, {0, -0.03f}};
            for (const auto& o : offsets) {
                const float x = view.eye.x + o[0], z = view.eye.z + o[1];
                const auto cell = cells.find({static_cast<int>(std::floor(x / kCell)),
                                              static_cast<int>(std::floor(z / kCell))});
                if (cell == cells.end())
                    continue;
                for (const Triangle& tri : cell->second) {
                    float y = 0.0f;
                    if (!heightAt(tri, x, z, &y))
                        continue;
                    ASSERT_LT(y, view.eye.y - 0.03f)
                        << "the eye at (" << view.eye.x << ", " << view.eye.y << ", " << view.eye.z
                        << ") at " << t << " ms, order " << sync->currentOrder() << " row "
                        << sync->currentRow() << " is inside or on a building";
                }
            }
        }
    }
    EXPECT_GT(frames, 12000u);
}

TEST_F(CityContent, HorizonBandBeyondTheWidestOrbit) {
    const auto band = mesh("horizon.x");
    ASSERT_TRUE(band);
    float minRadius = 1e9f, minU = 1e9f, maxU = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& v : band->vertices()) {
        minRadius = std::min(minRadius, std::hypot(v.position[0], v.position[2]));
        minU = std::min(minU, v.uv[0]);
        maxU = std::max(maxU, v.uv[0]);
        minY = std::min(minY, v.position[1]);
        maxY = std::max(maxY, v.position[1]);
        EXPECT_GE(v.uv[1], 0.0f);
        EXPECT_LE(v.uv[1], 1.0f);
    }
    // The smallest layer is the band unscaled; the orbit runs at 5.2.
    EXPECT_GT(minRadius, 5.2f + 0.5f);
    EXPECT_FLOAT_EQ(minU, 0.0f);  // once round: u from 0 to 1
    EXPECT_FLOAT_EQ(maxU, 1.0f);
    EXPECT_LT(minY, 0.0f);  // from below the ground
    EXPECT_GT(maxY, 3.0f);  // to well above the skyline
}

TEST_F(CityContent, RaysStandOverTheCity) {
    const auto rays = mesh("lightray.x");
    const auto city = mesh("city2.x");
    ASSERT_TRUE(rays && city);
    lv::math::Vec3 rayMax, cityMax;
    rays->bounds(nullptr, &rayMax);
    city->bounds(nullptr, &cityMax);
    EXPECT_GT(rayMax.y * 3.0f, cityMax.y * 2.0f) << "scaled by 3, the rays rise far above the city";
    const auto cube = mesh("cube.x");
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->subsetCount(), 1u);
}

TEST_F(CityContent, PicturesWithAlphaAndTheSky) {
    for (const char* name : {"horizon.png", "horizon2.png", "horizon3.png"}) {
        PackEntry& entry = pack->find(name);
        ASSERT_GT(entry.size, 26u);
        EXPECT_EQ(entry.data[25], 6) << name << " is RGBA";  // the IHDR colour type
    }
    PackEntry& sky = pack->find("citybg.png");
    lv::image::RgbImage image;
    ASSERT_TRUE(lv::image::decodeRgb(sky.data, sky.size, &image));
    EXPECT_EQ(image.width * 9, image.height * 16);
    // Dark at the top, the city's glow lower down.
    auto luma = [&](int y) {
        int sum = 0;
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 3; ++c) sum += image.pixels[(y * image.width + x) * 3 + c];
        return sum / (3 * image.width);
    };
    EXPECT_LT(luma(2), 12);
    EXPECT_GT(luma(image.height * 55 / 100), luma(2) + 20);
}

}  // namespace
