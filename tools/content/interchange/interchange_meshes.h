// "interchange.x" and "skullogo.x": the motorway interchange the second "City" circles, and the
// skull logo that swings around above it.
//
// The interchange is one material (the scene draws subset 0 only); interchange.fx tells its
// surfaces apart by kind (integer part of v): the values of InterchangeKind. Every road is
// elevated, so the low orbit (eye 1.8 above the ground) looks up at decks crossing overhead;
// the only things standing in the camera's band of orbits are kept off its circle.
//
// The skull has two materials: 0 the bone (cranium, cheeks, jaw, teeth), 1 the inlays (eye
// sockets and nose), kinds 0 and 1.
#pragma once

#include <string>
#include <vector>

#include "kit/mesh_builder.h"

namespace interchange {

enum InterchangeKind {
    kGround = 0,
    kAsphalt = 1,
    kBarrier = 2,    // barrier faces and deck edges
    kUnderside = 3,  // the deck's girder underneath
    kEdgeLine = 4,   // solid lane marking
    kLaneLine = 5,   // dashed lane marking (dashes along u, the distance along the road)
    kPillar = 6,
    kDeckEnd = 7,  // the cut end of a deck at the edge of the ground
    kLamp = 8,     // lamps under the girders and on the barriers
};

// One deck: its top centre line, sampled densely, and its half width.
struct Deck {
    std::string name;
    std::vector<XVec3> path;  // y = the height of the road surface
    float halfWidth;
};

// A column from the ground up into a deck.
struct Pillar {
    XVec3 base;  // on the ground (y = 0)
    float top;   // height where it enters the deck
    float radius;
};

// A pier's crosshead under a motorway (axis-aligned box).
struct Crosshead {
    XVec3 lo, hi;
};

// A small lamp block (axis-aligned box).
struct Lamp {
    XVec3 lo, hi;
};

struct Layout {
    std::vector<Deck> decks;
    std::vector<Pillar> pillars;
    std::vector<Crosshead> crossheads;
    std::vector<Lamp> lamps;
};

// Deck cross-section measurements shared with the tests.
constexpr float kDeckDepth = 1.2f;      // road surface to the girder's bottom
constexpr float kBarrierHeight = 0.9f;  // above the road surface
constexpr float kGroundRadius = 42.0f;

Layout layout();
MeshBuilder buildInterchange(const Layout& layout);
MeshBuilder buildSkull();

}  // namespace interchange
