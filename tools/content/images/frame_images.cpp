// The pictures of the show's frame: the eight loading-screen steps "load00.png" to
// "load07.png" (512 x 256, progress from empty to full) and the five logos laid over the show
// (1024 x 576, 16:9 with alpha): "quorvell.png", "logo.png" and the three credits.
//
// Text comes from the DejaVu fonts through stb_truetype; every picture is drawn in code, so
// the same sources give the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "content.h"

// The stb sources do not build warning-free under -Wall -Wextra; their warnings are not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include "stb_truetype.h"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include "stb_image_write.h"
#pragma GCC diagnostic pop

namespace {

constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

// ---------------------------------------------------------------------------------------------
// Pictures and coverage masks

struct Rgb {
    float r, g, b;  // linear 0..1
};

// Straight (not premultiplied) alpha, the way the overlay blends it.
struct Image {
    int width = 0, height = 0;
    std::vector<float> rgba;  // 0..1, top row first
    Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0.0f) {}
    float* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }

    // Source-over with coverage `a` of colour c.
    void blend(int x, int y, Rgb c, float a) {
        if (x < 0 || y < 0 || x >= width || y >= height || a <= 0.0f)
            return;
        float* p = at(x, y);
        const float outA = a + p[3] * (1.0f - a);
        if (outA <= 0.0f)
            return;
        const float keep = p[3] * (1.0f - a);
        p[0] = (c.r * a + p[0] * keep) / outA;
        p[1] = (c.g * a + p[1] * keep) / outA;
        p[2] = (c.b * a + p[2] * keep) / outA;
        p[3] = outA;
    }
};

struct Mask {
    int width = 0, height = 0;
    std::vector<float> a;
    Mask(int w, int h) : width(w), height(h), a(static_cast<size_t>(w) * h, 0.0f) {}
    float get(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0.0f;
        return a[static_cast<size_t>(y) * width + x];
    }
};

// A box blur run three times: close to a Gaussian of the given radius. Running sums keep it
// linear in the picture size, so the content build stays quick in unoptimised builds.
Mask blurred(const Mask& m, int radius) {
    Mask cur = m;
    const float norm = 1.0f / static_cast<float>(2 * radius + 1);
    auto line = [&](int count, auto read, auto write) {
        float sum = 0.0f;
        for (int k = -radius; k <= radius; ++k) sum += read(k);
        for (int i = 0; i < count; ++i) {
            write(i, sum * norm);
            sum += read(i + radius + 1) - read(i - radius);
        }
    };
    for (int pass = 0; pass < 3; ++pass) {
        Mask tmp(m.width, m.height);
        for (int y = 0; y < m.height; ++y) {
            line(
                m.width, [&](int x) { return cur.get(x, y); },
                [&](int x, float v) { tmp.a[static_cast<size_t>(y) * m.width + x] = v; });
        }
        for (int x = 0; x < m.width; ++x) {
            line(
                m.height, [&](int y) { return tmp.get(x, y); },
                [&](int y, float v) { cur.a[static_cast<size_t>(y) * m.width + x] = v; });
        }
    }
    return cur;
}

// ---------------------------------------------------------------------------------------------
// Text

class Font {
public:
    explicit Font(const char* file) : bytes_(readFileBytes(std::string(kFontDir) + file)) {
        if (!stbtt_InitFont(&info_, bytes_.data(), stbtt_GetFontOffsetForIndex(bytes_.data(), 0)))
            throw std::runtime_error(std::string("cannot read the font ") + file);
    }

