// Flat outlines: closed polygons in a plane (glyph shapes, logo shapes), the input of
// kit::extrudeOutline. x to the right, y up.
#pragma once

#include <cstddef>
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

// Twice-halved shoelace sum: positive for a counter-clockwise contour (x right, y up).
inline double signedArea(const Contour& c) {
    double a = 0.0;
    for (size_t i = 0; i < c.size(); ++i) {
        const Point2& p = c[i];
        const Point2& q = c[(i + 1) % c.size()];
        a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return 0.5 * a;
}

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
