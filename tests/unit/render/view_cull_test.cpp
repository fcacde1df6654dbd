#include "render/view_cull.h"

#include <gtest/gtest.h>

#include "motion/projection.h"

namespace {

using lv::math::Matrix;
using lv::math::Vec3;

// The eye at the origin looking along +z, 90 degrees high, 16:9: at distance 10 the picture
// spans y from -10 to 10 and x from -17.8 to 17.8.
Matrix viewProjection() {
    Matrix view;
    lv::math::matrixLookAtLH(&view, Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0});
    Matrix out;
    return *lv::math::matrixMultiply(&out, view, sceneProjection(1.5707964f, 0.1f));
}

TEST(BoxOutsideView, OnlyBoxesWhollyBeyondOneSideAreRuledOut) {
    struct Case {
        const char* what;
        Vec3 min, max;
        bool outside;
    };
    const Case cases[] = {
        {"in the middle of the picture", {-1, -1, 9}, {1, 1, 11}, false},
        {"far to the left", {-40, -1, 9}, {-30, 1, 11}, true},
        {"far to the right", {30, -1, 9}, {40, 1, 11}, true},
        {"above the top", {-1, 12, 9}, {1, 14, 11}, true},
        {"below the bottom", {-1, -14, 9}, {1, -12, 11}, true},
        {"across the left side", {-19, -1, 9}, {-17, 1, 11}, false},
        {"beside the top side by less than the margin", {-1, 10.0004f, 10}, {1, 10.5f, 10}, false},
        {"left and below, but across the bottom-left corner's sides",
         {-19, -11, 9},
         {-17, -9, 11},
         false},
        // Left of the picture at its near end, inside it at its far end.
        {"reaching from beside into the view", {-30, -1, 9}, {-20, 1, 40}, false},
        {"wholly behind the eye", {-1, -1, -11}, {1, 1, -9}, true},
        {"around the eye", {-1, -1, -1}, {1, 1, 1}, false},
        {"a flat box (a quad) in view", {-1, -1, 10}, {1, 1, 10}, false},
    };
    const Matrix m = viewProjection();
    for (const Case& c : cases) {
        EXPECT_EQ(boxOutsideView(c.min, c.max, m), c.outside) << c.what;
    }
}

}  // namespace
