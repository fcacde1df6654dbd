// torusknot.fx: the CubeDrill scene's golden torus knot on its green background.
//
// Polished gold: g_color tints everything the metal returns. Two lights fixed to the camera
// model the tube's roundness, a warm key (g_LightDiffuse1) from the upper left and a pale green
// fill (g_LightDiffuse2, the background's own light) from the lower right; the metal also
// mirrors a bright sky over a dark ground, so a horizon line runs along every turn of the
// tube. The key's highlight is far brighter than 1: the chain's bright pass keeps it, and the
// knot glows.

#include "transforms.fxh"
#include "lighting.fxh"

float4 g_LightDiffuse1 = {1.0, 0.5, 0.25, 1.0};
float4 g_LightDiffuse2 = {0.8, 1.0, 0.75, 1.0};
float4 g_color = {1.0, 0.78431374, 0.019607844, 1.0};

glsl common {
    // View space: the eye at the origin looking along +z, y up.
    const vec3 kKeyDir = vec3(-0.48, 0.62, -0.62);
    const vec3 kFillDir = vec3(0.62, -0.42, -0.66);
    const vec3 kSky = vec3(1.2, 1.12, 0.95);
    const vec3 kFloor = vec3(0.17, 0.13, 0.05);   // dark warm ground
    const vec3 kShadow = vec3(0.10, 0.035, 0.0);  // deep gold where no light reaches

    // What the metal mirrors along direction r: a dark floor below the horizon, a sky above
    // it that is brightest overhead and glows along the horizon line.
    vec3 environment(vec3 r) {
        float horizon = smoothstep(-0.05, 0.05, r.y);
        vec3 sky = kSky * (0.5 + 0.5 * clamp(r.y, 0.0, 1.0));
        sky += vec3(0.8, 0.7, 0.5) * exp(-r.y * r.y * 90.0);
        return mix(kFloor, sky, horizon);
    }
}

glsl fragment fs_knot {
    in vec3 v_viewPos;
    in vec3 v_normal;
    in vec2 v_uv;
    out vec4 o_color;
    void main() {
        vec3 n = normalize(v_normal);
        vec3 toEye = normalize(-v_viewPos);
        vec3 key = normalize(kKeyDir);
        vec3 fill = normalize(kFillDir);
        vec3 gold = g_color.rgb;

        // Diffuse: the key wraps a little past the terminator so the tube turns softly.
        vec3 diffuse = g_LightDiffuse1.rgb * fx_wrapped(n, key, 0.25) * 0.9 +
                       g_LightDiffuse2.rgb * fx_lambert(n, fill) * 0.45;
        vec3 colour = kShadow * 0.6 + gold * diffuse * 0.4;

        // Mirror: gold at normal incidence, whiter at grazing angles.
        float facing = clamp(dot(n, toEye), 0.0, 1.0);
        float fresnel = pow(1.0 - facing, 5.0);
        vec3 tint = mix(gold, vec3(1.0), fresnel * 0.7);
        vec3 r = reflect(-toEye, n);
        colour += environment(r) * tint * 0.6;

        // Highlights: a hot, tight one of the key that blooms, a broad one of the key, and the
        // fill's. The hot one is nearly white, so that its core reads white where the chain's
        // tone curve rolls it off instead of clipping it.
        colour += mix(gold, vec3(1.0), 0.85) * fx_highlight(n, toEye, key, 120.0) * 6.0;
        colour += g_LightDiffuse1.rgb * gold * fx_highlight(n, toEye, key, 14.0) * 0.4;
        colour += g_LightDiffuse2.rgb * tint * fx_highlight(n, toEye, fill, 40.0) * 1.2;

        // A thin warm rim keeps the silhouette apart from the green behind it.
        colour += vec3(1.0, 0.55, 0.12) * fx_rim(n, toEye, 4.0) * 0.45;
        o_color = vec4(colour, 1.0);
    }
}

technique RenderScene {
    pass p0 {
        vertex = vs_lit;
        fragment = fs_knot;
    }
}
