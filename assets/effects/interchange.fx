// interchange.fx: the motorway interchange and the skull logo above it.
//
// RenderScene lights the concrete under a dusky sky: a warm key (g_LightDiffuse1) from high in
// the west, warm light from above, a cool fill under the decks (so the lamps and the sweep stand
// out overhead), and haze towards the edge of the ground. Surfaces are told apart by kind (surface_kind.fxh, the
// values of interchange_meshes.h): 0 ground, 1 asphalt, 2 barriers, 3 girders, 4 edge lines,
// 5 dashed lane lines, 6 pillars, 7 cut deck ends, 8 lamps.
//
// The radial sweep: on code 0 g_radialSweepPosition jumps to 12.5 and falls to 0 over 500 ms.
// On the hit a broad wash of light stands over the centre and reaches the orbit; it runs out as
// a narrowing ring while the whole fades as the square of the position, so the picture is
// brightest on the kick and has settled by the next. g_radialSweep (0.1 at rest, 0.6 on code 6)
// widens the ring and lifts the picture a little while it is up. RenderSceneLogo runs the same
// ring over the skull in its own space; its eye and nose inlays glow in g_color.
//
// Seen from far out (the wide orbit) the concrete takes more of the key and a rim of sky light,
// and the lamps grow, so the structure reads against the dark. From under the decks the skull
// overhead would hide behind them: it is then drawn in front of the interchange.

#include "transforms.fxh"
#include "lighting.fxh"
#include "surface_kind.fxh"

float4   g_LightDiffuse1 = {1.0, 0.5, 0.25, 1.0};
float4   g_color = {1.0, 0.9, 1.0, 1.0};
float    g_radialSweep = 0.1;
float    g_radialSweepPosition = 0.0;

glsl common {
    const vec3 kHaze = vec3(0.085, 0.066, 0.05);
    const vec3 kRing = vec3(1.0, 0.62, 0.32);

    // How far the ring has run (0 at the hit, 1 at the end) and how bright it still is.
    float sweepRun() { return 1.0 - clamp(g_radialSweepPosition / 12.5, 0.0, 1.0); }
    float sweepFade() {
        float s = clamp(g_radialSweepPosition / 12.5, 0.0, 1.0);
        return s * s;
    }
    // The ring's half width: wide on the hit, narrow as it runs out, wider on a clap.
    float sweepWidth(float atRest) {
        float s = clamp(g_radialSweepPosition / 12.5, 0.0, 1.0);
        return atRest * mix(1.0, 30.0, s * s) * (1.0 + 0.8 * clamp((g_radialSweep - 0.1) / 0.5, 0.0, 1.0));
    }
    // Highlights roll off towards white instead of clipping: linear up to 0.75, then a shoulder.
    vec3 holdHighlights(vec3 c) {
        vec3 over = max(c - 0.75, 0.0);
        return min(c, 0.75) + 0.25 * (1.0 - exp(-over * 4.0));
    }
    // Where the eye is, in the model's space (the world-view is a rigid motion).
    vec3 eyeInModel() { return (vec4(0.0, 0.0, 0.0, 1.0) * inverse(g_mWorldView)).xyz; }
    // 0 on the low and middle orbits (radius 25), 1 on the wide one (55).
    float farOut(vec3 eye) { return smoothstep(32.0, 50.0, length(eye.xz)); }
    // Light of a ring of radius `ringRadius` and half width `width` at distance r.
    float ring(float r, float ringRadius, float width) {
        float d = (r - ringRadius) / max(width, 1e-3);
        return exp(-d * d);
    }
    // 1 on code 6, 0 once the pulse has settled.
    float pulse() { return clamp((g_radialSweep - 0.1) / 0.5, 0.0, 1.0); }
    // A soft line of width w (units of x) at every integer of x.
    float seam(float x, float w) {
        float d = abs(fract(x + 0.5) - 0.5);
        return 1.0 - smoothstep(w * 0.5, w, d);
    }
}