    // Width in pixels of `text` at `pixelHeight` with `tracking` extra pixels between letters.
    float measure(const std::string& text, float pixelHeight, float tracking) const {
        const float scale = stbtt_ScaleForPixelHeight(&info_, pixelHeight);
        float x = 0.0f;
        for (size_t i = 0; i < text.size(); ++i) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&info_, text[i], &advance, &bearing);
            x += advance * scale;
            if (i + 1 < text.size()) {
                x += stbtt_GetCodepointKernAdvance(&info_, text[i], text[i + 1]) * scale + tracking;
            }
        }
        return x;
    }

    // Adds the coverage of `text` with its baseline at y, starting at x.
    void draw(Mask& mask, const std::string& text, float x, float baseline, float pixelHeight,
              float tracking) const {
        const float scale = stbtt_ScaleForPixelHeight(&info_, pixelHeight);
        for (size_t i = 0; i < text.size(); ++i) {
            const int cp = static_cast<unsigned char>(text[i]);
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&info_, cp, &advance, &bearing);
            const float shiftX = x - std::floor(x);
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetCodepointBitmapBoxSubpixel(&info_, cp, scale, scale, shiftX, 0.0f, &x0, &y0,
                                                &x1, &y1);
            const int w = x1 - x0, h = y1 - y0;
            if (w > 0 && h > 0) {
                std::vector<unsigned char> glyph(static_cast<size_t>(w) * h);
                stbtt_MakeCodepointBitmapSubpixel(&info_, glyph.data(), w, h, w, scale, scale,
                                                  shiftX, 0.0f, cp);
                const int ox = static_cast<int>(std::floor(x)) + x0;
                const int oy = static_cast<int>(std::lround(baseline)) + y0;
                for (int gy = 0; gy < h; ++gy) {
                    for (int gx = 0; gx < w; ++gx) {
                        const int px = ox + gx, py = oy + gy;
                        if (px < 0 || py < 0 || px >= mask.width || py >= mask.height)
                            continue;
                        float& dst = mask.a[static_cast<size_t>(py) * mask.width + px];
                        dst =
                            std::min(1.0f, dst + glyph[static_cast<size_t>(gy) * w + gx] / 255.0f);
                    }
                }
            }
            x += advance * scale;
            if (i + 1 < text.size())
                x += stbtt_GetCodepointKernAdvance(&info_, cp, text[i + 1]) * scale + tracking;
        }
    }

private:
    std::vector<uint8_t> bytes_;
    stbtt_fontinfo info_{};
};

// Text centred on cx.
void drawCentred(Mask& mask, const Font& font, const std::string& text, float cx, float baseline,
                 float pixelHeight, float tracking = 0.0f) {
    font.draw(mask, text, cx - font.measure(text, pixelHeight, tracking) * 0.5f, baseline,
              pixelHeight, tracking);
}

// Colours a mask into the image, with a vertical gradient from top to bottom of the image.
void paint(Image& img, const Mask& mask, Rgb top, Rgb bottom, float opacity = 1.0f) {
    for (int y = 0; y < img.height; ++y) {
        const float t = img.height > 1 ? static_cast<float>(y) / (img.height - 1) : 0.0f;
        const Rgb c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                    top.b + (bottom.b - top.b) * t};
        for (int x = 0; x < img.width; ++x) img.blend(x, y, c, mask.get(x, y) * opacity);
    }
}

std::vector<uint8_t> encodePng(const Image& img, bool withAlpha) {
    const int channels = withAlpha ? 4 : 3;
    std::vector<uint8_t> pixels(static_cast<size_t>(img.width) * img.height * channels);
    for (size_t i = 0, n = static_cast<size_t>(img.width) * img.height; i < n; ++i) {
        for (int c = 0; c < channels; ++c) {
            const float v = std::clamp(img.rgba[i * 4 + c], 0.0f, 1.0f);
            pixels[i * channels + c] = static_cast<uint8_t>(std::lround(v * 255.0f));
        }
    }
    std::vector<uint8_t> png;
    auto sink = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        const auto* bytes = static_cast<const uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(sink, &png, img.width, img.height, channels, pixels.data(),
                                img.width * channels))
        throw std::runtime_error("PNG encoding failed");
    return png;
}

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
    drawCentred(text, title, "LUMENVALE", W * 0.5f, 104.0f, 62.0f, 6.0f);
    paint(img, blurred(text, 6), kEmber, kEmber, 0.55f);
    paint(img, text, Rgb{1.0f, 0.86f, 0.62f}, kAmber);

    Mask sub(W, H);
    drawCentred(sub, small, "quorvell 2oo9", W * 0.5f, 134.0f, 18.0f, 2.0f);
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
    drawCentred(caption, small, label, W * 0.5f, 222.0f, 16.0f, 1.5f);
    paint(img, caption, Rgb{0.8f, 0.7f, 0.6f}, Rgb{0.8f, 0.7f, 0.6f});
    return img;
}

