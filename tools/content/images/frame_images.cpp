// The pictures of the show's frame: the eight loading-screen steps "load00.png" to
// "load07.png" (512 x 256, progress from empty to full) and the five logos laid over the show
// (1024 x 576, 16:9 with alpha): "quorvell.png", "logo.png" and the three credits.
//
// Text comes from the DejaVu fonts through stb_truetype; every picture is drawn in code, so
// the same sources give the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content.h"
#include "kit/font.h"
#include "kit/raster.h"

namespace {

using kit::blurred;
using kit::encodePng;
using kit::Font;
using kit::Image;
using kit::Mask;
using kit::paint;
using kit::Rgb;

// ---------------------------------------------------------------------------------------------
// Loading screen: the show's name over a segmented bar that fills from step 0 to step 7.

constexpr Rgb kAmber{1.0f, 0.62f, 0.28f};
constexpr Rgb kEmber{0.85f, 0.32f, 0.1f};

Image loadingPicture(int step, const Font& title, const Font& small) {
    constexpr int W = 512, H = 256;
    Image img(W, H);
    // Deep background with a faint warm glow behind the title.
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const float dx = (x - W * 0.5f) / (W * 0.5f), dy = (y - H * 0.36f) / (H * 0.5f);
            const float glow = std::exp(-(dx * dx * 2.0f + dy * dy * 5.0f)) * 0.09f;
            float* p = img.at(x, y);
            p[0] = 0.035f + glow * 1.0f;
            p[1] = 0.03f + glow * 0.5f;
            p[2] = 0.04f + glow * 0.25f;
            p[3] = 1.0f;
        }
    }
    // Thin frame.
    Mask frame(W, H);
    for (int x = 8; x < W - 8; ++x) {
        frame.a[8 * W + x] = frame.a[(H - 9) * W + x] = 0.5f;
    }
    for (int y = 8; y < H - 8; ++y) frame.a[y * W + 8] = frame.a[y * W + W - 9] = 0.5f;
    paint(img, frame, kEmber, kEmber, 0.6f);

    Mask text(W, H);
    title.drawCentred(text, "LUMENVALE", W * 0.5f, 104.0f, 62.0f, 6.0f);
    paint(img, blurred(text, 6), kEmber, kEmber, 0.55f);
    paint(img, text, Rgb{1.0f, 0.86f, 0.62f}, kAmber);

    Mask sub(W, H);
    small.drawCentred(sub, "quorvell 2oo9", W * 0.5f, 134.0f, 18.0f, 2.0f);
    paint(img, sub, Rgb{0.75f, 0.66f, 0.58f}, Rgb{0.75f, 0.66f, 0.58f});

    // Seven segments; step k has k of them lit, so step 0 is empty and step 7 full.
    constexpr int kSegments = 7;
    const int barLeft = 76, barRight = W - 76, barTop = 170, barBottom = 190;
    const int gap = 6;
    const float segW = (barRight - barLeft - gap * (kSegments - 1)) / static_cast<float>(kSegments);
    Mask lit(W, H), unlit(W, H);
    for (int s = 0; s < kSegments; ++s) {
        const int x0 = static_cast<int>(std::lround(barLeft + s * (segW + gap)));
        const int x1 = static_cast<int>(std::lround(barLeft + s * (segW + gap) + segW));
        Mask& m = s < step ? lit : unlit;
        for (int y = barTop; y < barBottom; ++y) {
            for (int x = x0; x < x1; ++x) {
                // Outline only for the unlit segments.
                const bool edge = y == barTop || y == barBottom - 1 || x == x0 || x == x1 - 1;
                m.a[y * W + x] = (&m == &lit || edge) ? 1.0f : 0.0f;
            }
        }
    }
    paint(img, unlit, Rgb{0.4f, 0.3f, 0.24f}, Rgb{0.4f, 0.3f, 0.24f});
    paint(img, blurred(lit, 5), kEmber, kEmber, 0.8f);
    paint(img, lit, Rgb{1.0f, 0.8f, 0.45f}, kAmber);

    Mask caption(W, H);
    const std::string label =
        step == kSegments ? "ready" : "loading  " + std::to_string(step * 100 / kSegments) + "%";
    small.drawCentred(caption, label, W * 0.5f, 222.0f, 16.0f, 1.5f);
    paint(img, caption, Rgb{0.8f, 0.7f, 0.6f}, Rgb{0.8f, 0.7f, 0.6f});
    return img;
}

// ---------------------------------------------------------------------------------------------
// Logos: light text with a soft dark halo, on a transparent 16:9 picture.

constexpr int kLogoW = 1024, kLogoH = 576;

