// "city2.x": the city at night. A square street grid with an avenue along x = 0 (the opening
// camera runs down it) and one along z = 0, blocks of buildings that rise towards the centre,
// a television tower as the landmark beside the central crossing, and fields out to beyond the
// horizon layers.
//
// Subsets (the scene colours each): 0 towers, 1 blocks, 2 the landmark, 3 streets, pavements,
// roofs and fields. city.fx tells surfaces apart by their kind (integer part of v): 0 facades,
// 1 roofs, 2 streets (u = the coordinate along the street, local v across it), 3 pavements and
// plazas, 4 neon trim, 5 fields.
//
// No camera may pass through a building: the generator follows the scene's own camera through
// every frame of its windows (from the song's pattern data) and keeps every building below the
// eye wherever the eye passes over its lot.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "audio/pattern_sync.h"
#include "content.h"
#include "kit/mesh_builder.h"
#include "kit/shapes.h"
#include "kit/surface_kind.h"
#include "motion/city_motion.h"
#include "song/pattern_data.h"
#include "stage/scene_table.h"

namespace {

enum Material : uint32_t { Towers = 0, Blocks = 1, Landmark = 2, Ground = 3 };
enum Kind : int { Facade = 0, Roof = 1, Street = 2, Pavement = 3, Neon = 4, Fields = 5 };

constexpr float kBlock = 0.9f;        // street spacing, units
constexpr float kHalfStreet = 0.11f;  // half width of a street
constexpr float kHalfAvenue = 0.15f;  // half width of the avenues along x = 0 and z = 0
constexpr int kLines = 5;             // streets at -5..5 times kBlock each way
constexpr float kCityHalf = 4.95f;    // half side of the square the streets cover
constexpr float kGroundHalf = 9.6f;   // beyond the widest horizon layer (radius 7.68)
constexpr float kCityRadius = 4.6f;   // buildings stand inside; the orbit runs at 5.2
constexpr float kEyeMargin = 0.1f;    // around the eye, sideways and below
constexpr XVec3 kLandmarkAt{0.47f, 0.0f, 0.47f};

// A small deterministic hash of a lot, so the same sources give the same city.
float hash01(int a, int b, int salt) {
    uint32_t h = static_cast<uint32_t>(a) * 73856093u ^ static_cast<uint32_t>(b) * 19349663u ^
                 static_cast<uint32_t>(salt) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFFF) / 16777216.0f;
}

// Every eye position of the scene's camera, every 10 ms of both windows.
std::vector<XVec3> cameraEyes(const ContentContext& context) {
    const std::vector<uint8_t> bytes =
        song::writePatternData(song::loadShowSong(context.assetsDir));
    PatternSync sync(bytes.data(), bytes.size());
    std::vector<XVec3> eyes;
    for (const SceneSpan& span : sceneTable().front().windows) {
        const uint32_t from = windowStartMs(sync, span.from);
        const uint32_t to = windowEndMs(sync, span.to);
        for (uint32_t t = from; t <= to; t += 10) {
            sync.update(t);
            const CityView v = cityCameraAt(t, sync.currentOrder(), sync.currentRow());
            eyes.push_back({v.eye.x, v.eye.y, v.eye.z});
        }
    }
    return eyes;
}

struct Lot {
    float x0, z0, x1, z1;
};

// The tallest a building on the lot may be so that no eye passes through it.
float headroom(const Lot& lot, const std::vector<XVec3>& eyes) {
    float limit = 1e9f;
    for (const XVec3& e : eyes) {
        if (e.x > lot.x0 - kEyeMargin && e.x < lot.x1 + kEyeMargin && e.z > lot.z0 - kEyeMargin &&
            e.z < lot.z1 + kEyeMargin)
            limit = std::min(limit, e.y - kEyeMargin);
    }
    return limit;
}

