// transforms.fxh: meshes through the scene's matrices. Declares g_mWorldView and g_mProj
// (row-vector convention: v * M) and the vertex program vs_lit, which hands the fragment
// program the view-space position, the view-space normal and the texture coordinates.

float4x4 g_mWorldView;
float4x4 g_mProj;

glsl common {
    // View-space position of a model-space point.
    vec4 fx_viewPosition(vec3 p) { return vec4(p, 1.0) * g_mWorldView; }
    // View-space direction of a model-space normal (the scenes' world-views keep angles).
    vec3 fx_viewNormal(vec3 n) { return (vec4(n, 0.0) * g_mWorldView).xyz; }
    // Clip-space position of a view-space point, in the device's conventions.
    vec4 fx_clipPosition(vec4 viewPos) { return fx_transform(viewPos * g_mProj); }
}

glsl vertex vs_lit {
    in vec3 a_position;
    in vec3 a_normal;
    in vec2 a_texcoord0;
    out vec3 v_viewPos;
    out vec3 v_normal;
    out vec2 v_uv;
    void main() {
        vec4 viewPos = fx_viewPosition(a_position);
        gl_Position = fx_clipPosition(viewPos);
        v_viewPos = viewPos.xyz;
        v_normal = fx_viewNormal(a_normal);
        v_uv = a_texcoord0;
    }
}
