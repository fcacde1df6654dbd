// "torusknot.x" and "chamfcube.x", the CubeDrill scene's meshes (shapes in torus_knot.h).
#include "content.h"
#include "cube_drill/torus_knot.h"

namespace {

void generate(const ContentContext&, std::vector<ContentFile>& out) {
    out.push_back({"torusknot.x", toBytes(cubedrill::buildTorusKnot().writeX("TorusKnot")), false});
    out.push_back(
        {"chamfcube.x", toBytes(cubedrill::buildChamferedCube().writeX("ChamferedCube")), false});
}

const ContentGenerator generator("cube-drill", 52, generate);

}  // namespace
