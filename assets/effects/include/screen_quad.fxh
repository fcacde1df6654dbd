// screen_quad.fxh: a texture on a pre-transformed screen quad (drawScreenQuad / drawScreenRect).
// Declares g_txScene with its sampler and the programs vs_quad and fs_quad; the including
// effect names them in its own techniques (opaque or blended).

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
