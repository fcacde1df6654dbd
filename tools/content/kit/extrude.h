// Solid shapes from flat outlines: an outline with holes (glyphs, logo shapes) is filled by the
// GLU tessellator and extruded into a closed solid with a front cap, a back cap and side walls.
//
// Contours may run in either direction and may overlap or cross one another. Which areas are
// filled follows the winding rule: Odd fills areas enclosed by an odd number of contours, so a
// contour inside another is a hole whatever the direction of either; NonZero fills every area
// whose winding number is not zero, so a hole must run against the contour around it (as in
// TrueType glyphs, whose overlapping strokes it merges instead of punching them out).
//
// Before the walls are built the tessellator reduces the filled area to its boundary, so the
// walls follow the outline of what is filled (crossings resolved, overlaps merged) and meet the
// caps edge for edge. Faces are wound by MeshBuilder's convention (front = outside).
#pragma once

#include <cstdint>
#include <string>

#include "kit/mesh_builder.h"
#include "kit/outline.h"

namespace kit {

enum class WindingRule { Odd, NonZero };

// Where the outline lies in the mesh: outline point (x, y) at depth d is
// origin + x * xAxis + y * yAxis + d * depthAxis. The axes should be orthogonal; the front cap
// (d = 0) faces -depthAxis, the back cap (d = depth) faces +depthAxis.
struct ExtrudeFrame {
    XVec3 origin{0.0f, 0.0f, 0.0f};
    XVec3 xAxis{1.0f, 0.0f, 0.0f};
    XVec3 yAxis{0.0f, 1.0f, 0.0f};
    XVec3 depthAxis{0.0f, 0.0f, 1.0f};
};

struct ExtrudeOptions {
    float depth = 0.1f;  // along depthAxis, in units of the frame's axes
    WindingRule rule = WindingRule::Odd;
    // Side walls are flat-shaded at joints that turn by this angle (radians) or more and share
    // one smooth normal across gentler joints (flattened curves). 0 = every joint flat.
    float smoothAngle = 0.0f;
    uint32_t capMaterial = 0;
    uint32_t sideMaterial = 0;
    // Surface kinds (kit/surface_kind.h). Caps: u and v's local part span the outline's
    // bounds (x left to right, y bottom to top; see capUvBox). Sides: u runs along each contour
    // (0..1), v's local part from the front (0) to the back (1).
    int capKind = 0;
    int sideKind = 1;
    // When set, the caps' u and v span this box instead of the outline's own bounds (so that
    // several solids share one mapping, as the words of a line share their baseline).
    const Bounds2* capUvBox = nullptr;
    // Points closer than this (outline units) are one point.
    float weld = 1e-6f;
};

struct ExtrudeResult {
    bool ok = false;
    std::string reason;       // why the outline was refused (empty when ok)
    size_t capTriangles = 0;  // per cap
    size_t sideQuads = 0;
    size_t boundaryContours = 0;  // contours of the filled area's boundary
};

// Adds the solid to `mesh`. Degenerate input (no contours, a contour of fewer than three
// distinct points or of no area, coordinates that are not finite, a depth that is not
// positive, an outline that fills nothing under the rule) is refused with a reason, and then
// nothing is added.
ExtrudeResult extrudeOutline(MeshBuilder& mesh, const Outline& outline, const ExtrudeFrame& frame,
                             const ExtrudeOptions& options);

}  // namespace kit
