#include "interchange/interchange_meshes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "kit/shapes.h"
#include "kit/surface_kind.h"
#include "kit/sweep_profile.h"

namespace interchange {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Levels of the road surfaces: everything is elevated, the two motorways and the flyovers on
// levels of their own, the slip roads climbing from one motorway to the other.
constexpr float kLowLevel = 7.5f;           // the east-west motorway
constexpr float kHighLevel = 12.5f;         // the north-south motorway
constexpr float kTopLevel = 16.5f;          // the two flyovers over the centre
constexpr float kCarriagewayOffset = 4.3f;  // centre line of each carriageway from the axis
constexpr float kHalfWidth = 4.0f;
constexpr float kSideRoad = 12.8f;  // slip roads and flyovers run beside the arms this far out
constexpr float kArmEnd = 42.0f;
// The flyovers come down well out beside the north-south arms, clear of each other's climb.
constexpr float kFarSideRoad = 21.5f;

// The cameras' orbit (radius 25.2): pillars keep their faces this far from it.
constexpr float kOrbitRadius = 25.2f;
constexpr float kOrbitClearance = 0.6f;

float length2(float x, float z) {
    return std::sqrt(x * x + z * z);
}

// Points of a uniform Catmull-Rom curve through `keys`, about `spacing` apart.
std::vector<XVec3> catmullRom(const std::vector<XVec3>& keys, float spacing) {
    std::vector<XVec3> out;
    const size_t n = keys.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        const XVec3 p0 = keys[i == 0 ? 0 : i - 1], p1 = keys[i], p2 = keys[i + 1];
        const XVec3 p3 = keys[i + 2 < n ? i + 2 : n - 1];
        const XVec3 d = p2 - p1;
        const int steps = std::max(1, static_cast<int>(std::ceil(std::sqrt(dot(d, d)) / spacing)));
        for (int s = 0; s < steps; ++s) {
            const float t = static_cast<float>(s) / steps, t2 = t * t, t3 = t2 * t;
            out.push_back((p0 * (-t3 + 2 * t2 - t) + p1 * (3 * t3 - 5 * t2 + 2) +
                           p2 * (-3 * t3 + 4 * t2 + t) + p3 * (t3 - t2)) *
                          0.5f);
        }
    }
    out.push_back(keys.back());
    return out;
}

// Turns a point half a turn about the vertical axis (the layout is point-symmetric).
XVec3 halfTurn(XVec3 p) {
    return {-p.x, p.y, -p.z};
}
std::vector<XVec3> halfTurn(std::vector<XVec3> path) {
    for (XVec3& p : path) p = halfTurn(p);
    return path;
}

// The slip road of the north-east quarter: beside the east arm at motorway level, a quarter
// circle climbing to the north-south motorway, then beside the north arm.
std::vector<XVec3> slipRoad() {
    std::vector<XVec3> path;
    const float cx = 26.0f, cz = 26.0f, radius = cx - kSideRoad;
    path.push_back({kArmEnd - 1.0f, kLowLevel, kSideRoad});
    path.push_back({34.0f, kLowLevel, kSideRoad});
    const int steps = 36;
    for (int i = 0; i <= steps; ++i) {
        const float s = static_cast<float>(i) / steps;
        const float angle = -0.5f * kPi - 0.5f * kPi * s;
        const float ease = s * s * (3.0f - 2.0f * s);
        path.push_back({cx + radius * std::cos(angle), kLowLevel + (kHighLevel - kLowLevel) * ease,
                        cz + radius * std::sin(angle)});
    }
    path.push_back({kSideRoad, kHighLevel, 34.0f});
    path.push_back({kSideRoad, kHighLevel, kArmEnd - 1.0f});
    return path;
}

// The flyover that leaves the east arm on its south side, crosses both motorways just north-east
// of the centre on the top level and comes down to the north-south level well out beside the
// north arm, west of it.
std::vector<XVec3> flyover() {
    // It climbs beside the east arm before it turns in over it, and comes down only once it is
    // clear of the north arm.
    const std::vector<XVec3> keys = {
        {kArmEnd + 2.0f, kLowLevel, -kSideRoad},
        {32.0f, kLowLevel, -kSideRoad},
        {20.0f, 11.2f, -12.6f},
        {11.0f, 15.5f, -4.5f},
        {3.3f, kTopLevel, 3.3f},
        {-4.5f, kTopLevel, 11.0f},
        {-13.5f, 16.3f, 18.0f},
        {-kFarSideRoad, 13.4f, 27.0f},
        {-kFarSideRoad, kHighLevel, 35.0f},
        {-kFarSideRoad, kHighLevel, kArmEnd},
    };
    return catmullRom(keys, 0.8f);
}

