// PP_ColorBrightPass.fx: keeps the parts of the small picture bright enough to glow.
//
// A soft knee between g_brightThreshold and g_brightThreshold + g_brightKnee (luminance) lets
// highlights fade into the glow instead of switching on.

float g_brightThreshold = 0.7;     // luminance where the glow starts
float g_brightKnee = 0.5;          // luminance range over which it reaches full strength
float g_brightGain = 1.0;          // scale of what passes
texture g_txSrcColor;
sampler s_src { texture = g_txSrcColor; filter = point; address = clamp; }

glsl common {
    // Set 0 is set 1 scaled by the picture's share of the texture, so their ratio is that share.
    vec2 pictureWindow(vec2 uv, vec2 uvFull) { return uv / max(uvFull, vec2(1e-6)); }

    // Keeps taps inside the picture: outside it the target holds only the pass's black clear,
    // which would darken every edge.
    vec2 insidePicture(vec2 uv, vec2 window, vec2 texel) {
        return clamp(uv, 0.5 * texel, window - 0.5 * texel);
    }

    float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
}

#include "post_pass.fxh"

glsl fragment fs_bright {
    in vec2 v_uv;
    in vec2 v_uvFull;
    out vec4 o_color;
    void main() {
        vec3 c = texture(s_src, v_uv).rgb;
        float k = smoothstep(g_brightThreshold, g_brightThreshold + g_brightKnee, luma(c));
        o_color = vec4(c * k * g_brightGain, 1.0);
    }
}

technique PostProcess {
    pass bright {
        depth_test = off; depth_write = off; blend = off; cull = none;
        vertex = vs_post; fragment = fs_bright;
    }
}
