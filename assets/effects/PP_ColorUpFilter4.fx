// PP_ColorUpFilter4.fx: enlarges the picture four times in each direction.
//
// Four bilinear taps half a pixel off each diagonal form a tent that hides the blocks of the
// small picture.

float2 g_pixelOffsets[4] = { {-0.5, -0.5}, {0.5, -0.5}, {-0.5, 0.5}, {0.5, 0.5} };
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

glsl fragment fs_up {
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
    pass up < float fScaleX = 4.0; float fScaleY = 4.0; > {
        depth_test = off; depth_write = off; blend = off; cull = none;
        vertex = vs_post; fragment = fs_up;
    }
}
