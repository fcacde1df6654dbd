// PP_ColorBloomV.fx: the vertical half of the glow's Gaussian blur.
//
// Nine taps one pixel apart with Gaussian weights (g_bloomSigma pixels); run twice with its
// other half on the sixteenth-size picture, it spreads the bright parts into a soft halo.

float  g_bloomSigma = 1.8;         // pixels of the picture being blurred
float2 g_pixelOffsets[9] = { {0.0, -4.0}, {0.0, -3.0}, {0.0, -2.0},
                            {0.0, -1.0}, {0.0, 0.0}, {0.0, 1.0}, {0.0, 2.0}, {0.0, 3.0}, {0.0, 4.0} };
float4 g_texelOffsets[9] < string ConvertPixelsToTexels = "g_pixelOffsets"; >;
texture g_txSrcColor;
sampler s_src { texture = g_txSrcColor; filter = linear; address = clamp; }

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

glsl fragment fs_bloom {
    in vec2 v_uv;
    in vec2 v_uvFull;
    out vec4 o_color;
    void main() {
        vec2 window = pictureWindow(v_uv, v_uvFull);
        vec2 texel = 1.0 / vec2(textureSize(s_src, 0));
        vec3 sum = vec3(0.0);
        float total = 0.0;
        for (int i = 0; i < 9; ++i) {
            float k = float(i - 4);
            float w = exp(-k * k / (2.0 * g_bloomSigma * g_bloomSigma));
            sum += w * texture(s_src, insidePicture(v_uv + g_texelOffsets[i].xy, window, texel)).rgb;
            total += w;
        }
        o_color = vec4(sum / total, 1.0);
    }
}

technique PostProcess {
    pass bloom_y {
        depth_test = off; depth_write = off; blend = off; cull = none;
        vertex = vs_post; fragment = fs_bloom;
    }
}
