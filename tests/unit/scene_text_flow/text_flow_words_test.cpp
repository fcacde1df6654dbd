// The word meshes as the content tool builds them: solid letters with open holes, sized and
// placed so that every grown word is read whole on screen, clear of its neighbours, through
// the scene's own camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

// Every frame of the scene's two orders (7.5 s of local time) at 30 fps, and where each word
// lands on the screen in it: its vertices through world, view and projection.
constexpr int kFrames = 226;
int32_t frameLocal(int f) {
    return static_cast<int32_t>(std::lround(f * 1000.0 / 30.0));
}

struct OnScreen {
    bool grown = false;    // at full size
    bool visible = false;  // some vertex inside the picture
    bool whole = false;    // every vertex inside the picture, in front of the near plane
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

struct Timeline {
    std::vector<std::array<OnScreen, kTextFlowWordCount>> frames;
};

const Timeline& timeline() {
    static const Timeline t = [] {
        Timeline r;
        std::map<std::string, MeshBuilder> meshes;
        for (const textflow::WordMesh& w : textflow::wordMeshes())
            meshes.emplace(w.file, textflow::buildWord(font(), w.text, w.place));
        CameraPath eye = textFlowEyePath(), target = textFlowTargetPath();
        const lv::math::Matrix proj = textFlowProjection();
        for (int f = 0; f < kFrames; ++f) {
            const int32_t local = frameLocal(f);
            const TextFlowCamera c = textFlowCamera(eye, target, local);
            std::array<OnScreen, kTextFlowWordCount> row{};
            for (int i = 0; i < kTextFlowWordCount; ++i) {
                const float s = textFlowGrowth(local, kTextFlowWords[i].appearMs);
                if (s <= 0.0f)
                    continue;
                lv::math::Matrix wv, wvp;
                lv::math::matrixMultiply(&wv, textFlowWordWorld(i, s), c.view);
                lv::math::matrixMultiply(&wvp, wv, proj);
                OnScreen& o = row[i];
                o.grown = s >= kTextFlowFullScale;
                o.whole = true;
                o.x0 = o.y0 = 1e9f;
                o.x1 = o.y1 = -1e9f;
                for (const XVec3& p : meshes.at(kTextFlowWords[i].mesh).positions()) {
                    const auto& m = wvp.m;
                    const float x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
                    const float y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
                    const float z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
                    const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
                    if (w <= 0.0f || z < 0.0f || z > w) {
                        o.whole = false;
                        continue;
                    }
                    const float nx = x / w, ny = y / w;
                    const bool inside = std::fabs(nx) <= 1.0f && std::fabs(ny) <= 1.0f;
                    o.whole = o.whole && inside;
                    o.visible = o.visible || inside;
                    o.x0 = std::min(o.x0, nx), o.x1 = std::max(o.x1, nx);
                    o.y0 = std::min(o.y0, ny), o.y1 = std::max(o.y1, ny);
                }
            }
            r.frames.push_back(row);
        }
        return r;
    }();
    return t;
}

TEST(TextFlowWordMeshes, EveryWordStandsWholeOnScreenForHalfASecondAtLeast) {
    const Timeline& t = timeline();
    const auto text = wordOfMesh();
    for (int i = 0; i < kTextFlowWordCount; ++i) {
        int whole = 0, firstGrown = -1, firstWhole = -1;
        for (int f = 0; f < kFrames; ++f) {
            const OnScreen& o = t.frames[f][i];
            if (o.grown && firstGrown < 0)
                firstGrown = f;
            if (o.grown && o.whole) {
                ++whole;
                if (firstWhole < 0)
                    firstWhole = f;
            }
        }
        EXPECT_GE(whole, 15) << "word " << i << " (" << text.at(kTextFlowWords[i].mesh)
                             << ") whole in " << whole << " frames at 30 fps";
        // Read while it is still news: seen within 0.8 s of reaching full size.
        EXPECT_GE(firstWhole, 0);
        EXPECT_LE(firstWhole - firstGrown, 24) << "word " << i;
    }
}

TEST(TextFlowWordMeshes, GrownWordsNeverCoverEachOtherAndReadLeftToRight) {
    const Timeline& t = timeline();
    for (int f = 0; f < kFrames; ++f) {
        const auto& row = t.frames[f];
        for (int i = 0; i < kTextFlowWordCount; ++i) {
            for (int j = i + 1; j < kTextFlowWordCount; ++j) {
                const OnScreen &a = row[i], &b = row[j];
                if (!a.grown || !b.grown || !a.visible || !b.visible)
                    continue;
                const bool apart = a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0;
                EXPECT_TRUE(apart)
                    << "words " << i << " and " << j << " overlap at " << frameLocal(f) << " ms";
                if (a.whole && b.whole) {
                    EXPECT_LT(a.x0 + a.x1, b.x0 + b.x1) << "word " << j << " stands left of word "
                                                        << i << " at " << frameLocal(f) << " ms";
                }
            }
        }
    }
}

TEST(TextFlowWordMeshes, OnceTheFirstWordHasGrownNoFrameIsEmptySky) {
    const Timeline& t = timeline();
    // Until 100 ms after the first appear time every word is at scale zero; from the first
    // word's full size on, some word is always in the picture, most of the time a whole one.
    const int from = static_cast<int>(std::ceil((kTextFlowWords[0].appearMs + 320) * 30 / 1000.0));
    int withWhole = 0;
    for (int f = from; f < kFrames; ++f) {
        bool visible = false, whole = false;
        for (const OnScreen& o : t.frames[f]) {
            visible = visible || o.visible;
            whole = whole || (o.grown && o.whole);
        }
        EXPECT_TRUE(visible) << "only sky at " << frameLocal(f) << " ms";
        withWhole += whole ? 1 : 0;
    }
    const double share = static_cast<double>(withWhole) / (kFrames - from);
    EXPECT_GE(share, 0.85);
    std::printf("frames with a whole word: %d of %d (%.0f %%)\n", withWhole, kFrames - from,
                100.0 * share);
}

TEST(TextFlowWordMeshes, PlacedWordsKeepTheShapeOfTheirLetters) {
    // The placement moves and enlarges a word and nothing else: its letters keep their shape
    // and stand upright, as closed solids.
    for (const textflow::WordMesh& w : textflow::wordMeshes()) {
        SCOPED_TRACE(w.text);
        const MeshBuilder plain = textflow::buildWord(font(), w.text);
        const MeshBuilder placed = textflow::buildWord(font(), w.text, w.place);
        ASSERT_EQ(plain.positions().size(), placed.positions().size());
        const XVec3 a0 = plain.positions()[0], b0 = placed.positions()[0];
        for (size_t k = 0; k < plain.positions().size(); ++k) {
            const XVec3 a = plain.positions()[k], b = placed.positions()[k];
            EXPECT_NEAR(b.x - b0.x, (a.x - a0.x) * w.place.size, 1e-4f);
            EXPECT_NEAR(b.y - b0.y, (a.y - a0.y) * w.place.size, 1e-4f);
            EXPECT_NEAR(b.z - b0.z, (a.z - a0.z) * w.place.size, 1e-4f);
        }
        const kit::MeshReport r = kit::checkMesh(placed);
        EXPECT_TRUE(r.closed()) << r.describe();
        EXPECT_EQ(r.facesAgainstNormals, 0u) << r.describe();
    }
    // The scene's grown word is the one the placement undoes.
    const lv::math::Matrix world = textFlowWordWorld(0, kTextFlowFullScale);
    EXPECT_FLOAT_EQ(world.m[0][0], textflow::kFullScale * std::cos(textflow::kFullTurn));
    EXPECT_FLOAT_EQ(world.m[2][0], textflow::kFullScale * std::sin(textflow::kFullTurn));
}

}  // namespace
