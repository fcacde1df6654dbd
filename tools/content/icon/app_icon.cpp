// `lumenvale-content icon --out FILE`: the desktop icon (256 x 256 RGBA PNG) that the install
// step puts into the icon theme. It is not a pack entry: the show never loads it, only the
// desktop's launcher does, so the build writes it as a file beside the pack.
//
// The look follows the loading screen: a dark rounded tile, a glowing amber ring (the tunnel
// seen end-on) and the show's initial in the middle.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "content.h"
#include "kit/font.h"
#include "kit/raster.h"

namespace {

using kit::blurred;
using kit::Font;
using kit::Image;
using kit::Mask;
using kit::paint;
using kit::Rgb;

constexpr int kSize = 256;  // px, the hicolor size the icon is installed under
constexpr Rgb kAmber{1.0f, 0.62f, 0.28f};
constexpr Rgb kEmber{0.85f, 0.32f, 0.1f};
constexpr Rgb kPale{1.0f, 0.88f, 0.66f};

// Coverage of a rounded square inset by `inset` px with corner radius `radius` px, with one
// pixel of smooth edge so the outline is not stair-stepped.
Mask roundedTile(float inset, float radius) {
    Mask m(kSize, kSize);
    const float half = kSize * 0.5f - inset;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float px = std::fabs(x + 0.5f - kSize * 0.5f) - (half - radius);
            const float py = std::fabs(y + 0.5f - kSize * 0.5f) - (half - radius);
            const float outside = std::hypot(std::max(px, 0.0f), std::max(py, 0.0f)) +
                                  std::min(std::max(px, py), 0.0f) - radius;
            m.set(x, y, std::clamp(0.5f - outside, 0.0f, 1.0f));
        }
    }
    return m;
}

// Coverage of a ring of centre radius `radius` px and width `width` px, edges smoothed.
Mask ring(float radius, float width) {
    Mask m(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float r = std::hypot(x + 0.5f - kSize * 0.5f, y + 0.5f - kSize * 0.5f);
            m.set(x, y, std::clamp(width * 0.5f + 0.5f - std::fabs(r - radius), 0.0f, 1.0f));
        }
    }
    return m;
}

Image iconPicture() {
    Image img(kSize, kSize);
    img.fill(Rgb{}, 0.0f);

    const Mask tile = roundedTile(8.0f, 40.0f);
    // The tile's own colour: near black with a warm glow towards its centre, clipped by the
    // tile's coverage so the corners stay transparent.
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float dx = (x - kSize * 0.5f) / (kSize * 0.5f);
            const float dy = (y - kSize * 0.5f) / (kSize * 0.5f);
            const float glow = std::exp(-(dx * dx + dy * dy) * 2.5f) * 0.16f;
            img.blend(x, y, Rgb{0.035f + glow, 0.03f + glow * 0.5f, 0.045f + glow * 0.25f},
                      tile.get(x, y));
        }
    }

    // Three rings getting thinner inwards read as a tunnel seen end-on.
    const float radii[] = {96.0f, 70.0f, 48.0f};  // px
    const float widths[] = {9.0f, 6.0f, 4.0f};    // px
    const float opacity[] = {1.0f, 0.7f, 0.45f};
    for (int i = 0; i < 3; ++i) {
        const Mask r = ring(radii[i], widths[i]);
        paint(img, blurred(r, 7), kEmber, kEmber, 0.6f * opacity[i]);
        paint(img, r, kPale, kAmber, opacity[i]);
    }

    const Font font("DejaVuSans-Bold.ttf");
    Mask letter(kSize, kSize);
    font.drawCentred(letter, "L", kSize * 0.5f, kSize * 0.5f + 27.0f, 76.0f);
    paint(img, blurred(letter, 5), kEmber, kEmber, 0.7f);
    paint(img, letter, kPale, kAmber);
    return img;
}

int writeIcon(int argc, char** argv) {
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else {
            throw std::invalid_argument("icon: unknown argument " + arg);
        }
    }
    if (out.empty())
        throw std::invalid_argument("icon needs --out FILE");
    const std::vector<uint8_t> png = kit::encodePng(iconPicture(), true);
    if (!writeFile(out, png))
        throw std::runtime_error("cannot write " + out);
    return 0;
}

const ContentCommand c("icon", "icon --out FILE  write the desktop icon (256 x 256 PNG)",
                       writeIcon);

}  // namespace