// Four walls and a roof (the floor is never seen).
void addBuilding(MeshBuilder& mesh, XVec3 lo, XVec3 hi, uint32_t wallMaterial,
                 uint32_t roofMaterial, int wallKind, int roofKind) {
    const float w0 = kit::surfaceV(wallKind, 0.0f), w1 = kit::surfaceV(wallKind, 1.0f);
    mesh.addFlatQuad({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z},
                     {-1, 0, 0}, wallMaterial, 0.0f, w0, 1.0f, w1);
    mesh.addFlatQuad({hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z},
                     {1, 0, 0}, wallMaterial, 0.0f, w0, 1.0f, w1);
    mesh.addFlatQuad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                     {0, 0, -1}, wallMaterial, 0.0f, w0, 1.0f, w1);
    mesh.addFlatQuad({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z},
                     {0, 0, 1}, wallMaterial, 0.0f, w0, 1.0f, w1);
    mesh.addFlatQuad({lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z},
                     {0, 1, 0}, roofMaterial, 0.0f, kit::surfaceV(roofKind, 0.0f), 1.0f,
                     kit::surfaceV(roofKind, 1.0f));
}

void addGround(MeshBuilder& mesh, float x0, float z0, float x1, float z1, int kind, bool alongZ) {
    // Streets carry the coordinate along them in u and their own 0..1 across in v.
    if (kind == Street) {
        if (alongZ)
            mesh.addFlatQuad({x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}, {0, 1, 0}, Ground,
                             z0, kit::surfaceV(kind, 0.0f), z1, kit::surfaceV(kind, 1.0f));
        else
            mesh.addFlatQuad({x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}, {0, 1, 0}, Ground,
                             x0, kit::surfaceV(kind, 0.0f), x1, kit::surfaceV(kind, 1.0f));
        return;
    }
    // The flat-quad corners run a-b-c-d with u across a-b and v across b-c.
    mesh.addFlatQuad({x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}, {0, 1, 0}, Ground, 0.0f,
                     kit::surfaceV(kind, 0.0f), 1.0f, kit::surfaceV(kind, 1.0f));
}

struct Interval {
    float lo, hi;
    bool street;
};

// Street strips and the blocks between them along one axis, from -kCityHalf to kCityHalf.
std::vector<Interval> intervals() {
    std::vector<Interval> out;
    float at = -kCityHalf;
    for (int k = -kLines; k <= kLines; ++k) {
        const float half = k == 0 ? kHalfAvenue : kHalfStreet;
        const float centre = static_cast<float>(k) * kBlock;
        out.push_back({at, centre - half, false});
        out.push_back({centre - half, centre + half, true});
        at = centre + half;
    }
    out.push_back({at, kCityHalf, false});
    return out;
}

void addTower(MeshBuilder& mesh, const Lot& lot, float height, int ix, int iz) {
    const bool setback = height > 1.0f && hash01(ix, iz, 5) < 0.7f;
    const float lowTop = setback ? height * (0.55f + 0.2f * hash01(ix, iz, 6)) : height;
    addBuilding(mesh, {lot.x0, 0, lot.z0}, {lot.x1, lowTop, lot.z1}, Towers, Ground, Facade, Roof);
    Lot top = lot;
    if (setback) {
        const float inset = 0.18f * std::min(lot.x1 - lot.x0, lot.z1 - lot.z0);
        top = {lot.x0 + inset, lot.z0 + inset, lot.x1 - inset, lot.z1 - inset};
        addBuilding(mesh, {top.x0, lowTop, top.z0}, {top.x1, height, top.z1}, Towers, Ground,
                    Facade, Roof);
    }
    // A neon crown standing on the roof, set in from the walls.
    const float crown = 0.012f;
    addBuilding(mesh, {top.x0 + crown, height, top.z0 + crown},
                {top.x1 - crown, height + 0.028f, top.z1 - crown}, Towers, Ground, Neon, Roof);
    if (hash01(ix, iz, 7) < 0.35f) {
        const float cx = 0.5f * (top.x0 + top.x1), cz = 0.5f * (top.z0 + top.z1);
        addBuilding(mesh, {cx - 0.008f, height + 0.028f, cz - 0.008f},
                    {cx + 0.008f, height + 0.2f, cz + 0.008f}, Towers, Ground, Roof, Roof);
    }
}