// vs_lit plus the model-space position, which the sweep measures from.
glsl vertex vs_model {
    in vec3 a_position;
    in vec3 a_normal;
    in vec2 a_texcoord0;
    out vec3 v_viewPos;
    out vec3 v_normal;
    out vec2 v_uv;
    out vec3 v_model;
    flat out vec3 v_eye;
    void main() {
        vec4 viewPos = fx_viewPosition(a_position);
        gl_Position = fx_clipPosition(viewPos);
        v_eye = eyeInModel();
        v_viewPos = viewPos.xyz;
        v_normal = fx_viewNormal(a_normal);
        v_uv = a_texcoord0;
        v_model = a_position;
    }
}

// The skull through vs_model, but from under the decks (eye below 3 units) its depth is
// squeezed into the front of the depth range: it keeps its own order of faces and shows in
// front of the decks that would hide it.
glsl vertex vs_logo {
    in vec3 a_position;
    in vec3 a_normal;
    in vec2 a_texcoord0;
    out vec3 v_viewPos;
    out vec3 v_normal;
    out vec2 v_uv;
    out vec3 v_model;
    flat out vec3 v_eye;
    void main() {
        vec4 viewPos = fx_viewPosition(a_position);
        gl_Position = fx_clipPosition(viewPos);
        v_eye = eyeInModel();
        if (v_eye.y < 3.0)
            gl_Position.z = gl_Position.w * (0.001 + 0.02 * clamp(viewPos.z / 100.0, 0.0, 1.0));
        v_viewPos = viewPos.xyz;
        v_normal = fx_viewNormal(a_normal);
        v_uv = a_texcoord0;
        v_model = a_position;
    }
}

glsl fragment fs_interchange {
    in vec3 v_viewPos;
    in vec3 v_normal;
    in vec2 v_uv;
    in vec3 v_model;
    flat in vec3 v_eye;
    out vec4 o_color;
    void main() {
        float kind = fx_surfaceKind(v_uv);
        vec2 local = fx_surfaceLocal(v_uv);
        vec3 n = normalize(v_normal);
        vec3 toEye = normalize(-v_viewPos);
        float dist = length(v_viewPos);
        float radius = length(v_model.xz);
        float wide = farOut(v_eye);

        // World directions in view space (the interchange's world is the identity).
        vec3 keyDir = normalize((vec4(-0.45, 0.75, 0.5, 0.0) * g_mWorldView).xyz);
        vec3 upDir = normalize((vec4(0.0, 1.0, 0.0, 0.0) * g_mWorldView).xyz);
        float upness = dot(n, upDir);

        vec3 albedo = vec3(0.5, 0.48, 0.45);
        vec3 emissive = vec3(0.0);
        float specular = 0.15;
        float shininess = 16.0;
        if (kind < 0.5) {
            // Ground: dusty fields in a grid of tracks, darker towards the rim.
            float tracks = max(seam(v_model.x / 12.0, 0.02), seam(v_model.z / 12.0, 0.02));
            float patch = 0.8 + 0.2 * sin(floor(v_model.x / 12.0) * 1.7 + floor(v_model.z / 12.0) * 2.3);
            // The tracks between the fields carry a string of sodium lamps.
            albedo = mix(vec3(0.3, 0.26, 0.21) * patch, vec3(0.4, 0.35, 0.29), tracks);
            emissive = vec3(0.26, 0.14, 0.06) * tracks * (1.0 + 1.5 * wide);
            specular = 0.0;
        } else if (kind < 1.5) {
            // Asphalt, with tyre-polished lanes.
            float wear = 0.9 + 0.1 * sin(local.y * 40.0);
            albedo = vec3(0.16, 0.155, 0.15) * wear;
            specular = 0.35;
            shininess = 28.0;
        } else if (kind < 2.5) {
            albedo = vec3(0.66, 0.62, 0.56);
        } else if (kind < 3.5) {
            // Girders: panel joints every 6 units along the deck.
            float joint = seam(v_uv.x / 6.0, 0.04);
            albedo = vec3(0.56, 0.52, 0.48) * (1.0 - 0.5 * joint);
        } else if (kind < 4.5) {
            albedo = vec3(0.85, 0.82, 0.7);
            emissive = vec3(0.05, 0.045, 0.03);
        } else if (kind < 5.5) {
            // Dashes 3 units long every 9.
            float dash = step(fract(v_uv.x / 9.0), 0.34);
            albedo = mix(vec3(0.16, 0.155, 0.15), vec3(0.85, 0.82, 0.7), dash);
            emissive = vec3(0.05, 0.045, 0.03) * dash;
        } else if (kind < 6.5) {
            // Pillars: formwork rings.
            float ringLine = seam(v_model.y / 1.5, 0.05);
            albedo = vec3(0.58, 0.55, 0.5) * (1.0 - 0.35 * ringLine);
        } else if (kind < 7.5) {
            albedo = vec3(0.4, 0.37, 0.34);
        } else {
            // Lamps: sodium orange, flaring with the pulse.
            albedo = vec3(0.3);
            emissive = vec3(1.0, 0.66, 0.34) * (2.2 + 1.0 * pulse()) * (1.0 + 1.5 * wide);
        }

        vec3 key = g_LightDiffuse1.rgb * g_color.rgb;
        float diffuse = fx_wrapped(n, keyDir, 0.2);
        // Warm from above, cool from below, a little light from the camera.
        vec3 sky = mix(vec3(0.15, 0.17, 0.25), vec3(0.26, 0.2, 0.16), upness * 0.5 + 0.5);
        vec3 light = key * diffuse * (1.4 + 1.0 * wide) + sky * (1.0 + 0.8 * wide) +
                     vec3(0.24, 0.19, 0.15) * max(dot(n, toEye), 0.0);
        vec3 colour = albedo * light + emissive;
        colour += key * specular * 0.7 * fx_highlight(n, toEye, keyDir, shininess);
        // A rim of cool sky light along the edges that turn away: outlines against the dusk.
        colour += vec3(0.22, 0.26, 0.4) * fx_rim(n, toEye, 3.0) * (0.25 + 0.6 * wide);

        // The sweep: a ring of light running out from the centre through every level.
        float sweep = ring(radius, sweepRun() * 46.0, sweepWidth(1.4)) * sweepFade();
        colour += (albedo + vec3(0.12)) * kRing * sweep * (0.4 + 0.9 * wide);
        colour *= 1.0 + 0.25 * pulse();

        // Haze with distance, and the ground's rim falls off into the dusk.
        colour *= 1.0 - (0.7 - 0.35 * wide) * smoothstep(30.0, 43.0, radius);
        colour = fx_haze(colour, kHaze, dist, 0.007 * (1.0 - 0.6 * wide));
        o_color = vec4(holdHighlights(colour), 1.0);
    }
}

