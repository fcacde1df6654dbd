// Scene.fx: the show's shared plain effect.
//
// RenderNoLight puts a texture on a pre-transformed quad as it is (the loading screen, the final
// picture of the post-processing chain, scene backgrounds); it neither tests nor writes depth,
// so a background drawn first never hides the geometry drawn after it. RenderScene lights a
// mesh with a headlamp and a soft rim in the colour g_color.

#include "transforms.fxh"
float4   g_color = {1.0, 1.0, 1.0, 1.0};
#include "screen_quad.fxh"

glsl fragment fs_scene {
    in vec3 v_viewPos;
    in vec3 v_normal;
    out vec4 o_color;
    void main() {
        vec3 n = normalize(v_normal);
        vec3 toEye = normalize(-v_viewPos);
        float facing = min(abs(dot(n, toEye)), 1.0);    // meshes may come with either winding
        float rim = pow(1.0 - facing, 3.0);
        float highlight = pow(facing, 32.0);
        vec3 base = g_color.rgb * (0.25 + 0.75 * facing);
        o_color = vec4(base + g_color.rgb * rim * 0.6 + vec3(highlight * 0.35), g_color.a);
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
