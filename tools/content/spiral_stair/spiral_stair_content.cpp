// "stairs2.x", the spiral stair (stair_geometry.h), and "bg1.png", the picture behind it.
//
// The camera rolls as it turns, so the background is round: a pale glow at the centre of the
// picture fading through dusky rose into deep blue, with soft drifting haze and a few stars.
#include <cmath>
#include <cstdint>
#include <vector>

#include "content.h"
#include "kit/mesh_builder.h"
#include "kit/raster.h"
#include "spiral_stair/stair_geometry.h"

namespace {

// Value noise from a fixed integer hash: the same picture on every run.
float hash(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}
float smoothNoise(float x, float y) {
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const float fx = x - ix, fy = y - iy;
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    const float a = hash(ix, iy), b = hash(ix + 1, iy);
    const float c = hash(ix, iy + 1), d = hash(ix + 1, iy + 1);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}
float clouds(float x, float y) {
    float sum = 0.0f, amplitude = 0.5f;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * smoothNoise(x, y);
        x = x * 2.03f + 17.0f;
        y = y * 2.03f + 5.0f;
        amplitude *= 0.5f;
    }
    return sum;
}

kit::Image background() {
    constexpr int W = 640, H = 360;
    kit::Image img(W, H);
    const kit::Rgb centre{1.0f, 0.93f, 0.72f};
    const kit::Rgb rose{0.62f, 0.36f, 0.38f};
    const kit::Rgb deep{0.06f, 0.07f, 0.18f};
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const float dx = (x - W * 0.5f) / (H * 0.5f), dy = (y - H * 0.5f) / (H * 0.5f);
            const float r = std::sqrt(dx * dx + dy * dy);
            const float haze = clouds(x / 70.0f, y / 70.0f);
            const float glow = std::exp(-r * r * 1.6f);
            kit::Rgb c = kit::mix(deep, rose, std::exp(-r * r * 0.45f));
            c = kit::mix(c, centre, glow * 0.85f);
            // Haze brightens the sky away from the centre more than at it.
            const float veil = (haze - 0.45f) * 0.35f * (0.4f + r);
            float* p = img.at(x, y);
            p[0] = c.r + veil * 0.9f;
            p[1] = c.g + veil * 0.75f;
            p[2] = c.b + veil * 0.8f;
            p[3] = 1.0f;
            // Sparse stars in the dark rim.
            if (hash(x * 7 + 3, y * 13 + 1) > 0.9985f && r > 0.9f) {
                const float star = 0.35f + 0.5f * hash(x, y);
                p[0] += star;
                p[1] += star;
                p[2] += star * 1.1f;
            }
        }
    }
    return img;
}

void generate(const ContentContext&, std::vector<ContentFile>& out) {
    MeshBuilder stair;
    spiral_stair::buildStair(stair);
    out.push_back({"stairs2.x", stair.writeBinaryX("SpiralStair"), false});
    out.push_back({"bg1.png", kit::encodePng(background(), false), false});
}

const ContentGenerator generator("spiral_stair", 50, generate);

}  // namespace
