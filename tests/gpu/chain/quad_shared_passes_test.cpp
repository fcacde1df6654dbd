// The edge and mosaic passes share texels between the four pixels of a 2 x 2 quad. Each must
// give the pixels of its plain form, in which every pixel fetches everything itself (kept here
// as the reference), on a picture with stair-stepped edges and lone pixels at odd and even
// positions: a lane that takes a neighbour for the wrong one, or a quad that straddles two tiles,
// shows as a band of wrong pixels. At 320 x 179 the picture's rows pair up from an odd row when
// the targets keep their top row first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics_device.h"
#include "render/post_processor.h"
#include "show_gpu.h"

namespace {

// The edge pass with every tap fetched per pixel.
constexpr const char* kPlainEdgeBlur = R"(
float  g_edgeBlur = 1.0;
float  g_edgeLow = 0.0312;
float  g_edgeHigh = 0.125;
float  g_subpixel = 0.75;
texture g_txSrcColor;
sampler s_src { texture = g_txSrcColor; filter = linear; address = clamp; }
glsl common {
    vec2 pictureWindow(vec2 uv, vec2 uvFull) { return uv / max(uvFull, vec2(1e-6)); }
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
    vec2 g_window;
    vec2 g_texel;
    vec3 colourAt(vec2 uv) { return texture(s_src, insidePicture(uv, g_window, g_texel)).rgb; }
    float lumaAt(vec2 uv) {
        vec3 c = colourAt(uv);
        return luma(c / (1.0 + c));
    }
    float lumaAt(vec2 uv, float dx, float dy) { return lumaAt(uv + vec2(dx, dy) * g_texel); }
    void main() {
        if (gl_FragCoord.x < 0.0)
            discard;
        g_window = pictureWindow(v_uv, v_uvFull);
        g_texel = 1.0 / vec2(textureSize(s_src, 0));
        vec2 uv = v_uv;
        vec3 centre = colourAt(uv);
        float lM = luma(centre / (1.0 + centre));
        float lN = lumaAt(uv, 0.0, -1.0), lS = lumaAt(uv, 0.0, 1.0);
        float lW = lumaAt(uv, -1.0, 0.0), lE = lumaAt(uv, 1.0, 0.0);
        float lMax = max(lM, max(max(lN, lS), max(lW, lE)));
        float lMin = min(lM, min(min(lN, lS), min(lW, lE)));
        float range = lMax - lMin;
        if (range < max(g_edgeLow, lMax * g_edgeHigh) || g_edgeBlur <= 0.0) {
            o_color = vec4(centre, 1.0);
            return;
        }
        float lNW = lumaAt(uv, -1.0, -1.0), lNE = lumaAt(uv, 1.0, -1.0);
        float lSW = lumaAt(uv, -1.0, 1.0), lSE = lumaAt(uv, 1.0, 1.0);
        float mean = (2.0 * (lN + lS + lW + lE) + (lNW + lNE + lSW + lSE)) / 12.0;
        float stand = clamp(abs(mean - lM) / range, 0.0, 1.0);
        stand = smoothstep(0.0, 1.0, stand);
        float subpixel = stand * stand * g_subpixel;
        float acrossRows = abs(0.25 * lNW - 0.5 * lN + 0.25 * lNE) +
                           abs(0.5 * lW - lM + 0.5 * lE) + abs(0.25 * lSW - 0.5 * lS + 0.25 * lSE);
        float acrossColumns = abs(0.25 * lNW - 0.5 * lW + 0.25 * lSW) +
                              abs(0.5 * lN - lM + 0.5 * lS) + abs(0.25 * lNE - 0.5 * lE + 0.25 * lSE);
        bool alongX = acrossColumns >= acrossRows;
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
        vec2 start = uv + (alongX ? vec2(0.0, 0.5 * across) : vec2(0.5 * across, 0.0));
        vec2 along = alongX ? vec2(g_texel.x, 0.0) : vec2(0.0, g_texel.y);
        const int kSteps = 10;
        const float kStride[10] = float[10](1.0, 1.0, 1.0, 1.5, 2.0, 2.0, 2.0, 2.0, 4.0, 8.0);
        vec2 p1 = start - along, p2 = start + along;
        float end1 = lumaAt(p1) - pairMean, end2 = lumaAt(p2) - pairMean;
        bool done1 = abs(end1) >= threshold, done2 = abs(end2) >= threshold;
        for (int i = 1; i < kSteps && !(done1 && done2); ++i) {
            if (!done1) {
                p1 -= along * kStride[i];
                end1 = lumaAt(p1) - pairMean;
                done1 = abs(end1) >= threshold;
            }
            if (!done2) {
                p2 += along * kStride[i];
                end2 = lumaAt(p2) - pairMean;
                done2 = abs(end2) >= threshold;
            }
        }
        float d1 = alongX ? uv.x - p1.x : uv.y - p1.y;
        float d2 = alongX ? p2.x - uv.x : p2.y - uv.y;
        bool nearer1 = d1 < d2;
        float span = d1 + d2;
        float offset = 0.5 - min(d1, d2) / max(span, 1e-6);
        bool centreDarker = lM < pairMean;
        bool ends = ((nearer1 ? end1 : end2) < 0.0) != centreDarker;
        float shift = max(ends ? offset : 0.0, subpixel);
        vec2 resample = uv + (alongX ? vec2(0.0, shift * across) : vec2(shift * across, 0.0));
        o_color = vec4(mix(centre, colourAt(resample), g_edgeBlur), 1.0);
    }
}
technique PostProcess {
    pass edge_blur {
        depth_test = off; depth_write = off; blend = off; cull = none;
        vertex = vs_post; fragment = fs_edge_blur;
    }
}
)";

