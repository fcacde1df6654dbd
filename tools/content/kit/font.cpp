#include "kit/font.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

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
#pragma GCC diagnostic pop

namespace kit {

namespace {
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
}

struct Font::Impl {
    std::vector<uint8_t> bytes;
    stbtt_fontinfo info{};
};

Font::Font(const char* file) : impl_(std::make_unique<Impl>()) {
    const std::string path = std::string(kFontDir) + file;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the font " + path + " (fonts-dejavu-core)");
    impl_->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!stbtt_InitFont(&impl_->info, impl_->bytes.data(),
                        stbtt_GetFontOffsetForIndex(impl_->bytes.data(), 0)))
        throw std::runtime_error("cannot read the font " + path);
}

Font::~Font() = default;

float Font::measure(const std::string& text, float pixelHeight, float tracking) const {
    const stbtt_fontinfo& info = impl_->info;
    const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    float x = 0.0f;
    for (size_t i = 0; i < text.size(); ++i) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, static_cast<unsigned char>(text[i]), &advance, &bearing);
        x += advance * scale;
        if (i + 1 < text.size()) {
            x += stbtt_GetCodepointKernAdvance(&info, static_cast<unsigned char>(text[i]),
                                               static_cast<unsigned char>(text[i + 1])) *
                     scale +
                 tracking;
        }
    }
    return x;
}

void Font::draw(Mask& mask, const std::string& text, float x, float baseline, float pixelHeight,
                float tracking) const {
    const stbtt_fontinfo& info = impl_->info;
    const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    for (size_t i = 0; i < text.size(); ++i) {
        const int cp = static_cast<unsigned char>(text[i]);
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, cp, &advance, &bearing);
        const float shiftX = x - std::floor(x);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointBitmapBoxSubpixel(&info, cp, scale, scale, shiftX, 0.0f, &x0, &y0, &x1,
                                            &y1);
        const int w = x1 - x0, h = y1 - y0;
        if (w > 0 && h > 0) {
            std::vector<unsigned char> glyph(static_cast<size_t>(w) * h);
            stbtt_MakeCodepointBitmapSubpixel(&info, glyph.data(), w, h, w, scale, scale, shiftX,
                                              0.0f, cp);
            const int ox = static_cast<int>(std::floor(x)) + x0;
            const int oy = static_cast<int>(std::lround(baseline)) + y0;
            for (int gy = 0; gy < h; ++gy) {
                for (int gx = 0; gx < w; ++gx) {
                    const int px = ox + gx, py = oy + gy;
                    if (px < 0 || py < 0 || px >= mask.width || py >= mask.height)
                        continue;
                    float& dst = mask.a[static_cast<size_t>(py) * mask.width + px];
                    dst = std::min(1.0f, dst + glyph[static_cast<size_t>(gy) * w + gx] / 255.0f);
                }
            }
        }
        x += advance * scale;
        if (i + 1 < text.size())
            x += stbtt_GetCodepointKernAdvance(&info, cp, static_cast<unsigned char>(text[i + 1])) *
                     scale +
                 tracking;
    }
}

void Font::drawCentred(Mask& mask, const std::string& text, float cx, float baseline,
                       float pixelHeight, float tracking) const {
    draw(mask, text, cx - measure(text, pixelHeight, tracking) * 0.5f, baseline, pixelHeight,
         tracking);
}

}  // namespace kit
