// city.fx: the city scene's effect, and the logo overlays drawn over the finished picture.
//
// RenderNoLightAlpha lays a texture with alpha over whatever the target holds (the logos,
// drawn letterboxed after the post-processing chain); RenderNoLight draws it opaque (the
// scene's background). Neither tests nor writes depth.
//
// RenderScene draws the city at night. The city is drawn where its model puts it (the world
// matrix is the identity), so the vertex program hands the model position on and the windows,
// street lamps and traffic are laid out on it. Surfaces are told apart by their kind
// (surface_kind.fxh): 0 facades, 1 roofs, 2 streets (u along the street, local v across it),
// 3 pavements and plazas, 4 neon trim, 5 the fields around the city.
//  - g_lightAttenuation: 1 lights the city (street lamps, floodlit facades, most windows), 0
//    leaves the dark city with a few windows and the moon.
//  - g_radialSweepPosition (0..12.5) sends a ring of light out from the centre: it starts there
//    on a kick and runs out over the city as the value falls back to 0; g_radialSweep
//    (0.1..0.6) is its width.
//  - g_cityMultiplier scales the whole city (the closing fade).
// RenderSceneAlpha draws the horizon layers, blended by their pictures' alpha.
// RenderFullColor adds light: the rays (kind 0, g_color about 100) and the cubes (kind 1,
// g_color 1).

#include "transforms.fxh"
#include "surface_kind.fxh"
#include "lighting.fxh"
float4   g_color = {1.0, 1.0, 1.0, 1.0};
float4   g_LightDiffuse1 = {1.0, 0.5, 0.25, 1.0};
float    g_lightAttenuation = 1.0;
float    g_radialSweep = 0.0;
float    g_radialSweepPosition = 0.0;
float    g_cityMultiplier = 1.0;
#include "screen_quad.fxh"
// The horizon band's u runs once around it: its pictures repeat across the seam.
sampler  s_horizon { texture = g_txScene; filter = linear; address = wrap; }

glsl common {
    const vec3 kMoon = vec3(0.045, 0.06, 0.11);       // cool ambient from the night sky
    const vec3 kHaze = vec3(0.055, 0.045, 0.085);     // light pollution over the city
    const vec3 kSweep = vec3(0.35, 0.75, 1.0);        // the ring's colour
    // Moonlight: a cool key from high up on one side, so the faces of a block differ, and the
    // sky's light from above, which the streets between tall blocks see less of.
    const vec3 kMoonDir = vec3(0.55, 0.62, 0.56);       // to the moon, model space (unit)
    const vec3 kMoonKey = vec3(0.26, 0.32, 0.46);
    const vec3 kSkyFill = vec3(0.075, 0.09, 0.14);

    float hash(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }
    float hash2(vec2 p) { return fract(sin(dot(p, vec2(41.31, 289.97))) * 24634.6345); }

    // The sweep at model position p, 0 at rest. On the kick (s = 1) a broad wash of light
    // stands over the centre and reaches the orbiting camera; it then runs out as a ring that
    // narrows while the whole fades as s squared, so the picture is brightest on the hit and
    // has all but settled (s about 0.06) when the next kick comes. A clap (g_radialSweep up
    // from 0.1 to 0.6) widens the ring for its 100 ms.
    float sweepRing(vec3 p) {
        float s = clamp(g_radialSweepPosition / 12.5, 0.0, 1.0);
        float radius = 9.0 * (1.0 - s);
        float clap = clamp((g_radialSweep - 0.1) / 0.5, 0.0, 1.0);
        float width = mix(0.5, 6.5, s * s) * (1.0 + 1.5 * clap);
        float d = (length(p.xz) - radius) / width;
        return 0.5 * exp(-d * d) * s * s * exp(-max(p.y, 0.0) * 0.9);
    }

    // Highlights roll off towards white instead of clipping: linear up to 0.75, then a
    // shoulder that approaches 1. Bloom still sees the brightest parts as the brightest.
    vec3 holdHighlights(vec3 c) {
        vec3 over = max(c - 0.75, 0.0);
        return min(c, 0.75) + 0.25 * (1.0 - exp(-over * 4.0));
    }

    // Soft 0..1 box of a cell coordinate f (fract) between lo and hi, w = filter width.
    float band(float f, float lo, float hi, float w) {
        return smoothstep(lo - w, lo + w, f) * (1.0 - smoothstep(hi - w, hi + w, f));
    }
}

