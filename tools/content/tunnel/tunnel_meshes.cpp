// "tunnel.x" and "shipment.x": the turning tunnel and the tumbling cargo container
// (tunnel_shapes.h).
#include "content.h"
#include "tunnel/tunnel_shapes.h"

namespace {

void generate(const ContentContext&, std::vector<ContentFile>& out) {
    out.push_back({"tunnel.x", toBytes(tunnel::buildTunnel().writeX("Tunnel")), false});
    out.push_back({"shipment.x", toBytes(tunnel::buildShipment().writeX("Shipment")), false});
}

const ContentGenerator generator("tunnel", 50, generate);

}  // namespace
