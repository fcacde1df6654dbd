// Mesh shapes on MeshBuilder: grids, lathes, tubes swept along curves, chamfered boxes.
//
// Every shape adds its own vertices and faces to the builder, faces wound so that their front
// is the outside (MeshBuilder's convention), with texture coordinates u = the surface's own
// coordinate around or across it and v = kit::surfaceV(kind, along) (see surface_kind.h).
#pragma once

#include <cstdint>
#include <vector>

#include "kit/mesh_builder.h"

namespace kit {

// A flat rectangle origin + s * edgeU + t * edgeV (s, t in 0..1) split into cellsU x cellsV
// quads, facing `facing` (its normal is the unit vector of cross(edgeU, edgeV) or its opposite,
// whichever agrees with `facing`). u runs 0..1 along edgeU, v's local part along edgeV.
void addGrid(MeshBuilder& mesh, XVec3 origin, XVec3 edgeU, XVec3 edgeV, int cellsU, int cellsV,
             uint32_t material, int kind, XVec3 facing);

// A profile of (radius, height) points turned about an axis through `base` along `axis`.
// Points with radius 0 close the solid on the axis; a profile that starts and ends on the
// axis gives a closed solid. Smooth normals from the profile's tangents, facing away from the
// axis side the profile bulges to (outward for a convex profile). `segments` around.
struct ProfilePoint {
    float radius;
    float height;
};
void addLathe(MeshBuilder& mesh, const std::vector<ProfilePoint>& profile, int segments, XVec3 base,
              XVec3 axis, uint32_t material, int kind);

// A tube of `radius` with `sides` sides swept along the polyline `curve`. The cross-section's
// frame is carried along the curve by parallel transport (it never flips, whatever the curve's
// curvature); on a closed curve the remaining twist is spread evenly over the length so the
// last ring meets the first. Smooth normals point away from the curve. An open tube gets flat
// caps when `caps` is set (closed solid) and stays open otherwise.
void addSweptTube(MeshBuilder& mesh, const std::vector<XVec3>& curve, bool closed, float radius,
                  int sides, uint32_t material, int kind, bool caps = true);

// An axis-aligned box from lo to hi whose twelve edges are bevelled by `chamfer` (less than
// half the shortest side): six faces, twelve bevels, eight corner triangles, flat-shaded.
void addChamferedBox(MeshBuilder& mesh, XVec3 lo, XVec3 hi, float chamfer, uint32_t material,
                     int kind);

}  // namespace kit