glsl vertex vs_city {
    in vec3 a_position;
    in vec3 a_normal;
    in vec2 a_texcoord0;
    out vec3 v_viewPos;
    out vec3 v_normal;
    out vec3 v_modelPos;
    out vec3 v_modelNormal;
    out vec2 v_uv;
    void main() {
        vec4 viewPos = fx_viewPosition(a_position);
        gl_Position = fx_clipPosition(viewPos);
        v_viewPos = viewPos.xyz;
        v_normal = fx_viewNormal(a_normal);
        v_modelPos = a_position;
        v_modelNormal = a_normal;
        v_uv = a_texcoord0;
    }
}

glsl fragment fs_city {
    in vec3 v_viewPos;
    in vec3 v_normal;
    in vec3 v_modelPos;
    in vec3 v_modelNormal;
    in vec2 v_uv;
    out vec4 o_color;

    // Lit windows of a facade: the colour they give off, and in `spill` the glow they throw on
    // the wall around them.
    vec3 windows(vec3 p, vec3 n, float lights, out vec3 spill) {
        vec2 across = normalize(vec2(-n.z, n.x) + vec2(1e-5, 0.0));
        float column = dot(p.xz, across) / 0.042;
        float storey = p.y / 0.052;
        vec2 w = vec2(fwidth(column), fwidth(storey));
        vec2 cell = floor(vec2(column, storey));
        vec2 f = fract(vec2(column, storey));
        float shape = band(f.x, 0.22, 0.78, min(w.x, 0.25)) * band(f.y, 0.3, 0.82, min(w.y, 0.25));
        // Far away the grid is finer than a pixel: give its mean instead of shimmering.
        shape = mix(shape, 0.31, smoothstep(0.35, 0.9, max(w.x, w.y)));
        vec3 id = vec3(cell, floor(dot(p.xz, vec2(-across.y, across.x)) * 8.0));
        float r = hash(id);
        float lit = step(r, mix(0.13, 0.5, lights));
        vec3 warm = vec3(1.0, 0.72, 0.38), cool = vec3(0.62, 0.78, 1.0);
        vec3 colour = mix(warm, cool, step(0.7, hash(id + 3.1))) * (0.6 + 0.8 * hash(id + 7.7));
        // Ground floors are shops: brighter and always lit once the city is lit.
        float shop = (1.0 - step(1.0, storey)) * lights;
        float on = max(lit, shop) * mix(0.45, 1.25, lights);
        vec2 fromCentre = (f - vec2(0.5, 0.56)) * vec2(1.0, 1.3);
        float glow = exp(-dot(fromCentre, fromCentre) * 4.0);
        glow = mix(glow, 0.45, smoothstep(0.35, 0.9, max(w.x, w.y)));
        spill = colour * on * glow * 0.16;
        return colour * shape * on;
    }

    // 1 on a pixel-wide line along the edges of a face's own 0..1 square, 0 inside it.
    float faceEdge(vec2 local) {
        vec2 w = max(fwidth(local), vec2(1e-4));
        vec2 d = min(local, 1.0 - local) / w;
        return 1.0 - smoothstep(0.6, 1.6, min(d.x, d.y));
    }

    // Street lamps: sodium pools every 0.3 units along both sides of a street.
    float lampPools(float along, float across, float streetWidth) {
        float a = (fract(along / 0.3) - 0.5) * 0.3;
        float side = min(abs(across - 0.1), abs(across - 0.9)) * streetWidth;
        return exp(-(a * a + side * side) / 0.0016);
    }

    void main() {
        float kind = fx_surfaceKind(v_uv);
        vec2 local = fx_surfaceLocal(v_uv);
        vec3 p = v_modelPos;
        vec3 nm = normalize(v_modelNormal);
        vec3 n = normalize(v_normal);
        vec3 toEye = normalize(-v_viewPos);
        float dist = length(v_viewPos);
        float lights = clamp(g_lightAttenuation, 0.0, 1.0);
        vec3 warm = g_LightDiffuse1.rgb * g_color.rgb;   // sodium light, tinted by the subset
        float ring = sweepRing(p);
        // Moon and sky: the city's light when its own lights are off, a little less beside
        // them. The sky reaches the foot of a block less than its top.
        float night = mix(1.0, 0.3, lights);
        float moon = max(dot(nm, kMoonDir), 0.0);
        float open = 0.45 + 0.55 * smoothstep(0.0, 0.9, p.y);
        vec3 moonlight = (kMoonKey * moon + kSkyFill * (0.6 + 0.4 * nm.y) * open) * night;
        float edge = faceEdge(local);

        vec3 colour;
        if (kind < 0.5) {
            // Facades: dark stone, floodlit from the street below, and their windows.
            vec3 albedo = vec3(0.075, 0.07, 0.085) * g_color.rgb;
            float flood = exp(-p.y * 3.2) * 0.55 + 0.08;
            vec3 light = kMoon * (0.7 + 0.3 * max(dot(n, toEye), 0.0)) + warm * flood * lights;
            vec3 spill;
            vec3 lit = windows(p, nm, lights, spill);
            // Seen edge-on a wall gives back some of the sky: the faces of a block part.
            float sheen = pow(1.0 - max(dot(n, toEye), 0.0), 3.0);
            colour = albedo * (light + moonlight) * 4.0 + lit + spill;
            colour += kSkyFill * (sheen * 0.35 + edge * 0.5 * step(0.02, p.y)) * night;
            colour += kSweep * ring * 0.6;
        } else if (kind < 1.5) {
            // Roofs: catch the sky and a little of the city's glow.
            vec3 albedo = vec3(0.06, 0.058, 0.07) * g_color.rgb;
            colour = albedo * (kMoon * 6.0 + warm * 0.35 * lights + moonlight * 3.5);
            // The parapet catches the moon: the roof's outline.
            colour += kMoonKey * edge * 0.22 * night;
            // Aviation lights: a few small red points.
            vec2 spot = fract(p.xz * 9.0) - 0.5;
            float beacon = step(0.985, hash2(floor(p.xz * 9.0))) * (1.0 - smoothstep(0.06, 0.1, length(spot)));
            colour += vec3(1.0, 0.08, 0.05) * beacon * 2.0;
            colour += kSweep * ring * 0.6;
        } else if (kind < 2.5) {
            // Streets: asphalt, lamp pools, a dashed centre line and the traffic's lights.
            float along = local.x;
            float across = local.y;
            float w = fwidth(along);
            vec3 asphalt = vec3(0.03, 0.03, 0.034) * (0.75 + 0.5 * hash2(floor(p.xz * 70.0)));
            float pools = lampPools(along, across, 0.24);
            vec3 lamp = vec3(1.0, 0.62, 0.3) * g_LightDiffuse1.rgb;
            colour = asphalt * (kMoon * 8.0 + moonlight * 4.0) + lamp * pools * 0.22 * lights +
                     asphalt * vec3(0.9, 0.75, 0.6) * lights;
            // Kerbs catch the moon, so the streets' edges read when the lamps are out.
            float kerb = band(across, 0.0, 0.04, 0.01) + band(across, 0.96, 1.0, 0.01);
            colour += kMoonKey * kerb * 0.12 * night;
            float dash = band(fract(along / 0.08), 0.0, 0.5, min(w / 0.08, 0.3)) *
                         band(across, 0.485, 0.515, 0.01);
            colour += vec3(0.35, 0.3, 0.2) * dash * (0.35 + 0.65 * lights);
            // Cars: pairs of headlights in one lane, tail lights in the other.
            float slot = floor(along / 0.14);
            float inSlot = fract(along / 0.14);
            float car = step(0.55, hash2(vec2(slot, floor(p.x * 0.7 + p.z * 1.3))));
            float lamps = band(inSlot, 0.44, 0.56, min(w / 0.14, 0.3));
            vec3 traffic = vec3(1.0, 0.92, 0.75) * band(across, 0.28, 0.4, 0.02) +
                           vec3(1.0, 0.06, 0.03) * band(across, 0.6, 0.72, 0.02);
            colour += traffic * lamps * car * (0.08 + 0.92 * lights);
            colour += kSweep * ring * 0.8;
        } else if (kind < 3.5) {
            // Pavements and plazas, lit by the shop fronts and lamps.
            vec3 albedo = vec3(0.06, 0.058, 0.062);
            float tiles = 0.9 + 0.1 * hash2(floor(p.xz * 40.0));
            colour = albedo * tiles *
                     (kMoon * 5.0 + moonlight * 2.5 + (warm * 0.45 + vec3(0.35, 0.33, 0.3)) * lights);
            colour += kSweep * ring * 0.7;
        } else if (kind < 4.5) {
            // Neon trim on the towers' crowns and the landmark.
            vec3 neon = mix(vec3(1.0, 0.25, 0.7), vec3(0.2, 0.85, 1.0), step(0.5, hash2(floor(p.xz * 3.0))));
            colour = neon * g_color.rgb * mix(0.25, 1.3, lights) + kSweep * ring;
        } else {
            // Fields around the city: dark, with the scattered lights of farms and roads.
            vec3 albedo = vec3(0.03, 0.032, 0.03);
            vec2 cell = floor(p.xz * 6.0);
            float farm = step(0.93, hash2(cell));
            vec2 f = fract(p.xz * 6.0) - 0.5;
            float dot2 = exp(-dot(f, f) / 0.004);
            colour = albedo * (kMoon * 8.0 + moonlight * 5.0) +
                     vec3(1.0, 0.7, 0.35) * farm * dot2 * (0.3 + 0.6 * lights);
            colour += kSweep * ring * 0.4;
        }

        colour = fx_haze(colour, kHaze * (0.6 + 0.4 * lights), dist, 0.035);
        o_color = vec4(holdHighlights(colour) * g_cityMultiplier, 1.0);
    }
}