void addBlockBuilding(MeshBuilder& mesh, const Lot& lot, float height, int ix, int iz) {
    addBuilding(mesh, {lot.x0, 0, lot.z0}, {lot.x1, height, lot.z1}, Blocks, Ground, Facade, Roof);
    // Plant rooms and water tanks on some roofs.
    if (hash01(ix, iz, 11) < 0.5f && lot.x1 - lot.x0 > 0.12f) {
        const float w = 0.2f * (lot.x1 - lot.x0);
        const float x = lot.x0 + (0.2f + 0.5f * hash01(ix, iz, 12)) * (lot.x1 - lot.x0 - w);
        const float z = lot.z0 + (0.2f + 0.5f * hash01(ix, iz, 13)) * (lot.z1 - lot.z0 - w);
        addBuilding(mesh, {x, height, z}, {x + w, height + 0.03f, z + w}, Blocks, Ground, Roof,
                    Roof);
    }
}

void addLandmark(MeshBuilder& mesh) {
    // A television tower: a tapering shaft, a pod with windows under a neon ring, an antenna.
    const XVec3 up{0, 1, 0};
    kit::addLathe(
        mesh,
        {{0.0f, 0.0f}, {0.1f, 0.0f}, {0.075f, 0.12f}, {0.05f, 0.3f}, {0.036f, 1.3f}, {0.0f, 1.3f}},
        24, kLandmarkAt, up, Landmark, Roof);
    kit::addLathe(mesh,
                  {{0.0f, 1.28f},
                   {0.09f, 1.33f},
                   {0.13f, 1.42f},
                   {0.135f, 1.46f},
                   {0.11f, 1.54f},
                   {0.0f, 1.57f}},
                  32, kLandmarkAt, up, Landmark, Facade);
    kit::addLathe(mesh, {{0.0f, 1.47f}, {0.145f, 1.47f}, {0.145f, 1.495f}, {0.0f, 1.495f}}, 32,
                  kLandmarkAt, up, Landmark, Neon);
    kit::addLathe(mesh,
                  {{0.0f, 1.56f}, {0.03f, 1.57f}, {0.014f, 1.95f}, {0.006f, 2.3f}, {0.0f, 2.31f}},
                  12, kLandmarkAt, up, Landmark, Roof);
}

