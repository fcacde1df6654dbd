// Text in a pinned font: the DejaVu faces of Debian's fonts-dejavu-core, read from their
// installed paths (the content build fails if they are missing, never falls back to another).
#pragma once

#include <memory>
#include <string>

#include "kit/raster.h"

namespace kit {

class Font {
public:
    // `file` is a file name under /usr/share/fonts/truetype/dejavu/ ("DejaVuSans-Bold.ttf").
    // Throws std::runtime_error when it cannot be read.
    explicit Font(const char* file);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Width in pixels of `text` at `pixelHeight` with `tracking` extra pixels between letters.
    float measure(const std::string& text, float pixelHeight, float tracking) const;
    // Adds the coverage of `text` with its baseline at y, starting at x.
    void draw(Mask& mask, const std::string& text, float x, float baseline, float pixelHeight,
              float tracking) const;
    // Text centred on cx.
    void drawCentred(Mask& mask, const std::string& text, float cx, float baseline,
                     float pixelHeight, float tracking = 0.0f) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit
