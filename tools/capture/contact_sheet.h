// The storyboard of the whole show: one tile per order of the song, each a frame from the
// middle of its order with a caption band below it (order, scene label, show time).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/pattern_sync.h"

class ShowCapture;

constexpr int kSheetColumns = 11;  // 66 orders make six full rows

struct SheetTile {
    int32_t order = 0;
    uint32_t timeMs = 0;  // show time of the tile's frame, on the frame-rate grid
    std::string label;    // labels of the scene-table rows holding timeMs joined by "+", or "-"
    // What the caption names: each row's scene class beside its label ("Interchange (City)"),
    // since several scenes share a label.
    std::string caption;
    bool built = false;  // some row holding timeMs has a scene to draw
};

// The grid frame nearest the middle of each order, and what the scene table plays there.
std::vector<SheetTile> sheetTiles(const PatternSync& sync, int fps);

// "m:ss.mmm" of show time.
std::string formatShowTime(uint32_t ms);

struct SheetLayout {
    int tileWidth = 0, tileHeight = 0;  // the frame's picture, pixels
    int captionHeight = 0;              // the band below each picture, pixels
    int gap = 0;                        // between tiles and around the sheet, pixels
    int columns = 0, rows = 0;
    int width() const { return gap + columns * (tileWidth + gap); }
    int height() const { return gap + rows * (tileHeight + captionHeight + gap); }
    // Top-left pixel of tile i's picture.
    int pictureX(int i) const { return gap + (i % columns) * (tileWidth + gap); }
    int pictureY(int i) const { return gap + (i / columns) * (tileHeight + captionHeight + gap); }
};
SheetLayout sheetLayout(int tileWidth, int tileHeight, int tileCount);

// Renders every tile with `capture` (on the device's back-buffer size, which is the tile's)
// and returns the sheet as RGBA8, top row first.
std::vector<uint8_t> renderSheet(ShowCapture& capture, const std::vector<SheetTile>& tiles,
                                 const SheetLayout& layout);
