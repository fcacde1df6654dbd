// "torusknot.x" and "chamfcube.x", the CubeDrill scene's meshes (shapes in torus_knot.h).
#include "content.h"
#include "cube_drill/torus_knot.h"

namespace {

void generate(const ContentContext&, std::vector<ContentFile>& out) {
    out.push_back({"torusknot.x", cubedrill::buildTorusKnot().writeBinaryX("TorusKnot"), false});
    out.push_back(
        {"chamfcube.x", cubedrill::buildChamferedCube().writeBinaryX("ChamferedCube"), false});
}

const ContentGenerator generator("cube-drill", 52, generate);

}  // namespace
