#pragma once
// Pieces the procedural meshes are built from (app/meshes*.cpp only).

#include <cstdint>
#include <vector>

#include "app/meshes.h"
#include "engine/core/math.h"

namespace app::mesh {

inline constexpr float kPi = 3.14159265358979f;

struct Builder {
    MeshData m;
    uint32_t vertex(engine::Vec3 p, engine::Vec3 n, engine::Vec2 uv);
    void tri(uint32_t a, uint32_t b, uint32_t c);
    /// Flat quad a-b-c-d counter-clockwise seen from outside.
    void quad(engine::Vec3 a, engine::Vec3 b, engine::Vec3 c, engine::Vec3 d);
    void flat_tri(engine::Vec3 a, engine::Vec3 b, engine::Vec3 c, engine::Vec2 ua, engine::Vec2 ub, engine::Vec2 uc);
};

/// One cross-section of a loft: a closed loop of points round its middle, convex.
using Loop = std::vector<engine::Vec3>;

/// A smooth skin through loops of equal length, in order, each vertex's normal from its
/// neighbours and pointing away from its loop's middle; the winding follows the normals.
/// The first and last loops are closed with flat caps when asked (a solid).
void loft(Builder& b, const std::vector<Loop>& loops, bool cap_first = true, bool cap_last = true);

/// A superellipse |x/a|^n + |y/b|^n = 1 round (cx, cy) at depth z, `seg` points from +x
/// counter-clockwise; n = 2 is an ellipse, larger n squarer.
Loop superellipse(float cx, float cy, float z, float a, float b, float n, int seg);

/// The same loop with x and z swapped, y kept (a section across X rather than Z).
Loop across_x(const Loop& l);

/// The cuts of the vehicle parts that have them: 0 the full mesh, 2 the coarsest.
inline constexpr int kPartCuts = 3;
/// Builds a vehicle part kind (app/meshes_vehicles.cpp) at a cut; false for any other kind.
bool vehicle_part(Builder& b, engine::MeshKind kind, int cut);
/// A part lofted round Z (the plane's body, a nacelle, the propeller's hub): the
/// segments round its loops at each cut, and their largest radius at unit scale across
/// X and Y. Null for the other kinds.
struct RoundPart {
    int around[kPartCuts];
    float radius;
};
const RoundPart* round_part(engine::MeshKind kind);
/// Whether the part has cuts with fewer segments.
bool vehicle_part_has_coarse(engine::MeshKind kind);

}  // namespace app::mesh