// Horizontal distance from (x, z) to the polyline `path`, and the path's height there.
float distanceToPath(const std::vector<XVec3>& path, float x, float z, float* height) {
    float best = 1e30f;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const float ax = path[i].x, az = path[i].z;
        const float dx = path[i + 1].x - ax, dz = path[i + 1].z - az;
        const float len2 = dx * dx + dz * dz;
        float t = len2 > 0.0f ? ((x - ax) * dx + (z - az) * dz) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const float d = length2(x - (ax + t * dx), z - (az + t * dz));
        if (d < best) {
            best = d;
            if (height)
                *height = path[i].y + t * (path[i + 1].y - path[i].y);
        }
    }
    return best;
}

bool clearOfOrbit(float x, float z, float reach) {
    return std::fabs(length2(x, z) - kOrbitRadius) >= reach + kOrbitClearance;
}

// Columns under a deck at least `spacing` apart along it, where nothing lies between the ground
// and the deck and the column keeps off the cameras' orbit.
void placeColumns(Layout& layout, size_t deckIndex, float spacing, float radius) {
    const Deck& deck = layout.decks[deckIndex];
    float since = spacing * 0.6f;
    for (size_t i = 1; i + 1 < deck.path.size(); ++i) {
        const XVec3 p = deck.path[i];
        const XVec3 d = p - deck.path[i - 1];
        since += std::sqrt(d.x * d.x + d.z * d.z);
        if (since < spacing || length2(p.x, p.z) > kGroundRadius - 3.0f ||
            !clearOfOrbit(p.x, p.z, radius))
            continue;
        bool blocked = false;
        for (size_t k = 0; k < layout.decks.size() && !blocked; ++k) {
            if (k == deckIndex)
                continue;
            float h = 0.0f;
            const float dist = distanceToPath(layout.decks[k].path, p.x, p.z, &h);
            blocked = dist < layout.decks[k].halfWidth + radius + 0.8f && h < p.y;
        }
        if (blocked)
            continue;
        layout.pillars.push_back({{p.x, 0.0f, p.z}, p.y - kDeckDepth + 0.5f, radius});
        since = 0.0f;
    }
}

// Lamps along a deck: a row hung under the girder, and a warning light on each barrier, every
// few units along it (none past the edge of the ground).
void placeLamps(Layout& layout, const Deck& deck) {
    constexpr float kSpacing = 7.0f;
    float since = kSpacing * 0.5f;
    for (size_t i = 1; i < deck.path.size(); ++i) {
        const XVec3 a = deck.path[i - 1], b = deck.path[i];
        const XVec3 d = b - a;
        const float len = std::sqrt(dot(d, d));
        const XVec3 across = normalize(cross(XVec3{0.0f, 1.0f, 0.0f}, d));
        for (float t = kSpacing - since; t < len; t += kSpacing) {
            const XVec3 p = a + d * (t / len);
            if (length2(p.x, p.z) > kGroundRadius - 2.0f)
                continue;
            const float under = p.y - kDeckDepth;
            layout.lamps.push_back(
                {{p.x - 0.3f, under - 0.18f, p.z - 0.3f}, {p.x + 0.3f, under + 0.05f, p.z + 0.3f}});
            for (float side : {-1.0f, 1.0f}) {
                const XVec3 q = p + across * (side * (kHalfWidth - 0.15f));
                const float top = p.y + kBarrierHeight;
                layout.lamps.push_back({{q.x - 0.12f, top - 0.05f, q.z - 0.12f},
                                        {q.x + 0.12f, top + 0.2f, q.z + 0.12f}});
            }
        }
        since = std::fmod(since + len, kSpacing);
    }
}

