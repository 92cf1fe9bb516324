#pragma once
// The procedural meshes a MeshRenderer names. The object's scale sizes them:
//   Box       the unit cube, centred (-0.5..0.5 on every axis)
//   Cylinder  radius 0.5, height 1 along Y, centred
//   Sphere    diameter 1, centred
//   Wedge     a ramp in the unit cube: full bottom and back (+Z) faces, the slope
//             rising from the front bottom edge to the back top edge
//   Plane     1 x 1 in XZ at y = 0, facing +Y
//   Capsule   radius 0.5, 2 tall along Y (hemispheres stay round at uniform scale,
//             matching the CapsuleCollider's defaults)
//   Cone      base radius 0.5 at y = -0.5, apex at y = +0.5
//   Tyre      a cylinder like Cylinder whose running face has tread: lugs out to
//             radius 0.5 with grooves between, so a turning wheel is seen to turn
// Vehicle parts (app/meshes_vehicles.cpp), each inside the unit cube:
//   Fuselage       the cargo plane's body along Z, nose at +Z: rounded nose, belly swept
//                  up to a tail cone; fills the cube's width, height and length
//   FuselageGlass  its cockpit windows, standing just off the same skin (same scale)
//   Wing           both wings (or a tailplane) across X, leading edge +Z, aerofoil
//                  thickness in Y, tapering to the tips
//   Fin            an upright surface, root at y = -0.5, leading edge swept back
//   Nacelle        an engine housing along Z, intake forward
//   Propeller      four pitched blades (radius 0.5) round a spinner pointing +Z, for a
//                  uniform scale; it turns about Z
//   Star           a five-pointed star slab in XZ (a marking), a point toward +Z
//   Ring           a torus round Y (a steering wheel), tube 0.1 thick (y -0.1..0.1)
//   Counterweight  a block rounded at its back (-Z), top edge bevelled
// Triangles wind counter-clockwise seen from outside (normal = (b-a) x (c-a)).

#include <cstdint>
#include <vector>

#include "engine/media/media.h"

namespace app {

struct MeshData {
    /// Interleaved: position xyz, normal xyz, uv.
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    static constexpr int kStride = 8;
    size_t vertex_count() const { return vertices.size() / kStride; }
};

MeshData make_mesh(engine::MeshKind kind);

/// How finely a shape's curves are cut, by how large it is on screen: the simple curved
/// kinds (cylinder, sphere, capsule, cone) have all four; the tyre and the vehicle parts
/// only Full and Coarse; the rest only Full.
enum class MeshDetail : uint8_t { Full, Medium, Coarse, Tiny };
/// The shape at a detail; a level the kind does not have comes out as the next finer one.
MeshData make_mesh(engine::MeshKind kind, MeshDetail detail);
/// Whether the kind has a mesh of its own at that detail, with fewer triangles than the
/// finer levels.
bool has_detail(engine::MeshKind kind, MeshDetail detail);
/// The Coarse level, for things drawn a few pixels wide.
inline MeshData make_coarse_mesh(engine::MeshKind kind) { return make_mesh(kind, MeshDetail::Coarse); }
inline bool has_coarse_mesh(engine::MeshKind kind) { return has_detail(kind, MeshDetail::Coarse); }

}  // namespace app
