// PP_ColorDownFilter4.fx: a 4 x 4 box down-filter into a quarter-size picture.
//
// The output pixel's centre lies on the middle of its 4 x 4 source block; four bilinear taps
// one pixel off each diagonal each average a 2 x 2 quarter of it.

float2 g_pixelOffsets[4] = { {-1.0, -1.0}, {1.0, -1.0}, {-1.0, 1.0}, {1.0, 1.0} };
float4 g_texelOffsets[4] < string ConvertPixelsToTexels = "g_pixelOffsets"; >;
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

glsl fragment fs_down {
    in vec2 v_uv;
    in vec2 v_uvFull;
    out vec4 o_color;
    void main() {
        vec2 window = pictureWindow(v_uv, v_uvFull);
        vec2 texel = 1.0 / vec2(textureSize(s_src, 0));
        vec4 sum = vec4(0.0);
        for (int i = 0; i < 4; ++i)
            sum += texture(s_src, insidePicture(v_uv + g_texelOffsets[i].xy, window, texel));
        o_color = sum * 0.25;
    }
}

technique PostProcess {
    pass down < float fScaleX = 0.25; float fScaleY = 0.25; > {
        depth_test = off; depth_write = off; blend = off; cull = none;
        vertex = vs_post; fragment = fs_down;
    }
}
