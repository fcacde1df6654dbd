// wall.fx: one rod of the light wall, glowing by its light value.
//
// g_lightValue (0 to 0.85) is the brightness of the rod's pixel of the running text. A lit rod
// is a lamp behind a lens: its domed front glows in the hue of g_LightDiffuse1 with a hot,
// yellow core where the lens faces the eye, and its side carries a weaker glow, so the letters
// read from the front and from the grazing angles the camera passes through. The glow stays
// below the chain's clipping point (its shoulder rolls off from 0.8 and reaches white near 1.7)
// and only the core is bright enough to bloom: the letters glow without whiting out the wall.
// Rods close to the eye fill much of the picture, so their glow is held back further.
// Unlit rods are dark glass, picked out by a cool key and a rim, so the grid still reads.
// The rod's v carries, after its kind, the distance along the rod from its front tip (0) to
// its back (1).

#include "transforms.fxh"
#include "lighting.fxh"
#include "surface_kind.fxh"

float4 g_LightDiffuse1 = {5.5, 0.73, 0.225, 1.0};
float4 g_color = {1.0, 1.0, 1.0, 1.0};
float  g_lightValue = 0.0;

glsl fragment fs_rod {
    in vec3 v_viewPos;
    in vec3 v_normal;
    in vec2 v_uv;
    out vec4 o_color;
    void main() {
        vec3 n = normalize(v_normal);
        float distance = length(v_viewPos);
        vec3 toEye = -v_viewPos / distance;
        float along = fx_surfaceLocal(v_uv).y;
        float facing = max(dot(n, toEye), 0.0);

        // Dark glass: a little light from the eye, a rim and a highlight from a key above.
        vec3 keyDir = normalize(vec3(0.4, 0.8, -0.45));
        vec3 body = vec3(0.028, 0.032, 0.042) * (0.4 + 1.2 * facing)
                  + vec3(0.035, 0.045, 0.07) * fx_rim(n, toEye, 3.0)
                  + vec3(0.10, 0.10, 0.12) * fx_highlight(n, toEye, keyDir, 40.0);

        // The light value as a share of full (0.85), and the lamp's hue at unit red.
        float light = clamp(g_lightValue / 0.85, 0.0, 1.0);
        vec3 hue = g_LightDiffuse1.rgb / max(g_LightDiffuse1.r, 1e-3) * g_color.rgb;
        // 1 on the domed front, falling to the side's share along the first third of the rod.
        float lens = 1.0 - smoothstep(0.12, 0.3, along);
        float near = mix(0.5, 1.0, smoothstep(0.15, 0.7, distance));
        vec3 glow = hue * mix(0.38 + 0.3 * facing, 1.05 + 0.2 * facing, lens);
        vec3 core = vec3(0.35, 0.72, 0.3) * lens * facing * facing;
        vec3 lamp = (glow + core * light) * light * near;

        o_color = vec4(body * (1.0 - 0.7 * light) + lamp, 1.0);
    }
}

technique RenderScene {
    pass p0 {
        vertex = vs_lit;
        fragment = fs_rod;
    }
}