glsl fragment fs_logo {
    in vec3 v_viewPos;
    in vec3 v_normal;
    in vec2 v_uv;
    in vec3 v_model;
    flat in vec3 v_eye;
    out vec4 o_color;
    void main() {
        float kind = fx_surfaceKind(v_uv);
        vec3 n = normalize(v_normal);
        vec3 toEye = normalize(-v_viewPos);
        // Key from the upper left of the picture, so the skull reads the same on every side.
        vec3 keyDir = normalize(vec3(-0.5, 0.7, -0.5));
        vec3 key = g_LightDiffuse1.rgb;
        float sweep = ring(length(v_model), sweepRun() * 10.0, sweepWidth(0.3)) * sweepFade();
        vec3 colour;
        if (kind < 0.5) {
            vec3 albedo = vec3(0.95, 0.9, 0.82) * g_color.rgb;
            float diffuse = fx_wrapped(n, keyDir, 0.3);
            float rim = fx_rim(n, toEye, 2.5);
            colour = albedo * (vec3(0.25, 0.22, 0.24) + (key + vec3(0.25)) * diffuse * 1.1);
            colour += vec3(1.0, 0.75, 0.55) * rim * 0.8;
            colour += (key + vec3(0.3)) * 0.5 * fx_highlight(n, toEye, keyDir, 30.0);
            colour += kRing * sweep * 0.8;
        } else {
            // Inlays glow in their own colour, brighter on the pulse.
            float facing = max(dot(n, toEye), 0.0);
            colour = g_color.rgb * (0.9 + 0.6 * facing + 1.2 * pulse()) + vec3(sweep * 0.8);
        }
        colour *= 1.0 + 0.25 * pulse();
        o_color = vec4(holdHighlights(colour), 1.0);
    }
}

technique RenderScene {
    pass p0 {
        vertex = vs_model;
        fragment = fs_interchange;
    }
}

technique RenderSceneLogo {
    pass p0 {
        vertex = vs_logo;
        fragment = fs_logo;
    }
}
