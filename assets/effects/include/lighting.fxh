// lighting.fxh: the light terms the scenes' effects share, all in view space (the eye at the
// origin looking along +z).

glsl common {
    // Diffuse of a light from direction l (unit, pointing to the light).
    float fx_lambert(vec3 n, vec3 l) { return max(dot(n, l), 0.0); }
    // Wrapped diffuse: light reaches `wrap` (0..1) past the terminator, for soft round shapes.
    float fx_wrapped(vec3 n, vec3 l, float wrap) {
        return max((dot(n, l) + wrap) / (1.0 + wrap), 0.0);
    }
    // Blinn-Phong highlight of the light from l seen from toEye.
    float fx_highlight(vec3 n, vec3 toEye, vec3 l, float shininess) {
        return pow(max(dot(n, normalize(toEye + l)), 0.0), shininess);
    }
    // Rim: 1 where the surface turns away from the eye, 0 where it faces it.
    float fx_rim(vec3 n, vec3 toEye, float power) {
        return pow(1.0 - clamp(dot(n, toEye), 0.0, 1.0), power);
    }
    // Distance haze: how much of `haze` replaces the colour at view distance d.
    vec3 fx_haze(vec3 colour, vec3 haze, float d, float density) {
        return mix(colour, haze, 1.0 - exp(-density * d));
    }
}
