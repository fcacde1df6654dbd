// The watching overlay's text as solid rectangles for the device's present overlay: a 3 x 5
// pixel font (digits, A to Z, a few signs; lower case is shown as upper case) drawn at a whole
// scale on a black box, so it needs no texture, no effect and nothing from the pack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/device.h"

constexpr int kGlyphWidth = 3;   // font pixels
constexpr int kGlyphHeight = 5;  // font pixels

// The glyph's rows, top row first, three bits a row with the left pixel in bit 2; nullptr for a
// character the font does not have (drawn as a blank).
const uint8_t* overlayGlyph(char c);

// The box and the text of `lines` with its top-left corner at (x, y), in window pixels, one
// font pixel drawn as scale x scale.
std::vector<lv::gpu::OverlayRect> overlayRects(const std::vector<std::string>& lines, int x, int y,
                                               int scale);
