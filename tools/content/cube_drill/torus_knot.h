// The CubeDrill scene's meshes: the golden (p, q) torus knot it draws and the chamfered cube it
// keeps. Built here without the tool's registry so that tests can build and examine them.
#pragma once

#include <vector>

#include "kit/mesh_builder.h"

namespace cubedrill {

// A knot that winds `p` times about the Z axis and `q` times through the hole of the torus it
// lies on. Sized for the scene's eight orbits: the outer edge (major + minor + tube radius)
// stays clear of the highest eyes (2.8 above the centre, 0.5 off the axis) and the hole's edge
// (major - minor - tube radius) clear of the eye that sits inside the hole, both by more than
// the camera's near plane, so no orbit sees the tube cut open.
struct TorusKnotShape {
    int p;
    int q;
    float majorRadius;  // scene units, Z axis to the centre of the torus's tube
    float minorRadius;  // scene units, from there to the knot's curve
    float tubeRadius;   // scene units, the drawn tube around the curve
    int rings;          // cross-sections along the curve
    int sides;          // segments around the tube
};
// Rings and sides: from the closest view (the eye in the hole, 0.58 units from the tube) the true
// surface stays within a pixel of the mesh at 1280 x 720.
inline constexpr TorusKnotShape kTorusKnot{2, 3, 1.35f, 0.34f, 0.22f, 320, 44};

// The knot's curve at parameter t (radians, one closed loop over 0..2 pi).
XVec3 torusKnotPoint(const TorusKnotShape& shape, float t);
// `shape.rings` points evenly spaced in t, the first not repeated at the end.
std::vector<XVec3> torusKnotCurve(const TorusKnotShape& shape);

// "torusknot.x": the tube swept along the curve, smooth normals, one golden material.
MeshBuilder buildTorusKnot(const TorusKnotShape& shape = kTorusKnot);
// "chamfcube.x": a unit cube with bevelled edges.
MeshBuilder buildChamferedCube();

}  // namespace cubedrill
