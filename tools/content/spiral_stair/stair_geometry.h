// The spiral stair of "stairs2.x": two flights of stone steps winding about the Z axis around
// an open well, half a turn apart (a double helix, so that the camera in the well always has a
// flight in view), each with an iron railing along its outer edge. The flights climb towards -z:
// the camera looks out and a little towards +z, so it sees the treads from above.
//
// Each step is a closed block (an annular sector); the railing's balusters and handrail are
// closed tubes. The effect tells the surfaces apart by their kind (integer part of v):
#pragma once

#include "kit/mesh_builder.h"

namespace spiral_stair {

enum Kind : int {
    kTread = 0,  // the step's top, u across the step (0 at the well), v from its nosing back
    kRiser = 1,  // the step's front, facing the step below, v from the nosing down
    kStone = 2,  // sides, undersides and backs of the steps
    kIron = 3,   // balusters and handrail
};

// Sizes in scene units. The camera circles the axis at radius 0.6, height -0.8, with its near
// plane 0.5 ahead: the well is wide enough that it never stands in a step or cuts one.
constexpr int kFlights = 2;
constexpr int kStepsPerTurn = 48;     // per flight
constexpr int kStepCount = 96;        // per flight
constexpr float kWellRadius = 1.3f;   // the steps' inner edge
constexpr float kOuterRadius = 3.4f;  // the steps' outer edge
constexpr float kRise = 0.125f;       // height between two treads
constexpr float kTopTreadZ = -4.0f;   // the highest tread (the stair climbs towards -z)

// Adds the whole stair: material 0 the stone steps, material 1 the iron railing.
void buildStair(MeshBuilder& mesh);

}  // namespace spiral_stair
