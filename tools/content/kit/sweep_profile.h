// A closed 2D cross-section swept along a polyline: road decks with their barriers, kerbs,
// rails. The section lies in the plane across the path, its x to the right of the direction of
// travel and its y up; an open path gets end caps, so every sweep is a closed solid.
//
// The section's frame is carried along the path by parallel transport (it never flips, as in
// kit::addSweptTube), or held level (its x stays horizontal, for decks that must not bank).
// Along the path the surface is smooth; across it each edge of the section is flat-shaded with a
// kind of its own, or the whole section is smooth with the kind of its first edge.
//
// Texture coordinates: u = the distance along the path from its first point (path units, for
// dashes and joints), v = kit::surfaceV(kind, across) with `across` running 0..1 over the edge
// (flat) or over the whole outline (smooth). Caps carry u = the section's x and
// v = kit::surfaceV(capKind, height within the section).
#pragma once

#include <cstdint>
#include <vector>

#include "kit/mesh_builder.h"

namespace kit {

struct SectionCorner {
    float x;       // to the right of the path, path units
    float y;       // up, path units
    int kind = 0;  // surface kind of the edge from this corner to the next
};

enum class SectionShading { Flat, Smooth };
enum class SweepFrame {
    ParallelTransport,  // starts with the section's y towards `up`, then turns only with the path
    Level,  // the section's x stays horizontal: its y is `up` tilted by the path's slope
};

struct SweepOptions {
    SectionShading shading = SectionShading::Flat;
    SweepFrame frame = SweepFrame::Level;
    XVec3 up{0.0f, 1.0f, 0.0f};
    bool closedPath = false;  // the path's last point joins its first (no caps)
    int capKind = 0;
};

// The outline is a simple polygon (at least three corners, either direction, convex or not);
// the path has at least two points (three for a closed path) and no point repeated in a row.
// Throws std::invalid_argument otherwise, or when the path runs along `up` with SweepFrame::Level.
void addSweptSection(MeshBuilder& mesh, const std::vector<SectionCorner>& outline,
                     const std::vector<XVec3>& path, const SweepOptions& options,
                     uint32_t material);

// Triangles (index triples into `outline`) covering a simple polygon, by ear clipping; the
// triples run in the outline's own direction.
std::vector<uint32_t> triangulateOutline(const std::vector<SectionCorner>& outline);

}  // namespace kit