// The deck's cross-section: a box girder with a barrier on each side and two lanes between
// edge lines, a dashed line down the middle. Corners run counter-clockwise; each kind is that
// of the edge to the next corner.
std::vector<kit::SectionCorner> deckSection() {
    const float w = kHalfWidth, b = kHalfWidth - 0.3f;
    return {{-2.8f, -kDeckDepth, kUnderside},
            {2.8f, -kDeckDepth, kUnderside},
            {w, -0.35f, kBarrier},
            {w, kBarrierHeight, kBarrier},
            {b, kBarrierHeight, kBarrier},
            {b, 0.0f, kAsphalt},
            {3.5f, 0.0f, kEdgeLine},
            {3.35f, 0.0f, kAsphalt},
            {0.075f, 0.0f, kLaneLine},
            {-0.075f, 0.0f, kAsphalt},
            {-3.35f, 0.0f, kEdgeLine},
            {-3.5f, 0.0f, kAsphalt},
            {-b, 0.0f, kBarrier},
            {-b, kBarrierHeight, kBarrier},
            {-w, kBarrierHeight, kBarrier},
            {-w, -0.35f, kUnderside}};
}

// A round slab of ground: top, rim and bottom, closed.
void addGround(MeshBuilder& mesh, uint32_t material) {
    const int segments = 96;
    const float r = kGroundRadius, bottom = -1.0f;
    for (int side = 0; side < 2; ++side) {
        const float y = side == 0 ? 0.0f : bottom;
        const XVec3 n{0.0f, side == 0 ? 1.0f : -1.0f, 0.0f};
        const uint32_t centre =
            mesh.addVertex({0.0f, y, 0.0f}, n, 0.5f, kit::surfaceV(kGround, 0.5f));
        const uint32_t first = static_cast<uint32_t>(mesh.vertexCount());
        for (int s = 0; s < segments; ++s) {
            const float a = 2.0f * kPi * s / segments;
            mesh.addVertex({r * std::cos(a), y, r * std::sin(a)}, n, 0.5f + 0.5f * std::cos(a),
                           kit::surfaceV(kGround, 0.5f + 0.5f * std::sin(a)));
        }
        for (int s = 0; s < segments; ++s)
            mesh.addTriangle(centre, first + s, first + (s + 1) % segments, material, n);
    }
    for (int s = 0; s < segments; ++s) {
        const float a0 = 2.0f * kPi * s / segments, a1 = 2.0f * kPi * (s + 1) / segments;
        const float am = 0.5f * (a0 + a1);
        const XVec3 out{std::cos(am), 0.0f, std::sin(am)};
        mesh.addFlatQuad({r * std::cos(a0), bottom, r * std::sin(a0)},
                         {r * std::cos(a1), bottom, r * std::sin(a1)},
                         {r * std::cos(a1), 0.0f, r * std::sin(a1)},
                         {r * std::cos(a0), 0.0f, r * std::sin(a0)}, out, material, 0.0f,
                         kit::surfaceV(kGround, 0.0f), 1.0f, kit::surfaceV(kGround, 1.0f));
    }
}

}  // namespace

Layout layout() {
    Layout l;
    for (float side : {-1.0f, 1.0f}) {
        // Carriageways run on the right: +x on the south side, -x on the north.
        const float z = side * kCarriagewayOffset;
        std::vector<XVec3> ew = {{-kArmEnd * side, kLowLevel, z}, {kArmEnd * side, kLowLevel, z}};
        l.decks.push_back(
            {side < 0 ? "east-west eastbound" : "east-west westbound", ew, kHalfWidth});
        const float x = -side * kCarriagewayOffset;
        std::vector<XVec3> ns = {{x, kHighLevel, -kArmEnd * side}, {x, kHighLevel, kArmEnd * side}};
        l.decks.push_back(
            {side < 0 ? "north-south northbound" : "north-south southbound", ns, kHalfWidth});
    }
    l.decks.push_back({"slip north-east", slipRoad(), kHalfWidth});
    l.decks.push_back({"slip south-west", halfTurn(slipRoad()), kHalfWidth});
    l.decks.push_back({"flyover east-north", flyover(), kHalfWidth});
    l.decks.push_back({"flyover west-south", halfTurn(flyover()), kHalfWidth});

    // Hammerhead piers under the motorways: one column on the axis, a crosshead under both
    // carriageways. None stands on the other motorway's line.
    for (float along : {-40.0f, -32.0f, -18.0f, -6.0f, 6.0f, 18.0f, 32.0f, 40.0f}) {
        const float under = kLowLevel - kDeckDepth;
        l.pillars.push_back({{along, 0.0f, 0.0f}, under - 0.6f, 1.0f});
        l.crossheads.push_back(
            {{along - 0.9f, under - 0.9f, -8.4f}, {along + 0.9f, under + 0.3f, 8.4f}});
    }
    for (float along : {-40.0f, -32.0f, -18.0f, 18.0f, 32.0f, 40.0f}) {
        const float under = kHighLevel - kDeckDepth;
        l.pillars.push_back({{0.0f, 0.0f, along}, under - 0.6f, 1.1f});
        l.crossheads.push_back(
            {{-8.4f, under - 0.9f, along - 0.9f}, {8.4f, under + 0.3f, along + 0.9f}});
    }
    for (size_t k = 4; k < l.decks.size(); ++k) placeColumns(l, k, 10.0f, 0.8f);
    for (const Deck& d : l.decks) placeLamps(l, d);
    return l;
}

