// The light wall's content, built on the content kit: "rod.x" (one rod of the wall) and
// "scroller.png" (the running text the wall shows, one picture column per rod column).
#pragma once

#include <cstdint>
#include <vector>

#include "kit/mesh_builder.h"
#include "kit/raster.h"
#include "motion/wall_motion.h"

namespace wall {

// The rod in its own coordinates: a capsule along +x, its rounded front facing the camera's
// side of the wall (-x). The wall places kWallColumns x kWallRows of them 0.15 apart.
constexpr float kRodRadius = 0.05f;  // a 0.05 gap between neighbouring rods
constexpr float kRodFront = -0.02f;  // x of the front tip
constexpr float kRodBack = 0.2f;     // x of the back tip
constexpr int kRodSides = 12;        // around the axis

// The rod: a capsule of 12 sides whose rounded ends have one ring between the tip and the
// side, with the round capsule's own normals at every vertex so the shading is round where the
// outline has corners. Its v carries kind 0 and, as its local part, the distance over the
// surface from the front tip (0) to the back tip (1). 96 triangles.
MeshBuilder buildRod();

// The running text: kScrollerWidth x 24 pixels, white letters on black, read for their red byte.
// The words pass one after another, each leaving the wall before the next one comes, within the
// kScrollerColumnsShown columns the wall shows in its window.
constexpr int kScrollerWidth = 1001;
constexpr int kScrollerHeight = kWallRows;  // the rows the wall reads
constexpr int kScrollerColumnsShown = 547;
inline constexpr const char* kScrollerWords[] = {"QUORVELL", "PRESENTS", "LUMENVALE"};
kit::Image buildScroller();

}  // namespace wall