// The mosaic pass with every tap fetched per pixel.
constexpr const char* kPlainMosaic = R"(
float  g_mosaic = 0.16;
float  g_tileRelief = 0.035;
float  g_cellPixels = 4.0;
texture g_txSrcColor;
sampler s_src { texture = g_txSrcColor; filter = linear; address = clamp; }
glsl common {
    vec2 pictureWindow(vec2 uv, vec2 uvFull) { return uv / max(uvFull, vec2(1e-6)); }
    vec2 insidePicture(vec2 uv, vec2 window, vec2 texel) {
        return clamp(uv, 0.5 * texel, window - 0.5 * texel);
    }
    float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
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
        vec2 pixel = v_uv * size;
        vec2 cell = floor(pixel / g_cellPixels);
        vec2 inCell = pixel / g_cellPixels - cell;
        vec2 cellCentre = (cell + 0.5) * g_cellPixels * texel;
        vec3 colour = texture(s_src, v_uv).rgb;
        vec3 tile = texture(s_src, insidePicture(cellCentre, window, texel)).rgb;
        vec2 cellStep = g_cellPixels * texel;
        vec3 left = texture(s_src, insidePicture(cellCentre - vec2(cellStep.x, 0.0), window, texel)).rgb;
        vec3 above = texture(s_src, insidePicture(cellCentre - vec2(0.0, cellStep.y), window, texel)).rgb;
        float tileLuma = toneLuma(tile);
        float detail = smoothstep(0.01, 0.08, abs(tileLuma - toneLuma(left)) +
                                              abs(tileLuma - toneLuma(above)));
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
)";

// A plain copy, to show that the passes have work to do on the picture.
constexpr const char* kCopy = R"(
texture g_txSrcColor;
sampler s_src { texture = g_txSrcColor; filter = point; address = clamp; }
glsl vertex vs {
    in vec4 a_position; in vec2 a_texcoord0; out vec2 v_uv;
    void main() { gl_Position = fx_pretransformed(a_position); v_uv = a_texcoord0; }
}
glsl fragment fs {
    in vec2 v_uv; out vec4 o_color;
    void main() { o_color = texture(s_src, v_uv); }
}
technique PostProcess {
    pass p0 {
        depth_test = off; depth_write = off; blend = off; cull = none; vertex = vs; fragment = fs;
    }
}
)";

struct Size {
    int width, height;
};

