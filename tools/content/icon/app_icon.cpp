// `lumenvale-content icon --out FILE [--size N]`: the desktop icon (N x N RGBA PNG, 256 unless
// given) that the install step puts into the icon theme at each of its usual sizes. It is not a
// pack entry: the show never loads it, only the desktop's launcher does, so the build writes it as
// a file beside the pack.
//
// The look follows the loading screen: a dark rounded tile, a glowing amber ring (the tunnel
// seen end-on) and the show's initial in the middle. Every length is given for the 256-pixel
// icon and scaled, so each size is drawn at its own resolution rather than shrunk from another.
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

constexpr int kDesignSize = 256;  // px, the size every length below is given for
constexpr int kMinSize = 16;      // px, the smallest hicolor size
constexpr int kMaxSize = 1024;
constexpr Rgb kAmber{1.0f, 0.62f, 0.28f};
constexpr Rgb kEmber{0.85f, 0.32f, 0.1f};
constexpr Rgb kPale{1.0f, 0.88f, 0.66f};

// Coverage of a rounded square inset by `inset` px with corner radius `radius` px, with one
// pixel of smooth edge so the outline is not stair-stepped.
Mask roundedTile(int side, float inset, float radius) {
    Mask m(side, side);
    const float half = side * 0.5f - inset;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float px = std::fabs(x + 0.5f - side * 0.5f) - (half - radius);
            const float py = std::fabs(y + 0.5f - side * 0.5f) - (half - radius);
            const float outside = std::hypot(std::max(px, 0.0f), std::max(py, 0.0f)) +
                                  std::min(std::max(px, py), 0.0f) - radius;
            m.set(x, y, std::clamp(0.5f - outside, 0.0f, 1.0f));
        }
    }
    return m;
}

// Coverage of a ring of centre radius `radius` px and width `width` px, edges smoothed.
Mask ring(int side, float radius, float width) {
    Mask m(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float r = std::hypot(x + 0.5f - side * 0.5f, y + 0.5f - side * 0.5f);
            m.set(x, y, std::clamp(width * 0.5f + 0.5f - std::fabs(r - radius), 0.0f, 1.0f));
        }
    }
    return m;
}

Image iconPicture(int side) {
    const float k = static_cast<float>(side) / kDesignSize;
    // Blur radii stay at least a pixel so the glow is still there at 16 x 16.
    const auto blur = [k](float radius) {
        return std::max(1, static_cast<int>(radius * k + 0.5f));
    };
    Image img(side, side);
    img.fill(Rgb{}, 0.0f);

    const Mask tile = roundedTile(side, 8.0f * k, 40.0f * k);
    // The tile's own colour: near black with a warm glow towards its centre, clipped by the
    // tile's coverage so the corners stay transparent.
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float dx = (x - side * 0.5f) / (side * 0.5f);
            const float dy = (y - side * 0.5f) / (side * 0.5f);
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
        // At the smallest sizes a ring stays at least a pixel wide.
        const Mask r = ring(side, radii[i] * k, std::max(1.0f, widths[i] * k));
        paint(img, blurred(r, blur(7.0f)), kEmber, kEmber, 0.6f * opacity[i]);
        paint(img, r, kPale, kAmber, opacity[i]);
    }

    const Font font("DejaVuSans-Bold.ttf");
    Mask letter(side, side);
    font.drawCentred(letter, "L", side * 0.5f, side * 0.5f + 27.0f * k, 76.0f * k);
    paint(img, blurred(letter, blur(5.0f)), kEmber, kEmber, 0.7f);
    paint(img, letter, kPale, kAmber);
    return img;
}

int writeIcon(int argc, char** argv) {
    std::string out;
    int size = kDesignSize;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (arg == "--size" && i + 1 < argc) {
            const std::string value = argv[++i];
            size = !value.empty() && value.size() < 6 &&
                           value.find_first_not_of("0123456789") == std::string::npos
                       ? std::stoi(value)
                       : 0;
            if (size < kMinSize || size > kMaxSize)
                throw std::invalid_argument("icon: --size takes 16 to 1024 pixels, not " + value);
        } else {
            throw std::invalid_argument("icon: unknown argument " + arg);
        }
    }
    if (out.empty())
        throw std::invalid_argument("icon needs --out FILE");
    const std::vector<uint8_t> png = kit::encodePng(iconPicture(size), true);
    if (!writeFile(out, png))
        throw std::runtime_error("cannot write " + out);
    return 0;
}

const ContentCommand c("icon",
                       "icon --out FILE [--size N]  write the desktop icon (N x N PNG, 256 unless "
                       "given)",
                       writeIcon);

}  // namespace
