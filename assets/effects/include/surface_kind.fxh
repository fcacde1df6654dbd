// surface_kind.fxh: what kind of surface a face is. The content tool writes the kind into the
// integer part of v and the surface's own v into its fractional part (kit/surface_kind.h).

glsl common {
    float fx_surfaceKind(vec2 uv) { return floor(uv.y + 0.0005); }
    vec2 fx_surfaceLocal(vec2 uv) { return vec2(uv.x, fract(uv.y + 0.0005)); }
}
