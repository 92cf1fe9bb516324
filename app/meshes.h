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
/// The same shape with fewer segments round its curves, for things drawn a few pixels
/// wide; kinds without curves come out as make_mesh gives them.
MeshData make_coarse_mesh(engine::MeshKind kind);
/// Whether make_coarse_mesh(kind) has fewer triangles than make_mesh(kind).
bool has_coarse_mesh(engine::MeshKind kind);

}  // namespace app
