// PP_ColorEdgeBlur.fx: edge-aware anti-aliasing of the scene picture.
//
// Where the local contrast says a pixel lies on an edge, the pass finds the edge's direction,
// walks along it both ways to where it ends, and from the pixel's place on that stair step
// works out how far across the edge to resample (with the texture's bilinear filter); single
// pixels that stand out of their neighbourhood get a small sub-pixel blend. Flat areas and
// fine texture away from edges are copied as they are. Edges are judged on the tonemapped
// luminance, so HDR highlights do not count as edges everywhere. g_edgeBlur scales the
// effect (0 = off).
//
// Most pixels are flat, so the flat test is the pass's cost. It reads texels, not filtered
// taps, and takes the neighbours inside the pixel's 2 x 2 quad from the other lanes
// (quad_share.fxh): a pixel fetches its own texel and the two neighbours outside its quad,
// three single texels where five bilinear taps were. Only edge pixels fetch their diagonals.
//
// The shader holds a discard that never happens. With it, Mesa's software rasterizer keeps the
// early-out for flat pixels as a branch; without it the pass costs three times as much (bench/
// render). Even so, a group of pixels shaded together pays for part of the edge work when none
// of them is on an edge, so that work is kept short: the diagonals come from the quad too, the
// walk along the edge steps one side a turn, and the final resample blends two texels this
// pixel already has instead of taking a filtered tap.

float  g_edgeBlur = 1.0;           // share of the resampled colour, 0..1
float  g_edgeLow = 0.0312;         // contrast below which nothing is an edge (tonemapped luma)
float  g_edgeHigh = 0.125;         // ... as a share of the brightest neighbour
float  g_subpixel = 0.75;          // strength of the sub-pixel blend, 0..1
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
#include "quad_share.fxh"

