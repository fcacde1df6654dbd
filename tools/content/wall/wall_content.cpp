// "rod.x" and "scroller.png": one rod of the light wall and the running text it shows
// (wall_shapes.h).
#include <stdexcept>

#include "content.h"
#include "kit/mesh_checks.h"
#include "wall/wall_shapes.h"

namespace {

void generate(const ContentContext&, std::vector<ContentFile>& out) {
    const MeshBuilder rod = wall::buildRod();
    const kit::MeshReport report = kit::checkMesh(rod);
    if (!report.solid())
        throw std::runtime_error("rod.x is not a closed, outward-facing solid: " +
                                 report.describe());
    out.push_back({"rod.x", rod.writeBinaryX("Rod"), false});
    out.push_back({"scroller.png", kit::encodePng(wall::buildScroller(), false), false});
}

const ContentGenerator generator("wall", 56, generate);

}  // namespace
