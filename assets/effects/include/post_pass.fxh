// post_pass.fxh: the vertex program of every post-processing pass. The chain's quad carries
// two texture coordinate sets: set 0 spans the part of the chain texture that holds the
// picture, set 1 the whole texture.

glsl vertex vs_post {
    in vec4 a_position;
    in vec2 a_texcoord0;
    in vec2 a_texcoord1;
    out vec2 v_uv;      // set 0: the part of the chain texture that holds the picture
    out vec2 v_uvFull;  // set 1: the whole chain texture
    void main() {
        gl_Position = fx_pretransformed(a_position);
        v_uv = a_texcoord0;
        v_uvFull = a_texcoord1;
    }
}
