// PP_Mosaic.fx: a faint tile pattern over the picture.
//
// Each pixel takes a little of the colour of its g_cellPixels-sized tile and a hint of bevel
// light, which gives the show a fine tiled texture without hiding any detail. The bevels show
// only where a tile differs from its neighbours, so flat areas (a dark sky, a fog) keep no
// fixed grid. g_mosaic = 1 turns it into a full mosaic.
//
// The tile and its left and upper neighbours are the same for every pixel of a tile, so the
// four lanes of a 2 x 2 quad (which lies inside one tile) share them: each lane fetches one of
// the three and takes the others from the quad (quad_share.fxh). A pixel reads its own texel
// and one filtered tap where it read four filtered taps.

float  g_mosaic = 0.16;            // share of the tile colour, 0..1
float  g_tileRelief = 0.035;       // brightness of the tile bevels, 0..1
float  g_cellPixels = 4.0;         // tile size in pixels of the chain target, even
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
#include "quad_share.fxh"

glsl fragment fs_mosaic {
    in vec2 v_uv;
    in vec2 v_uvFull;
    out vec4 o_color;
    void main() {
        vec2 window = pictureWindow(v_uv, v_uvFull);
        vec2 size = vec2(textureSize(s_src, 0));
        vec2 texel = 1.0 / size;
        vec2 pixel = v_uv * size;                       // in target pixels
        vec2 lane = quadLane();
        // Tiles start where quads do, so that a quad never straddles two of them: at texel 0
        // unless the picture's rows pair up from an odd texel (a flipped picture of odd height).
        vec2 t = floor(pixel);
        vec2 gridShift = mod(min(t, vec2(fromLaneX(t.x, lane), fromLaneY(t.y, lane))), 2.0);
        vec2 local = (pixel - gridShift) / g_cellPixels;
        vec2 cell = floor(local);
        vec2 inCell = local - cell;                     // 0..1 across the tile
        vec2 cellCentre = ((cell + 0.5) * g_cellPixels + gridShift) * texel;
        vec2 cellStep = g_cellPixels * texel;
        // The pass is drawn at full size: one pixel, one texel.
        vec3 colour = texelFetch(s_src, ivec2(pixel), 0).rgb;

        // Lane (0, 0) and (1, 1) fetch the tile, (1, 0) the tile to the left, (0, 1) the one above.
        vec2 tap = cellCentre - vec2(lane.x * (1.0 - lane.y) * cellStep.x,
                                     lane.y * (1.0 - lane.x) * cellStep.y);
        vec3 mine = texture(s_src, insidePicture(tap, window, texel)).rgb;
        vec3 acrossX = fromLaneX(mine, lane), acrossY = fromLaneY(mine, lane);
        vec3 diagonal = fromLaneY(acrossX, lane);
        bool right = lane.x > 0.5, lower = lane.y > 0.5;
        vec3 tile = right == lower ? mine : (right ? acrossX : acrossY);
        vec3 left = right ? (lower ? acrossY : mine) : (lower ? diagonal : acrossX);
        vec3 above = lower ? (right ? acrossX : mine) : (right ? diagonal : acrossY);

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
