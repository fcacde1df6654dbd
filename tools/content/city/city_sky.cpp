// "citybg.png": the night sky behind the city, drawn over the whole picture before anything
// else. Deep blue at the top, stars and a moon, thin clouds, and the warm glow of the city's
// light over the horizon, which the ordinary orbit puts about a third of the way down.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "content.h"
#include "kit/raster.h"

namespace {

using kit::Image;
using kit::Mask;
using kit::Rgb;

constexpr int kW = 1024, kH = 576;  // pixels, 16:9

Image sky() {
    Image img(kW, kH);
    kit::verticalGradient(img, {{0.0f, {0.006f, 0.01f, 0.035f}},
                                {0.22f, {0.02f, 0.028f, 0.085f}},
                                {0.38f, {0.07f, 0.05f, 0.13f}},
                                {0.5f, {0.2f, 0.09f, 0.14f}},
                                {0.58f, {0.26f, 0.12f, 0.12f}},
                                {0.72f, {0.12f, 0.065f, 0.1f}},
                                {1.0f, {0.03f, 0.025f, 0.05f}}});
    kit::Lcg n{3};
    // Clouds: soft streaks lit from below by the city.
    Mask clouds(kW, kH);
    for (int k = 0; k < 22; ++k) {
        const float cx = n.next() * kW, cy = kH * (0.12f + 0.3f * n.next());
        const float rx = 60.0f + 160.0f * n.next(), ry = 4.0f + 9.0f * n.next();
        for (int y = static_cast<int>(cy - ry); y <= static_cast<int>(cy + ry); ++y)
            for (int x = static_cast<int>(cx - rx); x <= static_cast<int>(cx + rx); ++x) {
                const float dx = (x - cx) / rx, dy = (y - cy) / ry;
                if (dx * dx + dy * dy < 1.0f)
                    clouds.set(x, y, std::min(1.0f, clouds.get(x, y) + 0.35f));
            }
    }
    kit::paint(img, kit::blurred(clouds, 10), {0.07f, 0.06f, 0.12f}, {0.35f, 0.18f, 0.2f}, 0.55f);
    // Stars, fewer and fainter towards the glow.
    for (int k = 0; k < 700; ++k) {
        const int x = static_cast<int>(n.next() * kW);
        const float t = n.next();
        const int y = static_cast<int>(t * t * kH * 0.5f);
        const float fade = 1.0f - static_cast<float>(y) / (kH * 0.5f);
        const float b = (0.25f + 0.75f * n.next() * n.next()) * fade * (1.0f - clouds.get(x, y));
        img.blend(x, y, {0.85f, 0.9f, 1.0f}, b);
        if (b > 0.7f) {
            for (int d : {-1, 1}) {
                img.blend(x + d, y, {0.85f, 0.9f, 1.0f}, b * 0.35f);
                img.blend(x, y + d, {0.85f, 0.9f, 1.0f}, b * 0.35f);
            }
        }
    }
    // The moon with its halo.
    const float mx = kW * 0.8f, my = kH * 0.14f, radius = 17.0f;
    Mask halo(kW, kH), disc(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float d = std::hypot(x + 0.5f - mx, y + 0.5f - my);
            halo.set(x, y, std::exp(-d / 60.0f) * 0.35f);
            disc.set(x, y, std::clamp(radius - d + 0.5f, 0.0f, 1.0f));
        }
    kit::paint(img, halo, {0.5f, 0.55f, 0.75f}, {0.5f, 0.55f, 0.75f});
    kit::paint(img, disc, {0.95f, 0.93f, 0.85f}, {0.95f, 0.93f, 0.85f});
    return img;
}

void generate(const ContentContext&, std::vector<ContentFile>& out) {
    out.push_back({"citybg.png", kit::encodePng(sky(), false), false});
}

const ContentGenerator generator("city-sky", 63, generate);

}  // namespace