// ---------------------------------------------------------------------------------------------
// Logos: light text with a soft dark halo, on a transparent 16:9 picture.

constexpr int kLogoW = 1024, kLogoH = 576;

// The text masks become a glow-backed overlay: a dark halo keeps light text legible over any
// frame of the show, a warm outer glow ties it to the show's colours.
Image logoFromMasks(const Mask& main, const Mask& second, Rgb mainTop, Rgb mainBottom,
                    Rgb secondColour) {
    Image img(kLogoW, kLogoH);
    Mask both(kLogoW, kLogoH);
    for (size_t i = 0; i < both.a.size(); ++i) both.a[i] = std::min(1.0f, main.a[i] + second.a[i]);
    paint(img, blurred(both, 9), Rgb{0.0f, 0.0f, 0.0f}, Rgb{0.0f, 0.0f, 0.0f}, 0.85f);
    paint(img, blurred(main, 14), kEmber, kEmber, 0.45f);
    paint(img, main, mainTop, mainBottom);
    paint(img, second, secondColour, secondColour);
    return img;
}

Image groupLogo(const Font& bold, const Font& light) {
    Mask main(kLogoW, kLogoH), second(kLogoW, kLogoH);
    drawCentred(main, bold, "quorvell", kLogoW * 0.5f, 318.0f, 150.0f, 2.0f);
    drawCentred(second, light, "p r e s e n t s", kLogoW * 0.5f, 382.0f, 30.0f, 4.0f);
    return logoFromMasks(main, second, Rgb{1.0f, 0.95f, 0.85f}, Rgb{1.0f, 0.66f, 0.32f},
                         Rgb{0.95f, 0.85f, 0.75f});
}

Image titleLogo(const Font& bold, const Font& light) {
    Mask main(kLogoW, kLogoH), second(kLogoW, kLogoH);
    drawCentred(main, bold, "Lumenvale", kLogoW * 0.5f, 320.0f, 140.0f, 3.0f);
    // A thin rule under the title.
    for (int y = 352; y < 355; ++y) {
        for (int x = 262; x < kLogoW - 262; ++x) second.a[y * kLogoW + x] = 0.9f;
    }
    drawCentred(second, light, "a quorvell production", kLogoW * 0.5f, 398.0f, 28.0f, 3.0f);
    return logoFromMasks(main, second, Rgb{1.0f, 0.97f, 0.9f}, Rgb{1.0f, 0.7f, 0.36f},
                         Rgb{0.95f, 0.85f, 0.75f});
}

// A credit in the lower left of the picture: the role small above the name.
Image creditLogo(const Font& bold, const Font& light, const std::string& name,
                 const std::string& role) {
    Mask main(kLogoW, kLogoH), second(kLogoW, kLogoH);
    const float left = 88.0f;
    light.draw(second, role, left + 4.0f, 404.0f, 34.0f, 5.0f);
    bold.draw(main, name, left, 478.0f, 96.0f, 1.0f);
    return logoFromMasks(main, second, Rgb{1.0f, 0.95f, 0.86f}, Rgb{1.0f, 0.64f, 0.3f},
                         Rgb{1.0f, 0.72f, 0.42f});
}

void makeFrameImages(const ContentContext&, std::vector<ContentFile>& out) {
    const Font bold("DejaVuSans-Bold.ttf");
    const Font regular("DejaVuSans.ttf");  // fonts-dejavu-core has no lighter weight

    for (int step = 0; step < 8; ++step) {
        char name[32];
        std::snprintf(name, sizeof(name), "load%02d.png", step);
        out.push_back({name, encodePng(loadingPicture(step, bold, regular), false), false});
    }
    out.push_back({"quorvell.png", encodePng(groupLogo(bold, regular), true), false});
    out.push_back({"logo.png", encodePng(titleLogo(bold, regular), true), false});
    out.push_back(
        {"osterlin.png", encodePng(creditLogo(bold, regular, "osterlin", "code"), true), false});
    out.push_back(
        {"dastrune.png", encodePng(creditLogo(bold, regular, "dastrune", "music"), true), false});
    out.push_back(
        {"vintral.png", encodePng(creditLogo(bold, regular, "vintral", "graphics"), true), false});
}

const ContentGenerator g("frame-images", 30, makeFrameImages);

}  // namespace
