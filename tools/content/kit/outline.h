// Flat outlines: closed polygons in a plane (glyph shapes, logo shapes), the input of
// kit::extrudeOutline. x to the right, y up.
#pragma once

#include <vector>

namespace kit {

struct Point2 {
    float x = 0.0f, y = 0.0f;
};

// A closed polygon: the last point joins the first (it is not repeated).
using Contour = std::vector<Point2>;

struct Outline {
    std::vector<Contour> contours;
};

struct Bounds2 {
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    bool empty = true;
};

inline Bounds2 bounds(const Outline& outline) {
    Bounds2 b;
    for (const Contour& c : outline.contours) {
        for (const Point2& p : c) {
            if (b.empty) {
                b = {p.x, p.y, p.x, p.y, false};
                continue;
            }
            b.minX = p.x < b.minX ? p.x : b.minX;
            b.minY = p.y < b.minY ? p.y : b.minY;
            b.maxX = p.x > b.maxX ? p.x : b.maxX;
            b.maxY = p.y > b.maxY ? p.y : b.maxY;
        }
    }
    return b;
}

}  // namespace kit
