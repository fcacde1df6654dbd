// Whether a mesh's draw can leave anything in the picture: its bounding box against the sides
// of the view. A draw that this rules out would have been clipped away whole by the device, so
// skipping it changes no pixel.
#pragma once

#include "platform/math/math3d.h"

// True when the box from `min` to `max` (model space), carried into clip space by
// `worldViewProj` (row vectors: v * M), lies wholly beyond one side of the picture: left,
// right, top or bottom, in the homogeneous sense the device clips in (so a box wholly behind
// the eye is ruled out too). Near and far are not tested: a box that only they would rule out
// is drawn and clipped by the device. The box is taken a little larger than given, so that a
// vertex on its face is never lost to rounding.
bool boxOutsideView(const lv::math::Vec3& min, const lv::math::Vec3& max,
                    const lv::math::Matrix& worldViewProj);
