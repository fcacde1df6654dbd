// The word meshes as the content tool builds them: solid letters with open holes, sized and
// placed so that the line's neighbours never run into each other at full size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "kit/font.h"
#include "kit/mesh_checks.h"
#include "scenes/effect_text_flow.h"
#include "text_flow/text_flow_words.h"

namespace {

const kit::Font& font() {
    static const kit::Font f(textflow::kFontFile);
    return f;
}

std::map<std::string, std::string> wordOfMesh() {
    std::map<std::string, std::string> m;
    for (const textflow::WordMesh& w : textflow::wordMeshes()) m[w.file] = w.text;
    return m;
}

kit::Point2 centroid(const kit::Contour& c) {
    double a = 0.0, x = 0.0, y = 0.0;
    for (size_t i = 0; i < c.size(); ++i) {
        const kit::Point2 p = c[i], q = c[(i + 1) % c.size()];
        const double cross = double(p.x) * q.y - double(q.x) * p.y;
        a += cross;
        x += (p.x + q.x) * cross;
        y += (p.y + q.y) * cross;
    }
    return {static_cast<float>(x / (3.0 * a)), static_cast<float>(y / (3.0 * a))};
}

// Faces crossed by the line of sight through the word's plane point (x, y): a line along +y
// at mesh position (x, -y).
int hitsThrough(const MeshBuilder& mesh, kit::Point2 q) {
    const float px = q.x, pz = -q.y;
    int hits = 0;
    const auto& p = mesh.positions();
    for (const MeshBuilder::Face& f : mesh.faces()) {
        const XVec3 a = p[f.a], b = p[f.b], c = p[f.c];
        const float d = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
        if (std::fabs(d) < 1e-14f)
            continue;
        const float u = ((px - a.x) * (c.z - a.z) - (c.x - a.x) * (pz - a.z)) / d;
        const float v = ((b.x - a.x) * (pz - a.z) - (px - a.x) * (b.z - a.z)) / d;
        if (u > 0.0f && v > 0.0f && u + v < 1.0f)
            ++hits;
    }
    return hits;
}

TEST(TextFlowWordMeshes, EighteenWordsReadAsOneLine) {
    const auto& words = textflow::wordMeshes();
    ASSERT_EQ(words.size(), 17u) << "eighteen numbers without 15";
    std::string line;
    const auto text = wordOfMesh();
    for (const TextFlowWordEntry& w : kTextFlowWords) {
        ASSERT_TRUE(text.count(w.mesh)) << w.mesh << " is not built";
        line += (line.empty() ? "" : " ") + text.at(w.mesh);
    }
    EXPECT_EQ(line,
              "when the sun goes down the city wakes and the beat goes on and on so dance dance "
              "dance tonight");
}

TEST(TextFlowWordMeshes, EveryWordAndEveryGlyphIsAClosedSolid) {
    std::string letters;
    for (const textflow::WordMesh& w : textflow::wordMeshes()) {
        SCOPED_TRACE(w.text);
        const MeshBuilder mesh = textflow::buildWord(font(), w.text);
        const kit::MeshReport r = kit::checkMesh(mesh);
        EXPECT_TRUE(r.closed()) << r.describe();
        EXPECT_EQ(r.misorientedEdges, 0u) << r.describe();
        EXPECT_EQ(r.facesAgainstNormals, 0u) << r.describe();
        EXPECT_EQ(r.degenerateFaces, 0u) << r.describe();
        EXPECT_EQ(r.badNormals, 0u) << r.describe();
        // Both subsets hold faces: the letters' faces and their walls.
        EXPECT_EQ(mesh.materials().size(), 2u);
        EXPECT_GT(kit::checkMesh(mesh, 1e-4f, textflow::kFaceMaterial).faces, 0u);
        EXPECT_GT(kit::checkMesh(mesh, 1e-4f, textflow::kSideMaterial).faces, 0u);
        for (char c : std::string(w.text))
            if (letters.find(c) == std::string::npos)
                letters += c;
    }
    for (char c : letters) {
        const MeshBuilder glyph = textflow::buildWord(font(), std::string(1, c));
        const kit::MeshReport r = kit::checkMesh(glyph);
        EXPECT_TRUE(r.closed()) << "'" << c << "': " << r.describe();
        EXPECT_EQ(r.facesAgainstNormals, 0u) << "'" << c << "': " << r.describe();
    }
}

TEST(TextFlowWordMeshes, HolesOfTheLettersAreOpen) {
    // Letters of DejaVu Sans Bold with one counter each.
    const std::string withHole = "abdegopq";
    for (const textflow::WordMesh& w : textflow::wordMeshes()) {
        SCOPED_TRACE(w.text);
        const std::string text = w.text;
        const MeshBuilder mesh = textflow::buildWord(font(), text);
        const kit::Outline outline = textflow::wordOutline(font(), text);
        // TrueType outer contours run clockwise (negative area), counters the other way.
        int holes = 0;
        for (const kit::Contour& c : outline.contours) {
            if (kit::signedArea(c) > 0.0) {
                ++holes;
                EXPECT_EQ(hitsThrough(mesh, centroid(c)), 0) << "hole " << holes << " is closed";
            }
        }
        const auto expected = std::count_if(text.begin(), text.end(), [&](char c) {
            return withHole.find(c) != std::string::npos;
        });
        EXPECT_EQ(holes, expected);
    }
    // The front and the back face cover the strokes: a line through a stroke meets both.
    const MeshBuilder l = textflow::buildWord(font(), "l");
    EXPECT_EQ(hitsThrough(l, {0.003f, 0.011f}), 2);
    EXPECT_EQ(hitsThrough(textflow::buildWord(font(), "o"), {0.0f, 0.0f}), 0);
}

TEST(TextFlowWordMeshes, WordsFitTheSpacingAndNeighboursNeverMeet) {
    const auto text = wordOfMesh();
    std::map<std::string, MeshBuilder> meshes;
    for (const textflow::WordMesh& w : textflow::wordMeshes())
        meshes.emplace(w.file, textflow::buildWord(font(), w.text));

    float previousRight = -1e9f;
    for (int i = 0; i < kTextFlowWordCount; ++i) {
        const MeshBuilder& mesh = meshes.at(kTextFlowWords[i].mesh);
        SCOPED_TRACE(text.at(kTextFlowWords[i].mesh));
        float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
        for (const XVec3& p : mesh.positions()) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
        }
        // Centred on the word's origin, upright (letters rise towards -z, the camera's up).
        EXPECT_NEAR(minX + maxX, 0.0f, 1e-4f);
        EXPECT_LT(minZ, -0.1f);
        EXPECT_LT(-minZ, 0.6f);
        EXPECT_LT((maxX - minX) * kTextFlowFullScale, kTextFlowSpacing);
        EXPECT_LT((maxZ - minZ) * kTextFlowFullScale, kTextFlowSpacing * 0.4f);

        // At full size in its place, its left edge stays clear of the previous word's right.
        const lv::math::Matrix world = textFlowWordWorld(i, kTextFlowFullScale);
        float left = 1e9f, right = -1e9f;
        for (const XVec3& p : mesh.positions()) {
            const float x =
                p.x * world.m[0][0] + p.y * world.m[1][0] + p.z * world.m[2][0] + world.m[3][0];
            left = std::min(left, x), right = std::max(right, x);
        }
        EXPECT_GT(left - previousRight, 0.3f) << "word " << i;
        previousRight = right;
    }
}

}  // namespace
