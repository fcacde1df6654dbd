/*
 * Passes form the outer loop, so every subset is drawn in one pass before the next begins; zero
 * passes draw nothing.
 */
#include "render/mesh_passes.h"

#include "platform/fx/effect.h"
#include "resources/mesh_asset.h"

void drawMeshPasses(lv::fx::Effect& effect, MeshAsset& mesh) {
    const uint32_t passes = effect.begin(0);
    for (uint32_t pass = 0; pass < passes; ++pass) {
        effect.beginPass(pass);
        for (uint32_t subset = 0; subset < mesh.materialCount; ++subset) mesh.drawSubset(subset);
        effect.endPass();
    }
    effect.end();
}
