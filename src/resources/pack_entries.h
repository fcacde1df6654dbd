// The pack entries that more than one part of the repository names: the show reads them, the
// content tool writes them, the pack and capture tools and the tests look into them. Each
// scene's own meshes, pictures and effects are named by its row of the scene table.
#pragma once

// The music, Ogg Vorbis.
constexpr const char* kTrackEntry = "koberantechhouse4demo.ogg";
// The song's pattern data, in the layout of audio/pattern_data_format.h.
constexpr const char* kPatternDataEntry = "patterndata.bin";
// The light wall's running text; the wall's grid (motion/wall_motion.h) reads its top rows.
constexpr const char* kWallPictureEntry = "scroller.png";
