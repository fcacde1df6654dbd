// "rod.x" and "scroller.png" as the content tool builds them: the rod a closed solid whose
// windings agree with its normals, with the round capsule's normals on its few facets, inside
// its place on the wall; the running text in letters the 32 x 24 rods can carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kit/mesh_builder.h"
#include "kit/mesh_checks.h"
#include "motion/wall_motion.h"
#include "wall/wall_shapes.h"

namespace {

// The rod the wall drew before it was made lighter: a 12-sided capsule of 192 triangles.
constexpr size_t kRoundRodFaces = 192;

TEST(WallRod, IsAClosedSolidOfFarFewerTrianglesThanTheRoundRod) {
    const MeshBuilder rod = wall::buildRod();
    const kit::MeshReport report = kit::checkMesh(rod);
    EXPECT_TRUE(report.solid()) << report.describe();
    EXPECT_EQ(rod.materials().size(), 1u);
    // The wall draws some 600 rods a frame, and the rasterizer's cost follows the triangles.
    EXPECT_LE(report.faces * 2, kRoundRodFaces) << report.faces << " triangles";
}

// Every vertex carries the normal the round capsule has at that place, so the interpolated
// shading is round even where the outline has corners.
TEST(WallRod, VertexNormalsAreTheCapsulesOwn) {
    const MeshBuilder rod = wall::buildRod();
    const float r = wall::kRodRadius;
    for (size_t k = 0; k < rod.positions().size(); ++k) {
        const XVec3 p = rod.positions()[k], n = rod.normals()[k];
        SCOPED_TRACE("vertex " + std::to_string(k) + " at x " + std::to_string(p.x));
        const XVec3 axisPoint{std::clamp(p.x, wall::kRodFront + r, wall::kRodBack - r), 0.0f, 0.0f};
        EXPECT_NEAR(std::sqrt(dot(n, n)), 1.0f, 1e-4f);
        EXPECT_GT(dot(n, normalize(p - axisPoint)), std::cos(0.5f * 3.14159265f / 180.0f));
    }
}

TEST(WallRod, StaysInsideItsPlaceOnTheWall) {
    const MeshBuilder rod = wall::buildRod();
    float minX = 1e9f, maxX = -1e9f, maxRadius = 0.0f;
    for (const XVec3& p : rod.positions()) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        maxRadius = std::max(maxRadius, std::hypot(p.y, p.z));
    }
    EXPECT_FLOAT_EQ(minX, wall::kRodFront);
    EXPECT_FLOAT_EQ(maxX, wall::kRodBack);
    // The wall's rods stand 0.15 apart: each keeps clear of its neighbours with room to spare,
    // and is as thick as the round rod it replaces.
    EXPECT_NEAR(maxRadius, wall::kRodRadius, 1e-5f);
}

// The scroller's lit share of each pixel (its red byte, as the wall reads it).
struct Scroller {
    kit::Image image = wall::buildScroller();
    float at(int x, int y) const { return image.at(x, y)[0]; }
    bool columnLit(int x) const {
        for (int y = 0; y < image.height; ++y)
            if (at(x, y) >= 0.5f)
                return true;
        return false;
    }
};

TEST(WallScroller, WordsPassOneByOneInLettersTwoOrThreeToTheWall) {
    const Scroller s;
    ASSERT_EQ(s.image.width, wall::kScrollerWidth);
    ASSERT_GE(s.image.height, kWallRows);
    // The words: runs of lit columns parted by more than a wall's width of dark ones.
    struct Run {
        int first, last;
    };
    std::vector<Run> words;
    int dark = kWallColumns + 1;
    for (int x = 0; x < s.image.width; ++x) {
        if (!s.columnLit(x)) {
            ++dark;
            continue;
        }
        if (dark > kWallColumns)
            words.push_back({x, x});
        else
            ASSERT_FALSE(words.empty()) << "column " << x;
        words.back().last = x;
        dark = 0;
    }
    ASSERT_EQ(words.size(), std::size(wall::kScrollerWords));
    EXPECT_GT(words.front().first, 0);
    EXPECT_LT(words.back().last, wall::kScrollerColumnsShown) << "the wall never shows it all";
    for (size_t w = 0; w < words.size(); ++w) {
        const float letters = static_cast<float>(std::strlen(wall::kScrollerWords[w]));
        const float pitch = static_cast<float>(words[w].last - words[w].first + 1) / letters;
        SCOPED_TRACE(wall::kScrollerWords[w]);
        EXPECT_GE(pitch, kWallColumns / 3.5f);
        EXPECT_LE(pitch, kWallColumns / 2.0f);
    }
}

TEST(WallScroller, RodsAreOnOrOffAndStrokesAreTwoRodsWide) {
    const Scroller s;
    int lit = 0, between = 0, thin = 0, topOrBottom = 0;
    for (int y = 0; y < kWallRows; ++y) {
        for (int x = 0; x < s.image.width; ++x) {
            const float v = s.at(x, y);
            if (v > 0.1f && v < 0.9f)
                ++between;
            if (v < 0.5f)
                continue;
            ++lit;
            topOrBottom += y < 2 || y > kWallRows - 2;
            // A lit rod with no lit neighbour across or no lit neighbour up or down is a
            // stroke one rod wide: at a grazing view it vanishes between its neighbours.
            const bool across = (x > 0 && s.at(x - 1, y) >= 0.5f) ||
                                (x + 1 < s.image.width && s.at(x + 1, y) >= 0.5f);
            const bool upDown =
                (y > 0 && s.at(x, y - 1) >= 0.5f) || (y + 1 < kWallRows && s.at(x, y + 1) >= 0.5f);
            thin += !across || !upDown;
        }
    }
    ASSERT_GT(lit, 500);
    EXPECT_LE(between * 10, lit) << between << " half-lit rods beside " << lit << " lit ones";
    EXPECT_LE(thin * 50, lit) << thin << " of " << lit << " lit rods stand alone in a line";
    EXPECT_EQ(topOrBottom, 0) << "letters touch the wall's top or bottom row";
}

}  // namespace
