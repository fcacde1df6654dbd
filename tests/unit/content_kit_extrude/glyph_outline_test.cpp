// Glyph contours from the font: counters run against their outer contour, the pen advances as
// the text measures, curves are flattened within the tolerance asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kit/font.h"

namespace {

double distanceToContour(kit::Point2 p, const kit::Contour& c) {
    double best = 1e30;
    for (size_t i = 0; i < c.size(); ++i) {
        const kit::Point2 a = c[i], b = c[(i + 1) % c.size()];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double t =
            std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - (a.x + t * ex), p.y - (a.y + t * ey)));
    }
    return best;
}

TEST(GlyphOutline, CountersRunAgainstTheirOuterContour) {
    const kit::Font font("DejaVuSans-Bold.ttf");
    const kit::Outline o = font.textOutline("o", 100.0f, 0.1f);
    ASSERT_EQ(o.contours.size(), 2u);
    EXPECT_LT(kit::signedArea(o.contours[0]) * kit::signedArea(o.contours[1]), 0.0);
    // Three letters, one of them with a counter; "i" has two parts, its dot and its stem.
    EXPECT_EQ(font.textOutline("oil", 100.0f, 0.1f).contours.size(), 5u);
    // Nothing for a space, but the pen moves on.
    float advance = 0.0f;
    EXPECT_TRUE(font.textOutline(" ", 100.0f, 0.1f, 0.0f, &advance).contours.empty());
    EXPECT_GT(advance, 10.0f);
}

TEST(GlyphOutline, PenAndScaleFollowTheFontsMetrics) {
    const kit::Font font("DejaVuSans-Bold.ttf");
    for (const char* text : {"dance", "AVATAR", "tonight"}) {
        SCOPED_TRACE(text);
        float advance = 0.0f;
        const kit::Outline outline = font.textOutline(text, 64.0f, 0.05f, 0.0f, &advance);
        EXPECT_NEAR(advance, font.measure(text, 64.0f, 0.0f), 1e-3f);
        const kit::Bounds2 b = kit::bounds(outline);
        EXPECT_GE(b.minX, -5.0f);
        EXPECT_LE(b.maxX, advance + 5.0f);
        EXPECT_LT(b.minY, 1.0f) << "glyphs stand on the baseline, y up";
        EXPECT_GT(b.maxY, 30.0f);

        // In font units the same shape, larger by the inverse of the scale.
        const kit::Bounds2 units = kit::bounds(font.textOutline(text, 0.0f, 1.0f));
        const float scale = font.unitScale(64.0f);
        EXPECT_NEAR(units.maxX * scale, b.maxX, 0.2f);
        EXPECT_NEAR(units.maxY * scale, b.maxY, 0.2f);
    }
    // Kerning pulls "AV" together, tracking pushes letters apart.
    float av = 0.0f, a = 0.0f, v = 0.0f, tracked = 0.0f;
    font.textOutline("AV", 64.0f, 0.1f, 0.0f, &av);
    font.textOutline("A", 64.0f, 0.1f, 0.0f, &a);
    font.textOutline("V", 64.0f, 0.1f, 0.0f, &v);
    font.textOutline("AV", 64.0f, 0.1f, 3.0f, &tracked);
    EXPECT_LT(av, a + v);
    EXPECT_NEAR(tracked, av + 3.0f, 1e-3f);
}

TEST(GlyphOutline, CurvesAreFlattenedWithinTheTolerance) {
    const kit::Font font("DejaVuSans-Bold.ttf");
    for (float tolerance : {0.5f, 0.1f, 0.02f}) {
        SCOPED_TRACE(tolerance);
        const kit::Outline coarse = font.textOutline("gosa", 100.0f, tolerance);
        const kit::Outline fine = font.textOutline("gosa", 100.0f, tolerance / 50.0f);
        ASSERT_EQ(coarse.contours.size(), fine.contours.size());
        double worst = 0.0;
        size_t coarsePoints = 0, finePoints = 0;
        for (size_t k = 0; k < fine.contours.size(); ++k) {
            coarsePoints += coarse.contours[k].size();
            finePoints += fine.contours[k].size();
            for (const kit::Point2& p : fine.contours[k])
                worst = std::max(worst, distanceToContour(p, coarse.contours[k]));
        }
        EXPECT_LE(worst, tolerance * 1.05) << "the chords stray from the curve";
        EXPECT_GT(finePoints, coarsePoints);
    }
}

}  // namespace