glsl fragment fs_horizon {
    in vec3 v_viewPos;
    in vec3 v_normal;
    in vec2 v_uv;
    out vec4 o_color;
    void main() {
        vec4 picture = texture(s_horizon, v_uv);
        // The pictures carry their own night colours; the key light only warms them a little.
        vec3 colour = picture.rgb * (0.85 + 0.15 * g_LightDiffuse1.rgb);
        o_color = vec4(colour * g_cityMultiplier, picture.a);
    }
}

glsl fragment fs_full_color {
    in vec3 v_viewPos;
    in vec3 v_normal;
    in vec2 v_uv;
    out vec4 o_color;
    void main() {
        float kind = fx_surfaceKind(v_uv);
        vec2 local = fx_surfaceLocal(v_uv);
        vec3 n = normalize(v_normal);
        vec3 toEye = normalize(-v_viewPos);
        float facing = abs(dot(n, toEye));
        vec3 colour;
        if (kind < 0.5) {
            // A ray: brightest along its core, soft at its edges, fading out towards its top
            // (local v 0 at the top, 1 at the foot).
            float core = facing * facing;
            float along = smoothstep(0.0, 0.7, local.y) * (0.55 + 0.45 * local.y);
            vec3 tint = mix(vec3(1.0), g_LightDiffuse1.rgb * vec3(1.0, 1.6, 3.0), 0.25);
            colour = g_color.rgb * 0.004 * tint * core * along;
        } else {
            // A cube: a small lit solid, bright on top, with glowing edges.
            vec2 e = abs(local - 0.5) * 2.0;
            float edge = smoothstep(0.7, 1.0, max(e.x, e.y));
            float top = max(n.y, 0.0);
            colour = g_color.rgb * vec3(0.7, 0.85, 1.0) * (0.18 + 0.35 * top + 0.25 * facing + 0.7 * edge);
        }
        o_color = vec4(colour * g_cityMultiplier, 1.0);
    }
}

technique RenderScene {
    pass p0 {
        depth_test = on; depth_write = on; blend = off;
        vertex = vs_city; fragment = fs_city;
    }
}

technique RenderSceneAlpha {
    pass p0 {
        depth_test = on; depth_write = off; cull = none;
        blend = on; src_blend = src_alpha; dest_blend = inv_src_alpha;
        vertex = vs_lit; fragment = fs_horizon;
    }
}

technique RenderFullColor {
    pass p0 {
        depth_test = on; depth_write = off; cull = none;
        blend = on; src_blend = one; dest_blend = one;
        vertex = vs_lit; fragment = fs_full_color;
    }
}

technique RenderNoLight {
    pass p0 {
        depth_test = off; depth_write = off; blend = off; cull = none;
        vertex = vs_quad; fragment = fs_quad;
    }
}

technique RenderNoLightAlpha {
    pass p0 {
        depth_test = off; depth_write = off; cull = none;
        blend = on; src_blend = src_alpha; dest_blend = inv_src_alpha;
        vertex = vs_quad; fragment = fs_quad;
    }
}
