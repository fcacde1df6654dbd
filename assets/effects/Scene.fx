// Scene.fx: the show's shared plain effect.
//
// RenderNoLight puts a texture on a pre-transformed quad as it is (the loading screen, the final
// picture of the post-processing chain, scene backgrounds); it neither tests nor writes depth,
// so a background drawn first never hides the geometry drawn after it. RenderScene lights a
// mesh as polished metal in the colour g_color (the text-flow words): faces of surface kind 0,
// walls of kind 1 a shade darker.

#include "transforms.fxh"
float4   g_color = {1.0, 1.0, 1.0, 1.0};
#include "screen_quad.fxh"
#include "lighting.fxh"
#include "surface_kind.fxh"

glsl fragment fs_scene {
    in vec3 v_viewPos;
    in vec3 v_normal;
    in vec2 v_uv;
    out vec4 o_color;
    void main() {
        // A mesh scaled to nothing has no normal; such fragments are never rasterised, but a
        // zero normal must not turn into NaN either.
        float len = length(v_normal);
        vec3 n = len > 1e-8 ? v_normal / len : vec3(0.0, 0.0, -1.0);
        vec3 toEye = normalize(-v_viewPos);
        if (dot(n, toEye) < 0.0) n = -n;               // meshes may come with either winding
        bool wall = fx_surfaceKind(v_uv) > 0.5;

        // Polished metal in the colour g_color, lit mostly by what it reflects: a bright sky
        // above a sharp horizon and dark ground below it, as chrome lettering shows. On the
        // faces the horizon runs across the letters and slides as the camera sways; walls
        // facing up catch the sky, walls facing down the ground. A warm lamp above and left of
        // the camera adds a glint, a cool fill from the lower right keeps the shadows golden.
        vec3 albedo = g_color.rgb * (wall ? 0.88 : 1.0);
        vec3 r = reflect(-toEye, n);
        float h = r.y + 0.12 * r.x;
        vec3 pale = mix(albedo, vec3(1.0, 0.96, 0.82), 0.6);
        vec3 skyColour = mix(pale * 1.15, albedo * 0.95, smoothstep(0.02, 0.45, h));
        vec3 groundColour = mix(albedo * vec3(0.22, 0.13, 0.05), albedo * 0.7,
                                smoothstep(-0.03, -0.6, h));
        vec3 env = mix(groundColour, skyColour, smoothstep(-0.03, 0.02, h));
        if (!wall) {
            // Faces carry their height in v (0 at the descender, 1 at the ascender): the
            // horizon crosses the letters a little below the middle of the small letters,
            // pale above it, deep gold below, as on a polished face that leans back.
            float y = fx_surfaceLocal(v_uv).y;
            vec3 upper = mix(albedo * 1.02, pale * 1.2, smoothstep(0.45, 0.95, y));
            vec3 lower = mix(albedo * 0.4, albedo * 0.8, smoothstep(0.42, 0.05, y));
            env = mix(env, mix(lower, upper, smoothstep(0.40, 0.45, y)), 0.85);
        }

        vec3 lamp = normalize(vec3(-2.2, 2.4, 0.6) - v_viewPos);
        vec3 fill = normalize(vec3(0.6, -0.35, -0.7));
        vec3 diffuse = albedo * (0.1 + 0.6 * fx_lambert(n, lamp) + 0.25 * fx_lambert(n, fill));
        vec3 shine = pale * (0.7 * fx_highlight(n, toEye, lamp, 40.0) +
                             0.2 * fx_highlight(n, toEye, fill, 16.0));
        float rim = fx_rim(n, toEye, 3.0);
        vec3 colour = env * 0.75 + diffuse * 0.3 + shine + albedo * rim * 0.25;
        o_color = vec4(colour, g_color.a);
    }
}

technique RenderNoLight {
    pass p0 {
        depth_test = off; depth_write = off; blend = off; cull = none;
        vertex = vs_quad; fragment = fs_quad;
    }
}

technique RenderScene {
    pass p0 {
        depth_test = on; depth_write = on; depth_func = less_equal;
        vertex = vs_lit; fragment = fs_scene;
    }
}