glsl fragment fs_edge_blur {
    in vec2 v_uv;
    in vec2 v_uvFull;
    out vec4 o_color;

    vec2 g_window;
    vec2 g_texel;

    ivec2 g_last;  // the picture's last texel

    vec3 colourAt(vec2 uv) { return texture(s_src, insidePicture(uv, g_window, g_texel)).rgb; }
    vec3 texelAt(ivec2 p) { return texelFetch(s_src, clamp(p, ivec2(0), g_last), 0).rgb; }
    float toneLuma(vec3 c) { return luma(c / (1.0 + c)); }
    float lumaAt(vec2 uv) { return toneLuma(colourAt(uv)); }

    void main() {
        // Never true: see the note at the top.
        if (gl_FragCoord.x < 0.0)
            discard;
        g_window = pictureWindow(v_uv, v_uvFull);
        vec2 size = vec2(textureSize(s_src, 0));
        g_texel = 1.0 / size;
        g_last = ivec2(g_window * size + 0.5) - 1;
        vec2 uv = v_uv;
        ivec2 p = ivec2(uv * size);  // the pass is drawn at full size: one pixel, one texel
        vec3 centre = texelAt(p);
        float lM = toneLuma(centre);

        // The 3 x 3 neighbourhood, from four fetched texels: this pixel's, the two neighbours
        // beyond its quad along x and y, and the far diagonal. Everything else some other lane
        // of the quad fetched. Colours cross between lanes, not lumas: a difference of two
        // half floats is exact in a float, so each pixel computes exactly the lumas its
        // neighbours do, and no edge decision depends on which lane made it.
        vec2 lane = quadLane();
        vec2 toPartner = (1.0 - 2.0 * lane) * vec2(dFdx(float(p.x)), dFdy(float(p.y)));
        ivec2 away = ivec2(sign(toPartner));  // texel step towards the quad partners
        vec3 farXColour = texelAt(p - ivec2(away.x, 0)), farYColour = texelAt(p - ivec2(0, away.y));
        vec3 farXYColour = texelAt(p - away);
        vec3 partnerXColour = fromLaneX(centre, lane), partnerYColour = fromLaneY(centre, lane);
        vec3 partnerXYColour = fromLaneY(partnerXColour, lane);    // p + away
        vec3 partnerXfarYColour = fromLaneX(farYColour, lane);     // p + (away.x, -away.y)
        vec3 farXpartnerYColour = fromLaneY(farXColour, lane);     // p + (-away.x, away.y)
        bool east = away.x > 0, south = away.y > 0;
        vec3 cW = east ? farXColour : partnerXColour, cE = east ? partnerXColour : farXColour;
        vec3 cN = south ? farYColour : partnerYColour, cS = south ? partnerYColour : farYColour;
        float lW = toneLuma(cW), lE = toneLuma(cE), lN = toneLuma(cN), lS = toneLuma(cS);

        float lMax = max(lM, max(max(lN, lS), max(lW, lE)));
        float lMin = min(lM, min(min(lN, lS), min(lW, lE)));
        float range = lMax - lMin;
        if (range < max(g_edgeLow, lMax * g_edgeHigh) || g_edgeBlur <= 0.0) {
            o_color = vec4(centre, 1.0);
            return;
        }

        float partnerXY = toneLuma(partnerXYColour), farXY = toneLuma(farXYColour);
        float partnerXfarY = toneLuma(partnerXfarYColour);
        float farXpartnerY = toneLuma(farXpartnerYColour);
        float lSE = east ? (south ? partnerXY : partnerXfarY) : (south ? farXpartnerY : farXY);
        float lNE = east ? (south ? partnerXfarY : partnerXY) : (south ? farXY : farXpartnerY);
        float lSW = east ? (south ? farXpartnerY : farXY) : (south ? partnerXY : partnerXfarY);
        float lNW = east ? (south ? farXY : farXpartnerY) : (south ? partnerXfarY : partnerXY);

        // Sub-pixel blend: how far the pixel stands out of its neighbourhood's mean.
        float mean = (2.0 * (lN + lS + lW + lE) + (lNW + lNE + lSW + lSE)) / 12.0;
        float stand = clamp(abs(mean - lM) / range, 0.0, 1.0);
        stand = smoothstep(0.0, 1.0, stand);
        float subpixel = stand * stand * g_subpixel;

        // Does the edge run along x (the contrast is across rows) or along y?
        float acrossRows = abs(0.25 * lNW - 0.5 * lN + 0.25 * lNE) +
                           abs(0.5 * lW - lM + 0.5 * lE) + abs(0.25 * lSW - 0.5 * lS + 0.25 * lSE);
        float acrossColumns = abs(0.25 * lNW - 0.5 * lW + 0.25 * lSW) +
                              abs(0.5 * lN - lM + 0.5 * lS) + abs(0.25 * lNE - 0.5 * lE + 0.25 * lSE);
        bool alongX = acrossColumns >= acrossRows;

        // The neighbour across the edge with the larger step.
        float l1 = alongX ? lN : lW;
        float l2 = alongX ? lS : lE;
        float g1 = abs(l1 - lM), g2 = abs(l2 - lM);
        float across = alongX ? g_texel.y : g_texel.x;
        float pairMean;
        if (g1 >= g2) {
            across = -across;
            pairMean = 0.5 * (l1 + lM);
        } else {
            pairMean = 0.5 * (l2 + lM);
        }
        float threshold = 0.25 * max(g1, g2);

        // Walk along the edge, half a pixel towards the steeper side, until the pair mean
        // changes: there the stair step ends. One step of one side a turn, the side that has
        // come less far first, so that lanes that returned above pay for a single fetch before
        // every lane of their group has left the loop.
        vec2 start = uv + (alongX ? vec2(0.0, 0.5 * across) : vec2(0.5 * across, 0.0));
        vec2 along = alongX ? vec2(g_texel.x, 0.0) : vec2(0.0, g_texel.y);
        const int kSteps = 10;
        const float kStride[10] = float[10](1.0, 1.0, 1.0, 1.5, 2.0, 2.0, 2.0, 2.0, 4.0, 8.0);
        vec2 p1 = start, p2 = start;
        float end1 = 0.0, end2 = 0.0;
        int steps1 = 0, steps2 = 0;
        bool done1 = false, done2 = false;
        while (!(done1 && done2)) {
            bool first = !done1 && (done2 || steps1 <= steps2);
            int k = first ? steps1 : steps2;
            vec2 at = first ? p1 - along * kStride[k] : p2 + along * kStride[k];
            float end = lumaAt(at) - pairMean;
            bool found = abs(end) >= threshold;
            if (first) {
                p1 = at;
                end1 = end;
                steps1 += 1;
                done1 = found || steps1 == kSteps;
            } else {
                p2 = at;
                end2 = end;
                steps2 += 1;
                done2 = found || steps2 == kSteps;
            }
        }
        float d1 = alongX ? uv.x - p1.x : uv.y - p1.y;
        float d2 = alongX ? p2.x - uv.x : p2.y - uv.y;
        bool nearer1 = d1 < d2;
        float span = d1 + d2;
        float offset = 0.5 - min(d1, d2) / max(span, 1e-6);
        // Only blend when the step's end lies on the side that makes this pixel part of it.
        bool centreDarker = lM < pairMean;
        bool ends = ((nearer1 ? end1 : end2) < 0.0) != centreDarker;
        float shift = max(ends ? offset : 0.0, subpixel);

        // Less than a texel across the edge: the filter's blend of this texel and the next.
        vec3 next = alongX ? (across < 0.0 ? cN : cS) : (across < 0.0 ? cW : cE);
        vec3 resampled = mix(centre, next, shift);
        o_color = vec4(mix(centre, resampled, g_edgeBlur), 1.0);
    }
}

technique PostProcess {
    pass edge_blur {
        depth_test = off; depth_write = off; blend = off; cull = none;
        vertex = vs_post; fragment = fs_edge_blur;
    }
}
