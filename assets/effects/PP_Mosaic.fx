// PP_Mosaic.fx: a faint tile pattern over the picture.
//
// Each pixel takes a little of the colour of its g_cellPixels-sized tile and a hint of bevel
// light, which gives the show a fine tiled texture without hiding any detail. The bevels show
// only where a tile differs from its neighbours, so flat areas (a dark sky, a fog) keep no
// fixed grid. g_mosaic = 1 turns it into a full mosaic.

float  g_mosaic = 0.16;            // share of the tile colour, 0..1
float  g_tileRelief = 0.035;       // brightness of the tile bevels, 0..1
float  g_cellPixels = 4.0;         // tile size in pixels of the chain target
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
    // Luminance of the tonemapped colour: HDR highlights must not count as detail everywhere.
    float toneLuma(vec3 c) { return luma(c / (1.0 + c)); }
}

#include "post_pass.fxh"

glsl fragment fs_mosaic {
    in vec2 v_uv;
    in vec2 v_uvFull;
    out vec4 o_color;
    void main() {
        vec2 window = pictureWindow(v_uv, v_uvFull);
        vec2 size = vec2(textureSize(s_src, 0));
        vec2 texel = 1.0 / size;
        vec2 pixel = v_uv * size;                       // in target pixels
        vec2 cell = floor(pixel / g_cellPixels);
        vec2 inCell = pixel / g_cellPixels - cell;      // 0..1 across the tile
        vec2 cellCentre = (cell + 0.5) * g_cellPixels * texel;
        vec3 colour = texture(s_src, v_uv).rgb;
        vec3 tile = texture(s_src, insidePicture(cellCentre, window, texel)).rgb;
        vec2 cellStep = g_cellPixels * texel;
        vec3 left = texture(s_src, insidePicture(cellCentre - vec2(cellStep.x, 0.0), window, texel)).rgb;
        vec3 above = texture(s_src, insidePicture(cellCentre - vec2(0.0, cellStep.y), window, texel)).rgb;
        float tileLuma = toneLuma(tile);
        float detail = smoothstep(0.01, 0.08, abs(tileLuma - toneLuma(left)) +
                                              abs(tileLuma - toneLuma(above)));
        // Light from the top left: bright top and left rims, dark bottom and right ones.
        float rim = 1.0 / g_cellPixels;
        float bevel = (1.0 - step(rim, inCell.x)) + (1.0 - step(rim, inCell.y))
                    - step(1.0 - rim, inCell.x) - step(1.0 - rim, inCell.y);
        vec3 mixed = mix(colour, tile, g_mosaic);
        o_color = vec4(mixed * (1.0 + g_tileRelief * detail * bevel), 1.0);
    }
}

technique PostProcess {
    pass mosaic {
        depth_test = off; depth_write = off; blend = off; cull = none;
        vertex = vs_post; fragment = fs_mosaic;
    }
}