MeshBuilder buildInterchange(const Layout& layout) {
    MeshBuilder mesh;
    const uint32_t material = mesh.addMaterial(XMaterial{
        "Concrete", {0.62f, 0.58f, 0.54f, 1.0f}, 12.0f, {0.2f, 0.2f, 0.2f}, {0, 0, 0}, ""});
    addGround(mesh, material);
    kit::SweepOptions options;
    options.frame = kit::SweepFrame::Level;
    options.capKind = kDeckEnd;
    for (const Deck& deck : layout.decks)
        kit::addSweptSection(mesh, deckSection(), deck.path, options, material);
    for (const Pillar& p : layout.pillars) {
        kit::addLathe(mesh,
                      {{0.0f, -0.6f},
                       {p.radius * 1.15f, -0.6f},
                       {p.radius, p.top * 0.5f},
                       {p.radius * 0.92f, p.top},
                       {0.0f, p.top}},
                      16, p.base, {0.0f, 1.0f, 0.0f}, material, kPillar);
    }
    for (const Crosshead& c : layout.crossheads)
        kit::addChamferedBox(mesh, c.lo, c.hi, 0.15f, material, kPillar);
    for (const Lamp& lamp : layout.lamps) mesh.addBox(lamp.lo, lamp.hi, material, 0.0f, kLamp);
    return mesh;
}

// ---------------------------------------------------------------------------------------------
// The skull.

namespace {

// A closed blob: the unit sphere's directions mapped through `surface`, which must be
// star-shaped about `centre`. Normals from the mapped surface itself.
void addBlob(MeshBuilder& mesh, XVec3 centre, const std::function<XVec3(XVec3)>& surface, int rings,
             int segments, uint32_t material, int kind) {
    auto direction = [&](float polar, float azimuth) {
        return XVec3{std::sin(polar) * std::cos(azimuth), std::cos(polar),
                     std::sin(polar) * std::sin(azimuth)};
    };
    auto normalAt = [&](XVec3 d) {
        const XVec3 helper = std::fabs(d.y) < 0.9f ? XVec3{0, 1, 0} : XVec3{1, 0, 0};
        const XVec3 t1 = normalize(cross(helper, d)), t2 = cross(d, t1);
        const float h = 1e-3f;
        const XVec3 du = surface(normalize(d + t1 * h)) - surface(normalize(d - t1 * h));
        const XVec3 dv = surface(normalize(d + t2 * h)) - surface(normalize(d - t2 * h));
        XVec3 n = normalize(cross(du, dv));
        if (dot(n, surface(d) - centre) < 0.0f)
            n = n * -1.0f;
        return n;
    };
    auto vertex = [&](XVec3 d, float u, float v) {
        return mesh.addVertex(surface(d), normalAt(d), u, kit::surfaceV(kind, v));
    };
    const uint32_t top = vertex({0, 1, 0}, 0.5f, 0.0f);
    std::vector<uint32_t> grid;
    for (int r = 1; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const float polar = kPi * r / rings, azimuth = 2.0f * kPi * s / segments;
            grid.push_back(vertex(direction(polar, azimuth), static_cast<float>(s) / segments,
                                  static_cast<float>(r) / rings));
        }
    }
    const uint32_t bottom = vertex({0, -1, 0}, 0.5f, 1.0f);
    auto at = [&](int r, int s) { return grid[(r - 1) * segments + (s % segments)]; };
    auto outward = [&](std::initializer_list<uint32_t> ids) {
        XVec3 sum;
        for (uint32_t id : ids) sum = sum + mesh.normals()[id];
        return sum;
    };
    for (int s = 0; s < segments; ++s) {
        mesh.addTriangle(top, at(1, s), at(1, s + 1), material,
                         outward({top, at(1, s), at(1, s + 1)}));
        for (int r = 1; r + 1 < rings; ++r) {
            const uint32_t a = at(r, s), b = at(r, s + 1), c = at(r + 1, s + 1), d = at(r + 1, s);
            mesh.addQuad(a, b, c, d, material, outward({a, b, c, d}));
        }
        const uint32_t a = at(rings - 1, s), b = at(rings - 1, s + 1);
        mesh.addTriangle(bottom, a, b, material, outward({bottom, a, b}));
    }
}

