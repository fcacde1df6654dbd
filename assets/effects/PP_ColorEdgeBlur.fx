// PP_ColorEdgeBlur.fx: softens hard colour edges of the scene picture.
//
// A luminance Sobel over the eight neighbours finds the edges; there the pixel is mixed with a
// 3 x 3 tent of its neighbourhood, so silhouettes and seams lose their stair steps while flat
// areas and fine texture away from edges stay sharp. g_edgeBlur scales the effect (0 = off).

float  g_edgeBlur = 0.8;           // largest share of the blurred colour, 0..1
float  g_edgeLow = 0.06;           // edge strength (tonemapped luminance) where blurring starts
float  g_edgeHigh = 0.3;           // ... and where it is full
float2 g_pixelOffsets[8] = { {-1.0, -1.0}, {0.0, -1.0}, {1.0, -1.0}, {-1.0, 0.0},
                              {1.0, 0.0}, {-1.0, 1.0}, {0.0, 1.0}, {1.0, 1.0} };
float4 g_texelOffsets[8] < string ConvertPixelsToTexels = "g_pixelOffsets"; >;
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

glsl fragment fs_edge_blur {
    in vec2 v_uv;
    in vec2 v_uvFull;
    out vec4 o_color;
    void main() {
        vec2 window = pictureWindow(v_uv, v_uvFull);
        vec2 texel = 1.0 / vec2(textureSize(s_src, 0));
        vec4 centre = texture(s_src, v_uv);
        vec3 n[8];
        float l[8];
        for (int i = 0; i < 8; ++i) {
            n[i] = texture(s_src, insidePicture(v_uv + g_texelOffsets[i].xy, window, texel)).rgb;
            vec3 t = n[i] / (1.0 + n[i]);    // judge edges on a tonemapped picture: HDR
            l[i] = luma(t);                  // highlights must not count as edges everywhere
        }
        float gx = (l[2] + 2.0 * l[4] + l[7]) - (l[0] + 2.0 * l[3] + l[5]);
        float gy = (l[5] + 2.0 * l[6] + l[7]) - (l[0] + 2.0 * l[1] + l[2]);
        float edge = smoothstep(g_edgeLow, g_edgeHigh, length(vec2(gx, gy)));
        vec3 tent = 4.0 * centre.rgb + 2.0 * (n[1] + n[3] + n[4] + n[6]) + (n[0] + n[2] + n[5] + n[7]);
        tent *= 1.0 / 16.0;
        o_color = vec4(mix(centre.rgb, tent, edge * g_edgeBlur), 1.0);
    }
}

technique PostProcess {
    pass edge_blur {
        depth_test = off; depth_write = off; blend = off; cull = none;
        vertex = vs_post; fragment = fs_edge_blur;
    }
}