// The mask grown by `radius` pixels (the largest value within a disc): thin strokes gain
// weight, and a halo made from the grown mask reaches past the letters' edges.
Mask dilated(const Mask& m, int radius) {
    Mask out(m.width, m.height);
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            float v = 0.0f;
            for (int dy = -radius; dy <= radius; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= m.height)
                    continue;
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int xx = x + dx;
                    if (xx >= 0 && xx < m.width && dx * dx + dy * dy <= radius * radius)
                        v = std::max(v, m.get(xx, yy));
                }
            }
            out.a[static_cast<size_t>(y) * m.width + x] = v;
        }
    }
    return out;
}

// The text masks become a shadow-backed overlay: a dark halo keeps light text legible over any
// frame of the show, a warm outer glow ties it to the show's colours. The small text gets a
// backing of its own, wider and nearly opaque, since its strokes are too thin for the title's
// halo to carry them over a busy picture.
Image logoFromMasks(const Mask& main, const Mask& second, Rgb mainTop, Rgb mainBottom,
                    Rgb secondColour) {
    Image img(kLogoW, kLogoH);
    Mask both(kLogoW, kLogoH);
    for (size_t i = 0; i < both.a.size(); ++i) both.a[i] = std::min(1.0f, main.a[i] + second.a[i]);
    paint(img, blurred(dilated(second, 10), 12), Rgb{0.0f, 0.0f, 0.0f}, Rgb{0.0f, 0.0f, 0.0f},
          0.8f);
    paint(img, blurred(dilated(both, 3), 9), Rgb{0.0f, 0.0f, 0.0f}, Rgb{0.0f, 0.0f, 0.0f}, 0.9f);
    paint(img, blurred(main, 14), kEmber, kEmber, 0.45f);
    paint(img, main, mainTop, mainBottom);
    paint(img, second, secondColour, secondColour);
    return img;
}

Image groupLogo(const Font& bold, const Font& light) {
    Mask main(kLogoW, kLogoH), second(kLogoW, kLogoH);
    bold.drawCentred(main, "quorvell", kLogoW * 0.5f, 318.0f, 150.0f, 2.0f);
    light.drawCentred(second, "p r e s e n t s", kLogoW * 0.5f, 390.0f, 38.0f, 3.0f);
    return logoFromMasks(main, second, Rgb{1.0f, 0.95f, 0.85f}, Rgb{1.0f, 0.66f, 0.32f},
                         Rgb{0.95f, 0.85f, 0.75f});
}

Image titleLogo(const Font& bold, const Font& light) {
    Mask main(kLogoW, kLogoH), second(kLogoW, kLogoH);
    bold.drawCentred(main, "Lumenvale", kLogoW * 0.5f, 320.0f, 140.0f, 3.0f);
    // A thin rule under the title.
    for (int y = 352; y < 355; ++y) {
        for (int x = 262; x < kLogoW - 262; ++x) second.a[y * kLogoW + x] = 0.9f;
    }
    light.drawCentred(second, "a quorvell production", kLogoW * 0.5f, 404.0f, 36.0f, 2.0f);
    return logoFromMasks(main, second, Rgb{1.0f, 0.97f, 0.9f}, Rgb{1.0f, 0.7f, 0.36f},
                         Rgb{0.95f, 0.85f, 0.75f});
}

// A credit in the lower left of the picture: the role small above the name.
Image creditLogo(const Font& bold, const Font& light, const std::string& name,
                 const std::string& role) {
    Mask main(kLogoW, kLogoH), second(kLogoW, kLogoH);
    const float left = 88.0f;
    light.draw(second, role, left + 4.0f, 398.0f, 42.0f, 4.0f);
    bold.draw(main, name, left, 478.0f, 96.0f, 1.0f);
    return logoFromMasks(main, second, Rgb{1.0f, 0.95f, 0.86f}, Rgb{1.0f, 0.64f, 0.3f},
                         Rgb{1.0f, 0.72f, 0.42f});
}

void makeFrameImages(const ContentContext&, std::vector<ContentFile>& out) {
    const Font bold("DejaVuSans-Bold.ttf");
    // The small words (subtitles, roles) in the bold face too: the regular one's strokes are a
    // pixel or two wide at these sizes and vanish over a busy frame.
    const Font regular("DejaVuSans.ttf");

    for (int step = 0; step < 8; ++step) {
        char name[32];
        std::snprintf(name, sizeof(name), "load%02d.png", step);
        out.push_back({name, encodePng(loadingPicture(step, bold, regular), false), false});
    }
    out.push_back({"quorvell.png", encodePng(groupLogo(bold, bold), true), false});
    out.push_back({"logo.png", encodePng(titleLogo(bold, bold), true), false});
    out.push_back(
        {"osterlin.png", encodePng(creditLogo(bold, bold, "osterlin", "code"), true), false});
    out.push_back(
        {"dastrune.png", encodePng(creditLogo(bold, bold, "dastrune", "music"), true), false});
    out.push_back(
        {"vintral.png", encodePng(creditLogo(bold, bold, "vintral", "graphics"), true), false});
}

const ContentGenerator g("frame-images", 30, makeFrameImages);

}  // namespace
