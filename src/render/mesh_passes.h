// Drawing a whole mesh with an effect: every pass of the effect's current technique draws every
// subset of the mesh. Scenes that change a value between subsets or passes write their own loop.
#pragma once

namespace lv::fx {
class Effect;
}
class MeshAsset;

// begin(0), then for each pass beginPass, all of the mesh's subsets in order, endPass; then
// end(). The effect's parameters are set before the call.
void drawMeshPasses(lv::fx::Effect& effect, MeshAsset& mesh);
