// The pack entries that more than one part of the repository names: the show reads them, the
// content tool writes them, the pack and capture tools and the tests look into them. Each
// scene's own meshes, pictures and effects are named once below: the scene loads them by these
// names and its row of the scene table lists them (`all`, in the row's order) from here.
#pragma once

#include <array>

// The music, Ogg Vorbis.
constexpr const char* kTrackEntry = "koberantechhouse4demo.ogg";
// The song's pattern data, in the layout of audio/pattern_data_format.h.
constexpr const char* kPatternDataEntry = "patterndata.bin";
// The light wall's running text; the wall's grid (motion/wall_motion.h) reads its top rows.
constexpr const char* kWallPictureEntry = "scroller.png";

// The opening and closing city.
struct CityEntries {
    static constexpr const char* effect = "city.fx";
    static constexpr const char* city = "city2.x";
    static constexpr const char* horizon = "horizon.x";
    static constexpr const char* lightRay = "lightray.x";
    static constexpr const char* cube = "cube.x";
    static constexpr const char* background = "citybg.png";
    static constexpr std::array<const char*, 3> horizonPictures = {"horizon.png", "horizon2.png",
                                                                   "horizon3.png"};
    static constexpr std::array<const char*, 9> all = {effect,
                                                       city,
                                                       horizon,
                                                       lightRay,
                                                       cube,
                                                       background,
                                                       horizonPictures[0],
                                                       horizonPictures[1],
                                                       horizonPictures[2]};
};

struct CubeDrillEntries {
    static constexpr const char* effect = "torusknot.fx";
    static constexpr const char* torusKnot = "torusknot.x";
    static constexpr const char* chamferedCube = "chamfcube.x";
    static constexpr std::array<const char*, 3> all = {effect, torusKnot, chamferedCube};
};

struct SpiralStairEntries {
    static constexpr const char* effect = "stairs.fx";
    static constexpr const char* stair = "stairs2.x";
    static constexpr const char* background = "bg1.png";
    static constexpr std::array<const char*, 3> all = {effect, stair, background};
};

// The word meshes follow: the line's table (motion/text_flow_motion.h) names them.
struct TextFlowEntries {
    static constexpr const char* effect = "Scene.fx";
    static constexpr const char* background = "bg2.png";
    static constexpr std::array<const char*, 2> all = {effect, background};
};

struct TunnelEntries {
    static constexpr const char* effect = "tunnel.fx";
    static constexpr const char* tunnel = "tunnel.x";
    static constexpr const char* shipment = "shipment.x";
    static constexpr std::array<const char*, 3> all = {effect, tunnel, shipment};
};

// The motorway interchange, the second city.
struct InterchangeEntries {
    static constexpr const char* effect = "interchange.fx";
    static constexpr const char* interchange = "interchange.x";
    static constexpr const char* skullLogo = "skullogo.x";
    static constexpr std::array<const char*, 3> all = {effect, interchange, skullLogo};
};

struct WallEntries {
    static constexpr const char* effect = "wall.fx";
    static constexpr const char* rod = "rod.x";
    static constexpr const char* picture = kWallPictureEntry;
    static constexpr std::array<const char*, 3> all = {effect, rod, picture};
};
