// The meshes of the tunnel scene, built on the content kit: "tunnel.x" (the turning tube with
// its ribs and light strips) and "shipment.x" (the tumbling cargo container).
//
// tunnel.fx tells the surfaces apart by kit::surfaceV's kind: 0 wall panels, 1 ribs, 2 light
// strips, 3 container shell, 4 container frame and fittings, 5 the container's long sides
// (corrugated in the shader, same material as the shell). Every material is a closed solid.
#pragma once

#include <cstdint>

#include "kit/mesh_builder.h"

namespace tunnel {

// Surface kinds, as tunnel.fx reads them.
enum Kind : int { Wall = 0, Rib = 1, LightStrip = 2, Shell = 3, Frame = 4, CorrugatedSide = 5 };

// Materials in order: rib, light, wall (the tunnel's draw order).
enum TunnelMaterial : uint32_t { RibMaterial = 0, LightMaterial = 1, WallMaterial = 2 };
MeshBuilder buildTunnel();
// Materials in order: shell (its long sides of kind CorrugatedSide), frame.
MeshBuilder buildShipment();

}  // namespace tunnel
