// wall.fx: one rod of the light wall, glowing by its light value.
//
// g_lightValue (0 to 0.85) is the brightness of the rod's pixel of the running text; the glow
// takes the colour of g_LightDiffuse1 (far above 1 in red, so the chain's bright pass turns the
// lit rods into a bloom the text reads through). The front of the rod, facing the camera's
// side, glows hardest; its back end keeps a little of it. Unlit rods stay dim shapes: a cool
// headlamp at the eye and a rim catch their outline. The rod's v carries, after its kind, the
// distance along the rod from its front tip (0) to its back tip (1).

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
        vec3 toEye = normalize(-v_viewPos);
        float along = fx_surfaceLocal(v_uv).y;
        float facing = max(dot(n, toEye), 0.0);

        // Dim body: a dark, slightly cool glass lit from the eye, with a rim and a highlight
        // from a key above and to the side so the unlit grid reads as rods, not as dots.
        vec3 keyDir = normalize(vec3(0.4, 0.8, -0.45));
        vec3 body = vec3(0.030, 0.034, 0.045) * (0.4 + 1.2 * facing)
                  + vec3(0.035, 0.045, 0.07) * fx_rim(n, toEye, 3.0)
                  + vec3(0.10, 0.10, 0.12) * fx_highlight(n, toEye, keyDir, 40.0);

        // Glow: strongest at the front cap, fading towards the back, hottest where the rod
        // faces the eye (a lit lens seen head-on).
        float light = clamp(g_lightValue, 0.0, 1.0);
        float front = mix(1.0, 0.25, smoothstep(0.05, 0.85, along));
        vec3 glow = g_LightDiffuse1.rgb * g_color.rgb * light * front * (0.55 + 0.45 * facing);
        // A hot core: a lit rod's front turns towards white, like an overdriven lamp.
        vec3 core = vec3(1.0, 0.85, 0.6) * light * light * front * facing * 0.6;

        o_color = vec4(body * (1.0 - 0.6 * light) + glow + core, 1.0);
    }
}

technique RenderScene {
    pass p0 {
        vertex = vs_lit;
        fragment = fs_rod;
    }
}
