#include "text_flow/text_flow_words.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "kit/raster.h"

namespace textflow {

const std::vector<WordMesh>& wordMeshes() {
    constexpr float kBack = 12.0f;
    // Read in the scene's order the line is "when the sun goes down the city wakes and the beat
    // goes on and on so dance dance dance tonight".
    // Ahead, back and down in scene units (see WordPlacement): found by flying the scene's
    // camera over the line at 30 fps, each word where the view reaches it soon after it has
    // grown and holds it longest, neighbours in other rows; "dance" a little smaller, since its
    // three copies stand only 6 units apart. "tonight" waits in front of the camera's resting
    // place at the end of its flight.
    static const std::vector<WordMesh> words = {
        {"textflow_01.X", "when", {17.5f, kBack, 3.0f}},
        {"textflow_02.X", "the", {12.5f, kBack, 1.0f}},
        {"textflow_03.X", "sun", {29.5f, kBack, 2.0f}},
        {"textflow_04.X", "goes", {30.5f, kBack, 3.0f}},
        {"textflow_05.X", "down", {33.0f, kBack, 2.0f}},
        {"textflow_06.X", "the", {38.5f, kBack, 2.0f}},
        {"textflow_07.X", "city", {38.0f, kBack, -1.0f}},
        {"textflow_08.X", "wakes", {35.5f, kBack, 2.0f}},
        {"textflow_09.X", "and", {33.0f, kBack, 0.0f}},
        {"textflow_10.X", "the", {28.0f, kBack, 2.0f}},
        {"textflow_11.X", "beat", {29.0f, kBack, 3.0f}},
        {"textflow_12.X", "goes", {26.0f, kBack, -2.0f}},
        {"textflow_13.X", "on", {23.0f, kBack, 1.0f}},
        {"textflow_14.X", "and", {19.5f, kBack, 3.0f}},
        {"textflow_16.X", "so", {18.0f, kBack, 2.0f}},
        {"textflow_17.X", "dance", {16.5f, kBack, 3.0f, 1.3f}},
        {"textflow_18.X", "tonight", {88.0f, kBack, 2.0f}},
    };
    return words;
}

kit::Outline wordOutline(const kit::Font& font, const std::string& text) {
    float advance = 0.0f;
    kit::Outline outline = font.textOutline(text, kFaceHeight, kTolerance, 0.0f, &advance);
    const kit::Bounds2 box = kit::bounds(outline);
    // The middle of the lower-case letters, the same for every word so the line keeps one
    // baseline.
    const kit::Bounds2 x = kit::bounds(font.textOutline("x", kFaceHeight, kTolerance));
    const float cx = 0.5f * (box.minX + box.maxX);
    const float cy = 0.5f * (x.minY + x.maxY);
    for (kit::Contour& c : outline.contours) {
        for (kit::Point2& p : c) {
            p.x -= cx;
            p.y -= cy;
        }
    }
    return outline;
}

kit::ExtrudeFrame wordFrame() {
    kit::ExtrudeFrame frame;
    frame.origin = {0.0f, -0.5f * kDepth, 0.0f};
    frame.xAxis = {1.0f, 0.0f, 0.0f};
    frame.yAxis = {0.0f, 0.0f, -1.0f};
    frame.depthAxis = {0.0f, 1.0f, 0.0f};
    return frame;
}

kit::ExtrudeFrame wordFrame(const WordPlacement& place) {
    // Undo what the scene does to a grown word (scale, then the turn about y) so that the
    // word's centre lands at `place`; the letters themselves keep the scene's slight turn.
    const float c = std::cos(kFullTurn), s = std::sin(kFullTurn);
    const float x = (place.ahead * c - place.down * s) / kFullScale;
    const float z = (place.ahead * s + place.down * c) / kFullScale;
    const float k = place.size;
    kit::ExtrudeFrame frame;
    frame.origin = {x, place.back / kFullScale - 0.5f * kDepth * k, z};
    frame.xAxis = {k, 0.0f, 0.0f};
    frame.yAxis = {0.0f, 0.0f, -k};
    frame.depthAxis = {0.0f, k, 0.0f};
    return frame;
}

namespace {

MeshBuilder extrudeWord(const kit::Font& font, const std::string& text, const WordPlacement& place,
                        bool placed) {
    MeshBuilder mesh;
    const float gold[4] = {1.0f, 190.0f / 255.0f, 50.0f / 255.0f, 1.0f};
    XMaterial face{"WordFace", {}, 40.0f, {0.9f, 0.8f, 0.5f}, {0, 0, 0}, ""};
    XMaterial side{"WordSide", {}, 24.0f, {0.7f, 0.6f, 0.4f}, {0, 0, 0}, ""};
    for (int i = 0; i < 4; ++i) {
        face.diffuse[i] = gold[i];
        side.diffuse[i] = gold[i] * (i < 3 ? 0.8f : 1.0f);
    }
    mesh.addMaterial(face);
    mesh.addMaterial(side);

    kit::ExtrudeOptions options;
    options.depth = kDepth;
    // Glyph strokes may overlap (kerned pairs, composite glyphs): nonzero merges them.
    options.rule = kit::WindingRule::NonZero;
    options.smoothAngle = kSmoothAngle;
    options.capMaterial = kFaceMaterial;
    options.sideMaterial = kSideMaterial;
    options.capKind = 0;
    options.sideKind = 1;
    // The faces' v runs over the face's full height (descender to ascender), the same for
    // every word, so that their shading lines up along the line.
    const kit::Outline outline = wordOutline(font, text);
    const kit::Outline tall = wordOutline(font, "dg");
    kit::Bounds2 uvBox = kit::bounds(outline);
    uvBox.minY = kit::bounds(tall).minY;
    uvBox.maxY = kit::bounds(tall).maxY;
    options.capUvBox = &uvBox;
    const kit::ExtrudeResult r =
        kit::extrudeOutline(mesh, outline, placed ? wordFrame(place) : wordFrame(), options);
    if (!r.ok)
        throw std::runtime_error("word \"" + text + "\": " + r.reason);
    return mesh;
}

}  // namespace

MeshBuilder buildWord(const kit::Font& font, const std::string& text) {
    return extrudeWord(font, text, {}, false);
}

MeshBuilder buildWord(const kit::Font& font, const std::string& text, const WordPlacement& place) {
    return extrudeWord(font, text, place, true);
}

namespace {

void disc(kit::Mask& m, float cx, float cy, float r, float v) {
    for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y) {
        for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
            const float d =
                std::sqrt((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy));
            const float cover = std::clamp(r - d + 0.5f, 0.0f, 1.0f) * v;
            if (cover > 0.0f)
                m.set(x, y, std::min(1.0f, m.get(x, y) + cover));
        }
    }
}

}  // namespace

