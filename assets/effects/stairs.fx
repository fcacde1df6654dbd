// stairs.fx: the spiral stair and its background.
//
// RenderNoLight lays the background picture over the whole target and resets depth to the far
// plane while it does (the scene clears nothing, so the quad stands in for the depth clear).
// RenderScene lights the stair from a lamp high in the well, in the colour g_color, with the
// surfaces told apart by their kind (surface_kind.fxh): 0 treads, 1 risers, 2 the steps'
// sides and undersides, 3 the iron railing. Treads face the lamp and catch most of it; risers
// stand across it in a darker, warmer stone, so each step reads as a lit tread over a shaded
// riser. The steps fade into a dusky haze the deeper they lie in the well.
//
// The stair's world matrix is the identity, so model space is world space: the lights are fixed
// in the world while the camera turns.

#include "transforms.fxh"
#include "lighting.fxh"
#include "surface_kind.fxh"
#include "screen_quad.fxh"

float4   g_color = {1.0, 1.0, 0.39215687, 1.0};

glsl fragment fs_background {
    in vec2 v_uv;
    out vec4 o_color;
    void main() {
        o_color = texture(s_scene, v_uv);
        gl_FragDepth = 1.0;
    }
}

glsl vertex vs_stair {
    in vec3 a_position;
    in vec3 a_normal;
    in vec2 a_texcoord0;
    out vec3 v_viewPos;
    out vec3 v_normal;
    out vec3 v_world;
    out vec3 v_worldNormal;
    out vec2 v_uv;
    void main() {
        vec4 viewPos = fx_viewPosition(a_position);
        gl_Position = fx_clipPosition(viewPos);
        v_viewPos = viewPos.xyz;
        v_normal = fx_viewNormal(a_normal);
        v_world = a_position;
        v_worldNormal = a_normal;
        v_uv = a_texcoord0;
    }
}