std::vector<uint8_t> buildCity(const ContentContext& context) {
    const std::vector<XVec3> eyes = cameraEyes(context);

    MeshBuilder mesh;
    mesh.addMaterial(
        {"Towers", {0.98f, 0.78f, 1.0f, 1.0f}, 20.0f, {0.3f, 0.3f, 0.3f}, {0, 0, 0}, ""});
    mesh.addMaterial(
        {"Blocks", {0.9f, 1.0f, 0.82f, 1.0f}, 10.0f, {0.2f, 0.2f, 0.2f}, {0, 0, 0}, ""});
    mesh.addMaterial(
        {"Landmark", {0.78f, 0.94f, 0.7f, 1.0f}, 30.0f, {0.4f, 0.4f, 0.4f}, {0, 0, 0}, ""});
    mesh.addMaterial(
        {"Ground", {0.98f, 0.78f, 1.0f, 1.0f}, 4.0f, {0.1f, 0.1f, 0.1f}, {0, 0, 0}, ""});

    // The ground inside the square: streets, crossings and the blocks' pavements, side by side
    // so that no two ground faces overlap (the depth buffer could not tell them apart).
    const std::vector<Interval> axis = intervals();
    for (size_t i = 0; i < axis.size(); ++i) {
        for (size_t j = 0; j < axis.size(); ++j) {
            const Interval& x = axis[i];
            const Interval& z = axis[j];
            if (x.street && z.street) {
                addGround(mesh, x.lo, z.lo, x.hi, z.hi, Pavement, false);
            } else if (x.street) {
                addGround(mesh, x.lo, z.lo, x.hi, z.hi, Street, true);
            } else if (z.street) {
                addGround(mesh, x.lo, z.lo, x.hi, z.hi, Street, false);
            } else {
                const float cx = 0.5f * (x.lo + x.hi), cz = 0.5f * (z.lo + z.hi);
                const bool inCity = std::hypot(cx, cz) < kCityRadius + 0.4f;
                addGround(mesh, x.lo, z.lo, x.hi, z.hi, inCity ? Pavement : Fields, false);
            }
        }
    }
    // Fields around the square.
    addGround(mesh, -kGroundHalf, kCityHalf, kGroundHalf, kGroundHalf, Fields, false);
    addGround(mesh, -kGroundHalf, -kGroundHalf, kGroundHalf, -kCityHalf, Fields, false);
    addGround(mesh, kCityHalf, -kCityHalf, kGroundHalf, kCityHalf, Fields, false);
    addGround(mesh, -kGroundHalf, -kCityHalf, -kCityHalf, kCityHalf, Fields, false);

    // Buildings on the blocks, taller towards the centre.
    for (size_t i = 0; i < axis.size(); ++i) {
        for (size_t j = 0; j < axis.size(); ++j) {
            const Interval& x = axis[i];
            const Interval& z = axis[j];
            if (x.street || z.street)
                continue;
            const float cx = 0.5f * (x.lo + x.hi), cz = 0.5f * (z.lo + z.hi);
            const float r = std::hypot(cx, cz);
            if (r > kCityRadius)
                continue;
            if (std::abs(cx - kLandmarkAt.x) < 0.01f && std::abs(cz - kLandmarkAt.z) < 0.01f)
                continue;  // the landmark's plaza
            const int ix = static_cast<int>(i), iz = static_cast<int>(j);
            const float downtown = std::exp(-(r / 2.3f) * (r / 2.3f));
            const Lot block{x.lo + 0.035f, z.lo + 0.035f, x.hi - 0.035f, z.hi - 0.035f};
            if (hash01(ix, iz, 1) < 0.2f + 0.65f * downtown) {
                // One tower on the block, most of its area.
                const float shrink = 0.12f * hash01(ix, iz, 2) * (block.x1 - block.x0);
                const Lot lot{block.x0 + shrink, block.z0 + shrink, block.x1 - shrink,
                              block.z1 - shrink};
                float h = (0.6f + 1.6f * downtown) * (0.7f + 0.6f * hash01(ix, iz, 3));
                h = std::min(h, headroom(lot, eyes) - 0.25f);  // crown and spire on top
                if (h > 0.55f)
                    addTower(mesh, lot, h, ix, iz);
                else if (h > 0.08f)
                    addBlockBuilding(mesh, lot, h, ix, iz);
                continue;
            }
            // Four lots with a lane between them.
            const float mx = 0.5f * (block.x0 + block.x1), mz = 0.5f * (block.z0 + block.z1);
            const float lane = 0.022f;
            const Lot lots[4] = {{block.x0, block.z0, mx - lane, mz - lane},
                                 {mx + lane, block.z0, block.x1, mz - lane},
                                 {block.x0, mz + lane, mx - lane, block.z1},
                                 {mx + lane, mz + lane, block.x1, block.z1}};
            for (int k = 0; k < 4; ++k) {
                if (hash01(ix * 4 + k, iz, 8) < 0.08f)
                    continue;  // a courtyard
                float h = (0.16f + 0.55f * downtown) * (0.6f + 0.8f * hash01(ix * 4 + k, iz, 9));
                h = std::min(h, headroom(lots[k], eyes) - 0.03f);  // plant rooms on top
                if (h > 0.06f)
                    addBlockBuilding(mesh, lots[k], h, ix * 4 + k, iz);
            }
        }
    }
    addLandmark(mesh);
    return mesh.writeBinaryX("City");
}

void generate(const ContentContext& context, std::vector<ContentFile>& out) {
    out.push_back({"city2.x", buildCity(context), false});
}

const ContentGenerator generator("city-meshes", 60, generate);

}  // namespace
