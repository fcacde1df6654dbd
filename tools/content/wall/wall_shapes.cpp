#include "wall/wall_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/font.h"
#include "kit/surface_kind.h"

namespace wall {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// ---------------------------------------------------------------------------------------------
// The rod.

// The corners lie on the round rod, at the angles the wall's first rods had theirs, so that the
// side's outline is theirs from every direction.
constexpr float kCornerRadius = kRodRadius;
constexpr int kDomeSteps = 2;  // steps from a tip to the side: one ring at 45 degrees

struct Ring {
    float x;       // along the axis
    float radius;  // of the corners; 0 on the axis
    float nx;      // the normal's part along the axis; the rest points away from it
    float nr;
    float arc;  // the round capsule's surface distance from the front tip
};

}  // namespace

MeshBuilder buildRod() {
    MeshBuilder mesh;
    XMaterial glass{"RodGlass", {0.5f, 0.42f, 0.36f, 1.0f}, 32.0f, {0.7f, 0.7f, 0.7f}, {0, 0, 0},
                    ""};
    const uint32_t material = mesh.addMaterial(glass);
    const float r = kRodRadius, quarter = 0.5f * kPi * r;
    // v carries the distance over the surface from the front tip, the back tip being 1.
    const float length = kRodBack - kRodFront;
    const float whole = 2.0f * quarter + length - 2.0f * r;
    // From the front tip round the front dome, along the side and round the back dome to the
    // back tip: rings every 90 / kDomeSteps degrees on each dome.
    std::vector<Ring> rings;
    for (int k = 0; k <= kDomeSteps; ++k) {
        const float phi = 0.5f * kPi * static_cast<float>(k) / kDomeSteps;
        rings.push_back({kRodFront + r * (1.0f - std::cos(phi)), kCornerRadius * std::sin(phi),
                         -std::cos(phi), std::sin(phi), r * phi});
    }
    for (int k = 0; k <= kDomeSteps; ++k) {
        const float phi = 0.5f * kPi * static_cast<float>(k) / kDomeSteps;
        rings.push_back({kRodBack - r + r * std::sin(phi), kCornerRadius * std::cos(phi),
                         std::sin(phi), std::cos(phi), quarter + length - 2.0f * r + r * phi});
    }
    rings.front().radius = 0.0f;
    rings.back().radius = 0.0f;
    const int kRings = static_cast<int>(rings.size());
    constexpr uint32_t kPerRing = kRodSides + 1;  // the seam repeated for u
    for (const Ring& ring : rings) {
        for (uint32_t s = 0; s < kPerRing; ++s) {
            const float angle = 2.0f * kPi * static_cast<float>(s) / kRodSides;
            const float cy = std::cos(angle), cz = std::sin(angle);
            mesh.addVertex({ring.x, ring.radius * cy, ring.radius * cz},
                           {ring.nx, ring.nr * cy, ring.nr * cz}, static_cast<float>(s) / kRodSides,
                           kit::surfaceV(0, ring.arc / whole));
        }
    }
    for (int k = 0; k + 1 < kRings; ++k) {
        for (uint32_t s = 0; s < kRodSides; ++s) {
            const uint32_t a = static_cast<uint32_t>(k) * kPerRing + s;
            const uint32_t b = a + 1, c = a + kPerRing + 1, d = a + kPerRing;
            const float angle = 2.0f * kPi * (static_cast<float>(s) + 0.5f) / kRodSides;
            const float nx = rings[k].nx + rings[k + 1].nx, nr = rings[k].nr + rings[k + 1].nr;
            const XVec3 outward{nx, nr * std::cos(angle), nr * std::sin(angle)};
            if (rings[k].radius == 0.0f)
                mesh.addTriangle(a, c, d, material, outward);
            else if (rings[k + 1].radius == 0.0f)
                mesh.addTriangle(a, b, c, material, outward);
            else
                mesh.addQuad(a, b, c, d, material, outward);
        }
    }
    return mesh;
}

// ---------------------------------------------------------------------------------------------
// The running text.

namespace {

// The wall is 32 rods across and 24 high: capitals 16 rows tall, condensed so that a letter and
// its gap take about 15 columns and two letters or a little more stand on the wall at once.
// Strokes come out two or three rods wide, so a letter never hangs on a single lit rod, and a
// dark column or more parts neighbouring letters.
constexpr float kTextPixelHeight = 25.0f;  // capitals 16 rows tall
constexpr float kBaseline = 20.0f;         // four dark rows above them, three below
constexpr float kWidthScale = 0.78f;
constexpr float kTracking = 3.0f;
// The words are spread over what the wall shows: the first letter stands on the wall's far side
// when the scene begins, the last is still on the wall when it ends, and the gaps between words
// are a little wider than the wall, so each word leaves before the next one comes.
constexpr float kTextMargin = 8.0f;  // columns before the first letter and after the last
constexpr float kMinWordGap = 36.0f;
// The wall opens on picture columns 1001 to 1032 (mod the width) and moves one column every
// 20 ms: with a width of 1001, picture column 0 stands on rod column 31 (the side nearest the
// camera) when the scene begins, and the 547 columns the wall shows in its 10.3 s pass once.
constexpr float kColumnsShown = static_cast<float>(kScrollerColumnsShown);

// Rods are lamps, not pixels of a smooth picture: a half-covered rod would blur a stroke that is
// only two rods wide, so coverage is pushed to nearly on or off.
float rodLevel(float coverage) {
    const float t = std::clamp((coverage - 0.38f) / 0.16f, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

kit::Image buildScroller() {
    const kit::Font font("DejaVuSans-Bold.ttf");
    float words = 0.0f;
    for (const char* word : kScrollerWords)
        words += font.measure(word, kTextPixelHeight, kTracking, kWidthScale);
    const float gaps = static_cast<float>(std::size(kScrollerWords) - 1);
    const float gap = std::floor((kColumnsShown - 2.0f * kTextMargin - words) / gaps);
    if (gap < kMinWordGap)
        throw std::runtime_error("scroller.png: the words are " + std::to_string(words) +
                                 " pixels wide, too wide to pass one by one on the wall");
    float x = kTextMargin;

    kit::Mask text(kScrollerWidth, kScrollerHeight);
    for (const char* word : kScrollerWords) {
        font.draw(text, word, x, kBaseline, kTextPixelHeight, kTracking, kWidthScale);
        x = std::round(x + font.measure(word, kTextPixelHeight, kTracking, kWidthScale) + gap);
    }
    kit::Image img(kScrollerWidth, kScrollerHeight);
    img.fill(kit::Rgb{0.0f, 0.0f, 0.0f});
    for (int py = 0; py < kScrollerHeight; ++py)
        for (int px = 0; px < kScrollerWidth; ++px) {
            const float v = rodLevel(text.get(px, py));
            float* p = img.at(px, py);
            p[0] = p[1] = p[2] = v;
        }
    return img;
}

}  // namespace wall
