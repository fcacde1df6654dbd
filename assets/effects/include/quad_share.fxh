// quad_share.fxh: values shared between the four pixels of a 2 x 2 quad.
//
// Fragments are shaded in 2 x 2 quads and derivatives are the differences between a quad's
// lanes, so a value that one lane fetched reaches the others for the price of a subtraction. A
// pass that reads its neighbours' texels can fetch a texel once per quad instead of once per
// pixel: on a software rasterizer, where every fetch is paid for in instructions, that is most
// of a pass's cost. Derivatives hold only where every lane of the quad runs: use these before
// any branch that can differ between them.
//
// Macros, since common code also reaches vertex programs, which have no derivatives; they are
// expanded only in the fragment programs that use them.
glsl common {
    // This pixel's lane in its quad: 0 for the lower window coordinate of its pair, 1 for the
    // higher, per axis. Across a pair (a, a + 1) the derivative of a * a is 2a + 1, which names
    // the pair's first pixel without assuming where quads start.
    #define quadFirst(f) ((vec2(dFdx((f).x * (f).x), dFdy((f).y * (f).y)) - 1.0) * 0.5)
    #define quadLane() vec2(notEqual(floor(gl_FragCoord.xy), quadFirst(floor(gl_FragCoord.xy))))

    // What the other lane of the pair holds of v (float or vector), horizontally or vertically.
    #define fromLaneX(v, lane) ((v) + (1.0 - 2.0 * (lane).x) * dFdx(v))
    #define fromLaneY(v, lane) ((v) + (1.0 - 2.0 * (lane).y) * dFdy(v))
}
