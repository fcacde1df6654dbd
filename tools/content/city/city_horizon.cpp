// "horizon.x", "horizon.png", "horizon2.png", "horizon3.png": the band around the city and the
// three silhouettes the scene draws on it, farthest first: mountains (scaled 1.2 wide and 1.5
// tall), a far skyline (1.1, 1.0) and the nearest roofs (1.0, 0.6).
//
// The band is an open cylinder of radius 6.4, beyond the widest orbit (5.2), facing its centre,
// from below the ground to well above the skyline; u runs once around it and v from its top
// (0) to its bottom (1). Every picture repeats across its left and right edges, where the band
// closes. The ground line (y = 0) lies at v = kGroundV in all three.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "content.h"
#include "kit/mesh_builder.h"
#include "kit/raster.h"

namespace {

using kit::Image;
using kit::Rgb;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kRadius = 6.4f;   // units
constexpr float kBottom = -0.3f;  // units
constexpr float kTop = 3.5f;      // units
constexpr int kSegments = 128;
constexpr float kGroundV = (kTop - 0.0f) / (kTop - kBottom);
constexpr int kH = 256;  // pixels; each picture has the width its detail needs

std::vector<uint8_t> buildBand() {
    MeshBuilder mesh;
    mesh.addMaterial({"Horizon", {1, 1, 1, 1}, 1.0f, {0, 0, 0}, {0, 0, 0}, ""});
    std::vector<uint32_t> top, bottom;
    for (int s = 0; s <= kSegments; ++s) {
        const float a = 2.0f * kPi * static_cast<float>(s) / kSegments;
        const XVec3 inward{-std::cos(a), 0.0f, -std::sin(a)};
        const float u = static_cast<float>(s) / kSegments;
        // v stays half a texel inside the picture so the wrapping sampler never reaches round.
        top.push_back(mesh.addVertex({kRadius * std::cos(a), kTop, kRadius * std::sin(a)}, inward,
                                     u, 0.002f));
        bottom.push_back(mesh.addVertex({kRadius * std::cos(a), kBottom, kRadius * std::sin(a)},
                                        inward, u, 0.998f));
    }
    for (int s = 0; s < kSegments; ++s) {
        const float a = 2.0f * kPi * (static_cast<float>(s) + 0.5f) / kSegments;
        mesh.addQuad(top[s], top[s + 1], bottom[s + 1], bottom[s], 0,
                     {-std::cos(a), 0.0f, -std::sin(a)});
    }
    return mesh.writeBinaryX("Horizon");
}

// A periodic ridge line: the height (0..1 of the picture) of the silhouette at column x.
float wave(float x, int width, const float (&terms)[5][3]) {
    float h = 0.0f;
    for (const auto& t : terms) h += t[1] * std::sin(2.0f * kPi * t[0] * x / width + t[2]);
    return h;
}

// Fills the picture below a ridge line (given per column as a row) with an antialiased edge.
void fillBelow(Image& img, const std::vector<float>& ridge, Rgb rim, Rgb top, Rgb bottom) {
    for (int x = 0; x < img.width; ++x) {
        for (int y = std::max(0, static_cast<int>(ridge[x]) - 1); y < kH; ++y) {
            const float cover = std::clamp(static_cast<float>(y) + 0.5f - ridge[x], 0.0f, 1.0f);
            if (cover <= 0.0f)
                continue;
            const float depth =
                std::clamp((y - ridge[x]) / (kH * kGroundV - ridge[x] + 1.0f), 0.0f, 1.0f);
            Rgb c = kit::mix(top, bottom, depth);
            c = kit::mix(rim, c, std::clamp((y - ridge[x]) / 5.0f, 0.0f, 1.0f));
            img.blend(x, y, c, cover);
        }
    }
}

Image mountains() {
    constexpr int kW = 1024;
    Image img(kW, kH);
    img.fill({0.09f, 0.08f, 0.16f}, 0.0f);
    const float terms[5][3] = {{2, 0.09f, 0.7f},
                               {3, 0.05f, 2.1f},
                               {7, 0.035f, 0.4f},
                               {17, 0.015f, 1.3f},
                               {41, 0.007f, 2.9f}};
    std::vector<float> ridge(kW);
    for (int x = 0; x < kW; ++x) {
        const float peaks = std::pow(std::abs(std::sin(kPi * 5.0f * x / kW + 0.8f)), 3.0f) * 0.07f;
        ridge[x] = kH * (0.62f - wave(static_cast<float>(x), kW, terms) - peaks);
    }
    fillBelow(img, ridge, {0.17f, 0.14f, 0.26f}, {0.09f, 0.075f, 0.16f}, {0.035f, 0.03f, 0.07f});
    return img;
}

Image farSkyline() {
    constexpr int kW = 2048;
    Image img(kW, kH);
    img.fill({0.04f, 0.04f, 0.07f}, 0.0f);
    const int ground = static_cast<int>(kH * kGroundV);
    // A continuous low town under the towers.
    const float terms[5][3] = {{3, 0.01f, 0.2f},
                               {11, 0.008f, 1.0f},
                               {29, 0.006f, 2.0f},
                               {61, 0.004f, 0.5f},
                               {97, 0.003f, 1.7f}};
    std::vector<float> ridge(kW);
    for (int x = 0; x < kW; ++x) ridge[x] = kH * (0.86f - wave(static_cast<float>(x), kW, terms));
    kit::Lcg n{7};
    // Towers: rectangles, some with spires, placed round the picture.
    for (int k = 0; k < 150; ++k) {
        const int width = 8 + static_cast<int>(n.next() * 34.0f);
        const int x0 = static_cast<int>(n.next() * kW);
        const float cluster = 0.5f + 0.5f * std::cos(2.0f * kPi * 3.0f * x0 / kW);
        const float top = kH * (0.84f - (0.08f + 0.28f * n.next()) * (0.35f + 0.65f * cluster));
        const bool spire = n.next() < 0.2f;
        for (int dx = 0; dx < width; ++dx) {
            const int x = (x0 + dx) % kW;
            ridge[x] = std::min(ridge[x], top);
            if (spire && std::abs(dx - width / 2) < 1)
                ridge[x] = std::min(ridge[x], top - kH * 0.05f);
        }
    }
    fillBelow(img, ridge, {0.11f, 0.1f, 0.17f}, {0.055f, 0.052f, 0.095f}, {0.025f, 0.025f, 0.045f});
    // Lit windows: single pixels, warm and a few cool, thinning out towards the ground.
    for (int y = 0; y < ground; y += 2) {
        for (int x = 0; x < kW; x += 3) {
            if (static_cast<float>(y) < ridge[x] + 3.0f)
                continue;
            const float r = n.next();
            if (r < 0.22f) {
                const Rgb c = r < 0.03f ? Rgb{0.6f, 0.75f, 1.0f} : Rgb{1.0f, 0.7f, 0.35f};
                img.blend(x, y, c, 0.45f + 0.55f * n.next());
            }
        }
    }
    // Red beacons on the tallest tops.
    for (int x = 1; x + 1 < kW; ++x) {
        if (ridge[x] < kH * 0.6f && ridge[x] < ridge[x - 1] && ridge[x] <= ridge[x + 1])
            img.blend(x, static_cast<int>(ridge[x]) + 1, {1.0f, 0.1f, 0.05f}, 0.9f);
    }
    return img;
}

Image nearRoofs() {
    constexpr int kW = 1024;
    Image img(kW, kH);
    img.fill({0.02f, 0.02f, 0.03f}, 0.0f);
    const int ground = static_cast<int>(kH * kGroundV);
    std::vector<float> ridge(kW, static_cast<float>(ground) - 6.0f);
    kit::Lcg n{11};
    std::vector<std::array<int, 4>> windows;  // x, y, w, h
    int x = 0;
    while (x < kW) {
        const int width = 9 + static_cast<int>(n.next() * 25.0f);
        const float wall = ground - kH * (0.03f + 0.09f * n.next());
        const float pitch = n.next() < 0.6f ? kH * (0.02f + 0.05f * n.next()) : 0.0f;
        for (int dx = 0; dx < width && x + dx < kW; ++dx) {
            const float t = std::abs((dx + 0.5f) / width - 0.5f) * 2.0f;  // 0 mid, 1 at the eaves
            ridge[x + dx] = std::min(ridge[x + dx], wall - pitch * (1.0f - t));
        }
        // A chimney or a tree now and then.
        if (n.next() < 0.35f) {
            const int cx = x + static_cast<int>(n.next() * width);
            for (int dx = 0; dx < 3; ++dx)
                if (cx + dx < kW)
                    ridge[cx + dx] = std::min(ridge[cx + dx], wall - pitch - kH * 0.025f);
        } else if (n.next() < 0.3f) {
            const int cx = x + static_cast<int>(n.next() * width);
            const float radius = 2.5f + 3.5f * n.next();
            for (int dx = -10; dx <= 10; ++dx) {
                const float d = static_cast<float>(dx) / radius;
                if (std::abs(d) < 1.0f) {
                    const int px = (cx + dx + kW) % kW;
                    ridge[px] = std::min(
                        ridge[px], wall - pitch * 0.5f - radius * std::sqrt(1.0f - d * d) * 1.3f);
                }
            }
        }
        for (int k = 0; k < width / 7; ++k)
            if (n.next() < 0.3f)
                windows.push_back({x + 2 + static_cast<int>(n.next() * (width - 4)),
                                   static_cast<int>(wall) + 2 + static_cast<int>(n.next() * 4.0f),
                                   3, 2});
        x += width + static_cast<int>(n.next() * 3.0f);
    }
    // Close the seam: the last house runs into the first.
    for (int dx = 0; dx < 4; ++dx) ridge[kW - 1 - dx] = std::min(ridge[kW - 1 - dx], ridge[0]);
    fillBelow(img, ridge, {0.05f, 0.045f, 0.07f}, {0.02f, 0.02f, 0.03f}, {0.012f, 0.012f, 0.018f});
    for (const auto& w : windows)
        for (int dy = 0; dy < w[3]; ++dy)
            for (int dx = 0; dx < w[2]; ++dx) {
                const int px = (w[0] + dx) % kW;
                if (w[1] + dy > ridge[px] + 2.0f && w[1] + dy < ground)
                    img.blend(px, w[1] + dy, {1.0f, 0.66f, 0.3f}, 0.9f);
            }
    return img;
}

void generate(const ContentContext&, std::vector<ContentFile>& out) {
    out.push_back({"horizon.x", buildBand(), false});
    out.push_back({"horizon.png", kit::encodePng(mountains(), true), false});
    out.push_back({"horizon2.png", kit::encodePng(farSkyline(), true), false});
    out.push_back({"horizon3.png", kit::encodePng(nearRoofs(), true), false});
}

const ContentGenerator generator("city-horizon", 62, generate);

}  // namespace
