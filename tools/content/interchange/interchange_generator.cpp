// Registers the interchange's meshes with the content tool (the shapes: interchange_meshes.h).
#include "content.h"
#include "interchange/interchange_meshes.h"

namespace {

void generate(const ContentContext&, std::vector<ContentFile>& out) {
    out.push_back({"interchange.x",
                   interchange::buildInterchange(interchange::layout()).writeBinaryX("Interchange"),
                   false});
    out.push_back({"skullogo.x", interchange::buildSkull().writeBinaryX("SkullLogo"), false});
}

const ContentGenerator generator("interchange", 56, generate);

}  // namespace