// An ellipsoid with radii (rx, ry, rz), optionally squeezed by `shape`(direction) -> scale.
void addEllipsoid(MeshBuilder& mesh, XVec3 c, XVec3 radii, uint32_t material, int kind,
                  const std::function<float(XVec3)>& shape = nullptr, int rings = 18,
                  int segments = 28) {
    addBlob(
        mesh, c,
        [=](XVec3 d) {
            const float k = shape ? shape(d) : 1.0f;
            return c + XVec3{d.x * radii.x * k, d.y * radii.y * k, d.z * radii.z * k};
        },
        rings, segments, material, kind);
}

}  // namespace

MeshBuilder buildSkull() {
    MeshBuilder mesh;
    const uint32_t bone = mesh.addMaterial(
        XMaterial{"Bone", {0.92f, 0.88f, 0.8f, 1.0f}, 30.0f, {0.6f, 0.6f, 0.6f}, {0, 0, 0}, ""});
    const uint32_t inlay = mesh.addMaterial(XMaterial{
        "Inlay", {0.9f, 0.1f, 0.8f, 1.0f}, 8.0f, {0.2f, 0.2f, 0.2f}, {0.9f, 0.1f, 0.8f}, ""});

    // The skull faces -z. Cranium: wider at the back and flattened at the temples.
    addEllipsoid(mesh, {0.0f, 2.2f, 0.6f}, {4.3f, 4.6f, 5.0f}, bone, 0,
                 [](XVec3 d) { return 1.0f - 0.06f * d.x * d.x * (1.0f - d.y) + 0.04f * d.z; });
    // The face under the brow, the cheekbones, and the jaw with its chin.
    addEllipsoid(mesh, {0.0f, -0.8f, -1.9f}, {3.3f, 2.6f, 3.2f}, bone, 0);
    for (float side : {-1.0f, 1.0f})
        addEllipsoid(mesh, {side * 2.6f, -0.4f, -2.5f}, {1.2f, 0.85f, 1.4f}, bone, 0, nullptr, 10,
                     16);
    addEllipsoid(mesh, {0.0f, -3.9f, -1.8f}, {2.9f, 1.15f, 2.75f}, bone, 0, [](XVec3 d) {
        return 1.0f + 0.12f * std::max(0.0f, -d.z) * std::max(0.0f, -d.y);
    });
    // Teeth: two rows round the front of the jaws.
    for (int row = 0; row < 2; ++row) {
        const float y0 = row == 0 ? -2.95f : -3.75f, y1 = row == 0 ? -2.05f : -2.95f;
        const float radius = row == 0 ? 2.35f : 2.2f;
        for (int k = 0; k < 8; ++k) {
            const float a = (static_cast<float>(k) - 3.5f) * (kPi / 12.0f);
            const float x = radius * std::sin(a), z = -2.05f - radius * std::cos(a);
            kit::addChamferedBox(mesh, {x - 0.26f, y0, z - 0.3f}, {x + 0.26f, y1, z + 0.3f}, 0.08f,
                                 bone, 0);
        }
    }
    // Inlays: the eye sockets, lidded slightly at the top, and the nose, narrower at its top.
    for (float side : {-1.0f, 1.0f}) {
        addEllipsoid(
            mesh, {side * 1.75f, 0.95f, -3.55f}, {1.3f, 1.05f, 0.6f}, inlay, 1,
            [side](XVec3 d) { return 1.0f - 0.12f * std::max(0.0f, d.y) * (1.0f + side * d.x); },
            14, 22);
    }
    addEllipsoid(
        mesh, {0.0f, -0.75f, -4.85f}, {0.6f, 0.85f, 0.4f}, inlay, 1,
        [](XVec3 d) { return 1.0f - 0.35f * std::max(0.0f, d.y) * std::fabs(d.x); }, 10, 16);
    return mesh;
}

}  // namespace interchange