kit::Image background() {
    constexpr int W = 768, H = 432;
    kit::Image img(W, H);
    // Night above, a violet glow low behind the words, dark below.
    kit::verticalGradient(img, {{0.0f, {0.015f, 0.02f, 0.06f}},
                                {0.45f, {0.06f, 0.04f, 0.14f}},
                                {0.68f, {0.17f, 0.07f, 0.19f}},
                                {1.0f, {0.03f, 0.02f, 0.06f}}});
    kit::Lcg rng{20261218u};

    // Far lights out of focus: large soft discs in cool and warm tints.
    kit::Mask bokehCool(W, H), bokehWarm(W, H);
    for (int i = 0; i < 26; ++i) {
        const float x = rng.next() * W, y = H * (0.3f + 0.55f * rng.next());
        const float r = 8.0f + 26.0f * rng.next();
        disc(i % 3 == 0 ? bokehWarm : bokehCool, x, y, r, 0.35f + 0.4f * rng.next());
    }
    kit::paint(img, kit::blurred(bokehCool, 3), {0.25f, 0.4f, 0.8f}, {0.4f, 0.3f, 0.75f}, 0.22f);
    kit::paint(img, kit::blurred(bokehWarm, 3), {0.9f, 0.45f, 0.35f}, {0.8f, 0.35f, 0.5f}, 0.18f);

    // Streaks of light along the line of flight.
    kit::Mask streaks(W, H);
    for (int i = 0; i < 14; ++i) {
        const int y = static_cast<int>(H * (0.5f + 0.3f * rng.next()));
        const int x0 = static_cast<int>(rng.next() * W * 0.8f);
        const int length = 60 + static_cast<int>(rng.next() * 260.0f);
        streaks.fillRect(x0, y, x0 + length, y + 1, 0.5f + 0.5f * rng.next());
    }
    kit::paint(img, kit::blurred(streaks, 2), {0.7f, 0.5f, 0.9f}, {0.9f, 0.55f, 0.7f}, 0.35f);

    // Stars in the upper half.
    kit::Mask stars(W, H);
    for (int i = 0; i < 180; ++i) {
        const float x = rng.next() * W, y = rng.next() * rng.next() * H * 0.6f;
        disc(stars, x, y, 0.6f + 0.8f * rng.next() * rng.next(), 0.3f + 0.7f * rng.next());
    }
    kit::paint(img, stars, {0.85f, 0.85f, 1.0f}, {0.8f, 0.7f, 0.9f}, 0.8f);
    return img;
}

}  // namespace textflow
