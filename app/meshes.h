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

#include "engine/core/math.h"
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

/// A cut of a shape: Full (0) is the mesh above; the curved kinds have more, each with
/// its own number of segments round the curve (and rings from pole to pole), so a thing
/// small on screen, or thin across its curve, is drawn with fewer triangles.
enum class MeshDetail : uint8_t { Full = 0 };
/// The cuts a kind has (1 for the flat kinds); cuts 0 .. count - 1.
int detail_count(engine::MeshKind kind);
/// The shape at a cut; a cut the kind lacks comes out as its full mesh.
MeshData make_mesh(engine::MeshKind kind, MeshDetail detail);

/// The cut with the fewest triangles whose outline stays within about a pixel of the
/// true shape, for the kind at world matrix `model` (its scale on each axis counts: a
/// thin post is cut by its thickness, not its height) whose nearest point is `dist`
/// metres from the eye; `px_per_m` is the pixels a metre spans one metre from the eye.
/// The eye inside the bounds (dist 0) takes the full mesh.
MeshDetail detail_for(engine::MeshKind kind, const engine::Mat4& model, float dist, float px_per_m);

}  // namespace app