// Stairs of bright steps (one to three pixels wide, starting on odd and even columns and rows),
// lone bright pixels and a tile-sized checker, over a dark ground.
void drawStairs(lv::gpu::Device& d, int w, int h) {
    d.clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, 0xFF182028u, 1.0f, 0);
    for (int i = 0; i < 40; ++i) {
        d.clearRect(10 + i * 3, 10 + i, 3, 30, lv::gpu::ClearTarget, 0xFFF0E0C0u, 1.0f, 0);
        d.clearRect(150 + i, 20 + i * 2, 25, 2, lv::gpu::ClearTarget, 0xFF60C0FFu, 1.0f, 0);
    }
    for (int i = 0; i < 30; ++i)
        d.clearRect(200 + (i * 7) % 110, 100 + (i * 5) % (h - 110), 1, 1, lv::gpu::ClearTarget,
                    0xFFFFFFFFu, 1.0f, 0);
    for (int y = h - 40; y < h - 4; y += 3)
        for (int x = (y % 2) + 4; x < w / 2; x += 6)
            d.clearRect(x, y, 3, 3, lv::gpu::ClearTarget, 0xFFC04020u, 1.0f, 0);
}

// The picture one pass makes of drawStairs at `size`, with the pass's effect from the pack or,
// given `plain`, that source in its place.
showtest::Pixels runPass(Size size, int passIndex, const char* plain) {
    EXPECT_EQ(GraphicsDevice::instance()->createHeadless(size.width, size.height), kResultOk);
    lv::gpu::Device& d = *GraphicsDevice::instance()->device();
    std::vector<std::unique_ptr<lv::fx::Effect>> effects;
    auto post = std::make_unique<PostProcessor>(
        d, size.width, size.height, [&](const char* name, bool) -> lv::fx::Effect* {
            std::string error;
            if (plain && std::strcmp(name, kPassEffectNames[passIndex]) == 0)
                effects.push_back(showtest::compileSource(d, plain, "plain", &error));
            else
                effects.push_back(showtest::compileAsset(d, name, &error));
            EXPECT_TRUE(effects.back()) << name << ": " << error;
            return effects.back().get();
        });
    GraphicsDevice::instance()->beginScene();
    post->beginFrame();
    drawStairs(d, size.width, size.height);
    post->runPass(0, 0, 1, passIndex);
    post->endFrame();  // shows target 1
    GraphicsDevice::instance()->endScene();
    showtest::Pixels pixels = showtest::readBack(d);
    post.reset();
    effects.clear();
    GraphicsDevice::destroy();
    return pixels;
}

struct Difference {
    size_t pixels = 0;  // with a channel more than 2 levels away
    int firstX = -1, firstY = -1;
};

Difference compare(const showtest::Pixels& a, const showtest::Pixels& b) {
    Difference diff;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(a.at(x, y)[c] - b.at(x, y)[c]) > 2) {
                    if (diff.pixels++ == 0) {
                        diff.firstX = x;
                        diff.firstY = y;
                    }
                    break;
                }
    return diff;
}

struct Case {
    const char* pass;
    int index;
    const char* plain;
    Size size;
};

TEST(QuadSharedPassesGpu, GiveThePixelsOfTheirPlainForm) {
    for (const Case c : {Case{"edge blur", kPassEdgeBlur, kPlainEdgeBlur, {320, 180}},
                         Case{"edge blur", kPassEdgeBlur, kPlainEdgeBlur, {320, 179}},
                         Case{"mosaic", kPassMosaic, kPlainMosaic, {320, 180}}}) {
        SCOPED_TRACE(testing::Message()
                     << c.pass << " at " << c.size.width << " x " << c.size.height);
        const showtest::Pixels plain = runPass(c.size, c.index, c.plain);
        const showtest::Pixels shared = runPass(c.size, c.index, nullptr);
        ASSERT_EQ(plain.rgba.size(), shared.rgba.size());
        // The pass has work to do on this picture: it is not a copy of it.
        const Difference fromCopy = compare(plain, runPass(c.size, c.index, kCopy));
        EXPECT_GT(fromCopy.pixels, 200u);
        // A lane that takes the wrong neighbour moves thousands of pixels. The plain form taps
        // with the filter a rounding error off the texel centres, which on this picture's
        // exact steps can tip a tie at the end of a stair run: a handful of pixels (6 at
        // 320 x 179 when this was written).
        const Difference d = compare(plain, shared);
        EXPECT_LE(d.pixels, 16u) << "first at " << d.firstX << "," << d.firstY;
    }
}

}  // namespace
