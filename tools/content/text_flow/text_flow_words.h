// The text-flow scene's content: eighteen word meshes of solid golden letters and the
// background picture. Shared by the generator and its tests.
//
// A word stands in the scene's frame, where the camera looks along +y with -z as its up: the
// letters' baseline runs along +x, their up is -z, and the extrusion runs along +y from the
// front face (facing the camera, y = -depth / 2) to the back (y = +depth / 2). Each word is
// centred on its origin along x and on the middle of the lower-case letters along z, so it
// grows and turns about its own centre.
#pragma once

#include <string>
#include <vector>

#include "kit/extrude.h"
#include "kit/font.h"
#include "kit/mesh_builder.h"
#include "kit/raster.h"

namespace textflow {

constexpr const char* kFontFile = "DejaVuSans-Bold.ttf";

// Placed words are this much larger, so that they read as large standing further back.
constexpr float kPlacedSize = 1.5f;

// Where a word stands once grown, against its own place in the line, in scene units: ahead
// along the line (+x), back from the line away from the camera (+y) and down the picture
// (+z). The camera flies along the line faster than a word beside it could be read, so each
// word stands back and ahead, where the camera's view is about to pass and lingers for more
// than half a second; rows above and below keep neighbours that share the view apart.
struct WordPlacement {
    float ahead = 0.0f;
    float back = 0.0f;
    float down = 0.0f;
    float size = kPlacedSize;  // against the letters of an unplaced word
};

struct WordMesh {
    const char* file;  // pack entry ("textflow_01.X")
    const char* text;
    WordPlacement place;
};
// In mesh-number order; the scene shows them as one line (number 13 and 17 more than once).
const std::vector<WordMesh>& wordMeshes();

// Letter size: ascent to descent of the face, in scene units before the scene's 2.2 scale.
constexpr float kFaceHeight = 0.62f;
// How the scene shows a grown word: scaled by 2.2 and turned about y by 0.1 radian.
constexpr float kFullScale = 2.2f;
constexpr float kFullTurn = 0.1f;

constexpr float kDepth = 0.16f;        // extrusion, scene units
constexpr float kTolerance = 0.0025f;  // curve flattening, scene units
constexpr float kSmoothAngle = 0.6f;   // radians: gentler joints of the walls are smooth
constexpr uint32_t kFaceMaterial = 0;
constexpr uint32_t kSideMaterial = 1;

// The outline of `text` in the word's own plane (x right, y up), centred as described above.
kit::Outline wordOutline(const kit::Font& font, const std::string& text);
// Where the word's plane lies in the mesh: centred on the origin at size 1, or, for a placed
// word, enlarged and moved so that the grown word stands at `place`.
kit::ExtrudeFrame wordFrame();
kit::ExtrudeFrame wordFrame(const WordPlacement& place);
// The word as a solid: faces (material 0, kind 0) and walls (material 1, kind 1). Throws
// std::runtime_error when the extrusion refuses the outline.
MeshBuilder buildWord(const kit::Font& font, const std::string& text);
MeshBuilder buildWord(const kit::Font& font, const std::string& text, const WordPlacement& place);

// "bg2.png": a deep night sky behind the line of words.
kit::Image background();

}  // namespace textflow
