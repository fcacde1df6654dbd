// "tunnel.x" and "shipment.x": the turning tunnel and the tumbling cargo container
// (tunnel_shapes.h).
#include "content.h"
#include "tunnel/tunnel_shapes.h"

namespace {

void generate(const ContentContext&, std::vector<ContentFile>& out) {
    out.push_back({"tunnel.x", tunnel::buildTunnel().writeBinaryX("Tunnel"), false});
    out.push_back({"shipment.x", tunnel::buildShipment().writeBinaryX("Shipment"), false});
}

const ContentGenerator generator("tunnel", 50, generate);

}  // namespace