glsl fragment fs_stair {
    in vec3 v_viewPos;
    in vec3 v_normal;
    in vec3 v_world;
    in vec3 v_worldNormal;
    in vec2 v_uv;
    out vec4 o_color;

    // The lamp hangs on the well's axis above the highest steps (the stair climbs towards -z).
    const vec3 kLamp = vec3(0.0, 0.0, -3.0);
    // Daylight from the open top of the well, slightly to one side.
    const vec3 kSkyDir = normalize(vec3(0.3, -0.25, -1.0));
    const vec3 kGlow = vec3(1.0, 0.55, 0.42);
    const vec3 kHaze = vec3(0.42, 0.28, 0.33);

    // Soft mottling of the stone, smooth at every scale the camera sees it.
    float mottle(vec3 p) {
        return 0.5 + 0.25 * sin(p.x * 7.1 + sin(p.y * 5.3)) * sin(p.y * 6.7 + p.z * 3.1) +
               0.25 * sin(p.z * 11.0 + p.x * 4.0) * sin(p.y * 9.0 - p.x * 2.0);
    }

    void main() {
        float kind = fx_surfaceKind(v_uv);
        vec2 local = fx_surfaceLocal(v_uv);
        vec3 n = normalize(v_worldNormal);
        vec3 nView = normalize(v_normal);
        vec3 toEye = normalize(-v_viewPos);
        float dist = length(v_viewPos);

        vec3 albedo;
        float specular = 0.1;
        float shininess = 10.0;
        float occlusion = 1.0;
        float stone = 0.9 + 0.1 * mottle(v_world);
        if (kind < 0.5) {
            // Tread: pale stone, a bright worn nosing at the front edge, darker where the
            // next riser rises from its back.
            albedo = vec3(0.88, 0.72, 0.54) * stone;
            float nosing = 1.0 - smoothstep(0.05, 0.12, local.y);
            albedo = mix(albedo, vec3(1.0, 0.92, 0.78), nosing * 0.8);
            albedo *= 1.0 - 0.35 * (1.0 - smoothstep(0.0, 0.04, local.y));
            occlusion = mix(1.0, 0.5, smoothstep(0.65, 1.0, local.y));
            occlusion *= mix(0.75, 1.0, smoothstep(0.0, 0.2, local.x));
            specular = 0.18;
        } else if (kind < 1.5) {
            // Riser: warmer, darker stone, deepest where it meets the tread below.
            albedo = vec3(0.46, 0.26, 0.18) * stone;
            occlusion = mix(1.0, 0.4, smoothstep(0.2, 0.56, local.y));
            float edge = 1.0 - smoothstep(0.0, 0.06, local.y);
            albedo += vec3(0.16, 0.12, 0.09) * edge;
        } else if (kind < 2.5) {
            // Sides and undersides: the tread slab's edge as a light band along the top of each
            // side, the block below it darker, so the steps' profile reads from the well.
            bool underside = n.z > 0.5;
            albedo = underside ? vec3(0.40, 0.33, 0.31) : vec3(0.50, 0.45, 0.42);
            if (!underside) {
                float slab = 1.0 - smoothstep(0.16, 0.2, local.y);
                albedo = mix(albedo, vec3(0.80, 0.67, 0.51), slab);
                occlusion = mix(1.0, 0.6, smoothstep(0.3, 1.0, local.y));
            }
            albedo *= stone;
        } else {
            albedo = vec3(0.09, 0.085, 0.08);
            specular = 0.9;
            shininess = 48.0;
        }

        // Daylight falls down the open well from its top; a lamp hangs on the axis above the
        // highest steps; a warm glow rises from the depths onto the undersides; a faint
        // headlamp keeps the faces turned to the camera (the risers) from going flat.
        float key = fx_lambert(n, kSkyDir);
        vec3 toLamp = kLamp - v_world;
        float lampDist = length(toLamp);
        vec3 l = toLamp / lampDist;
        float lamp = fx_lambert(n, l) * 2.6 / (1.0 + 0.12 * lampDist * lampDist);
        float rising = fx_wrapped(n, vec3(0.0, 0.0, 1.0), 0.4);
        float head = max(dot(nView, toEye), 0.0);
        // The lamp burns in the scene's colour, softened towards white so the stone keeps its own.
        vec3 tint = mix(vec3(1.0), g_color.rgb, 0.75);
        vec3 light = vec3(0.95, 0.93, 0.9) * (0.6 * key) + tint * lamp + kGlow * (0.55 * rising) +
                     vec3(0.78, 0.74, 0.8) * (0.14 + 0.3 * head);

        // Highlights of the daylight and the lamp, in view space where the eye is the origin.
        vec3 keyView = normalize((vec4(kSkyDir, 0.0) * g_mWorldView).xyz);
        vec3 lView = normalize((vec4(l, 0.0) * g_mWorldView).xyz);
        vec3 shine = tint * specular *
                     (fx_highlight(nView, toEye, keyView, shininess) * key +
                      fx_highlight(nView, toEye, lView, shininess) * lamp);

        vec3 colour = albedo * light * occlusion + shine;
        // Deeper into the well (towards +z) and farther from the eye the stair sinks into haze.
        float depth = clamp((v_world.z + 0.5) / 8.0, 0.0, 1.0);
        colour = fx_haze(colour, kHaze, dist * (0.5 + depth), 0.09);
        // A soft shoulder instead of a hard clip where the lamp is close.
        colour = 1.0 - exp(-1.35 * colour);
        o_color = vec4(colour, 1.0);
    }
}

technique RenderNoLight {
    pass p0 {
        depth_test = on; depth_func = always; depth_write = on; blend = off; cull = none;
        vertex = vs_quad; fragment = fs_background;
    }
}

technique RenderScene {
    pass p0 {
        depth_test = on; depth_write = on; depth_func = less_equal; cull = ccw;
        vertex = vs_stair; fragment = fs_stair;
    }
}
