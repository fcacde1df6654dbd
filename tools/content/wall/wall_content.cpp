// "rod.x" and "scroller.png": one rod of the light wall and the running text it shows.
//
// The rod is a capsule along +x whose front cap faces the camera's side of the wall (-x); the
// wall places 32 x 24 of them 0.15 apart. Its v carries kind 0 and, as its local part, the
// distance along the rod from the front tip (0) to the back tip (1): wall.fx makes the front
// glow hardest.
//
// The picture is only read for its red byte, rows 0 to 23, one column per rod column. The
// wall opens on picture columns 1001 to 1032 (mod the width) and moves one column every 20 ms,
// so with a width of 1001 picture column 0 stands on the wall's left edge (rod column 31, the
// side nearest the camera) when the scene begins, and the 547 columns the wall shows in its
// 10.3 s pass over the words once, the last letter filling the wall as the window closes.
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "content.h"
#include "kit/font.h"
#include "kit/mesh_builder.h"
#include "kit/mesh_checks.h"
#include "kit/raster.h"
#include "kit/shapes.h"
#include "motion/wall_motion.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// ---------------------------------------------------------------------------------------------
// The rod.

constexpr float kRodRadius = 0.05f;  // the wall's spacing is 0.15: a 0.05 gap between rods
constexpr float kRodLength = 0.22f;  // tip to tip
constexpr float kRodFront = -0.02f;  // x of the front tip, in the rod's own coordinates
constexpr int kCapSteps = 4;         // profile steps per rounded end
constexpr int kRodSegments = 12;     // around

std::vector<uint8_t> buildRod() {
    MeshBuilder mesh;
    XMaterial glass{"RodGlass", {0.5f, 0.42f, 0.36f, 1.0f}, 32.0f, {0.7f, 0.7f, 0.7f}, {0, 0, 0},
                    ""};
    const uint32_t material = mesh.addMaterial(glass);

    // From the front tip on the axis round the front cap, along the side, round the back cap.
    std::vector<kit::ProfilePoint> profile;
    for (int k = 0; k <= kCapSteps; ++k) {
        const float phi = 0.5f * kPi * static_cast<float>(k) / kCapSteps;
        profile.push_back({kRodRadius * std::sin(phi), kRodRadius * (1.0f - std::cos(phi))});
    }
    for (int k = 0; k <= kCapSteps; ++k) {
        const float phi = 0.5f * kPi * static_cast<float>(k) / kCapSteps;
        profile.push_back(
            {kRodRadius * std::cos(phi), kRodLength - kRodRadius + kRodRadius * std::sin(phi)});
    }
    profile.front().radius = 0.0f;
    profile.back().radius = 0.0f;
    kit::addLathe(mesh, profile, kRodSegments, XVec3{kRodFront, 0.0f, 0.0f},
                  XVec3{1.0f, 0.0f, 0.0f}, material, 0);

    const kit::MeshReport report = kit::checkMesh(mesh);
    if (!report.closed() || report.facesAgainstNormals != 0 || report.misorientedEdges != 0)
        throw std::runtime_error("rod.x is not a closed, outward-facing solid: " +
                                 report.describe());
    return mesh.writeBinaryX("Rod");
}

// ---------------------------------------------------------------------------------------------
// The running text.

constexpr int kScrollerWidth = 1001;
constexpr int kScrollerHeight = kWallRows;  // the rows the wall reads
constexpr float kTextPixelHeight = 30.0f;   // capitals about 19 rows tall
constexpr float kBaseline = 21.5f;          // two dark rows above and below the capitals
constexpr float kTracking = 1.0f;           // keeps neighbouring letters a rod apart
// The camera opens almost in the wall's plane, next to its nearest rods: they start dark, and
// the first letter lights the rods a little further in, where the eye can take it in.
constexpr float kTextStart = 8.0f;
constexpr const char* kText = "QUORVELL PRESENTS LUMENVALE";

std::vector<uint8_t> buildScroller() {
    const kit::Font font("DejaVuSans-Bold.ttf");
    const float width = font.measure(kText, kTextPixelHeight, kTracking);
    // The wall shows 547 columns in its window; words past that would never be seen.
    if (kTextStart + width > 547.0f)
        throw std::runtime_error("scroller.png: the text is " + std::to_string(width) +
                                 " pixels wide, more than the wall shows");

    kit::Image img(kScrollerWidth, kScrollerHeight);
    img.fill(kit::Rgb{0.0f, 0.0f, 0.0f});
    kit::Mask text(kScrollerWidth, kScrollerHeight);
    font.draw(text, kText, kTextStart, kBaseline, kTextPixelHeight, kTracking);
    kit::paint(img, text, kit::Rgb{1.0f, 0.9f, 0.7f}, kit::Rgb{1.0f, 0.8f, 0.55f});
    return kit::encodePng(img, false);
}

void generate(const ContentContext&, std::vector<ContentFile>& out) {
    out.push_back({"rod.x", buildRod(), false});
    out.push_back({"scroller.png", buildScroller(), false});
}

const ContentGenerator generator("wall", 56, generate);

}  // namespace
