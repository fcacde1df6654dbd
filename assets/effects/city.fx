// city.fx: the city scene's effect, and the logo overlays drawn over the finished picture.
//
// RenderNoLightAlpha lays a texture with alpha over whatever the target holds (the logos,
// drawn letterboxed after the post-processing chain); RenderNoLight draws it opaque (the
// scene's background). Neither tests nor writes depth.

float4x4 g_mWorldView;
float4x4 g_mProj;
float4   g_color = {1.0, 1.0, 1.0, 1.0};
float4   g_LightDiffuse1 = {1.0, 0.5, 0.25, 1.0};
float    g_lightAttenuation = 1.0;
float    g_radialSweep = 0.0;
float    g_radialSweepPosition = 0.0;
float    g_cityMultiplier = 1.0;
texture  g_txScene;
sampler  s_scene { texture = g_txScene; filter = linear; address = clamp; }

glsl vertex vs_quad {
    in vec4 a_position;
    in vec2 a_texcoord0;
    out vec2 v_uv;
    void main() {
        gl_Position = fx_pretransformed(a_position);
        v_uv = a_texcoord0;
    }
}

glsl fragment fs_quad {
    in vec2 v_uv;
    out vec4 o_color;
    void main() { o_color = texture(s_scene, v_uv); }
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
