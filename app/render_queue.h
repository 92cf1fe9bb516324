#pragma once
// What a frame draws, before any GL call: each mesh renderer as an item with its world
// bounds, culled against the view (or the shadow's light box), then grouped into
// batches of one mesh and one material, each drawn as one instanced call.
//   - opaque batches go nearest first, so hidden pixels fail the depth test early;
//     inside a batch the instances run near to far too; floors go after the rest,
//     and the terrain's hills after the floors (see make_batches); the standing things
//     go by program (shadow lookup or not, textured or plain) and texture first, each
//     change of them costing software GL more than the depth test saves
//   - mirrored objects (negative scale) get batches of their own: they wind the other way

#include <vector>

#include "app/meshes.h"
#include "engine/core/math.h"
#include "engine/media/media.h"

namespace app {

struct DrawItem {
    engine::MeshKind mesh = engine::MeshKind::None;
    const engine::Material* material = nullptr;
    engine::Mat4 model{1};
    engine::Vec3 centre{0};
    float radius = 0;
    /// From the eye to the nearest point of the bounds (0 when the eye is inside).
    float dist = 0;
    bool mirrored = false;
    /// How finely its curves are cut (app/meshes.h), by its size on screen.
    MeshDetail detail = MeshDetail::Full;
    /// Flat and wide (ground, road, markings): drawn after what stands on it.
    bool floor = false;
    /// A piece of the terrain that is not flat (hills): drawn after the floors, as
    /// aprons and roads lie over it.
    bool terrain = false;
    float top = 0;     // highest point of the bounds
    float bottom = 0;  // and lowest
    /// Wholly outside the sun's shadow box: drawn by the program without the lookup.
    bool unshadowed = false;
    /// Its material's main texture (0: plain), which picks the program too.
    unsigned texture = 0;
};

struct Batch {
    engine::MeshKind mesh = engine::MeshKind::None;
    const engine::Material* material = nullptr;
    bool mirrored = false;
    int first = 0, count = 0;
    MeshDetail detail = MeshDetail::Full;
    bool unshadowed = false;
    bool floor = false;
    unsigned texture = 0;
};

struct Aabb {
    engine::Vec3 min{0}, max{0};
};

/// World bounds of a procedural mesh kind at a world matrix.
Aabb world_bounds(engine::MeshKind kind, const engine::Mat4& model);

/// The six planes of a view-projection, pointing inward.
class Frustum {
public:
    explicit Frustum(const engine::Mat4& view_proj);
    /// False only when the sphere lies wholly outside.
    bool sees(engine::Vec3 centre, float radius) const;
    /// False only when the sphere swept by `sweep` (the capsule from centre to
    /// centre + sweep) lies wholly outside.
    bool sees_along(engine::Vec3 centre, float radius, engine::Vec3 sweep) const;

private:
    engine::Vec4 planes_[6];
};

/// Radius of the sphere round a mesh kind at unit scale, about its origin.
float mesh_bound_radius(engine::MeshKind kind);

/// An item for a mesh at a world matrix, seen from `eye`.
DrawItem make_item(engine::MeshKind mesh, const engine::Material* material, const engine::Mat4& model, engine::Vec3 eye);

/// Sorts `items` into batches (see above) and returns them in drawing order.
std::vector<Batch> make_batches(std::vector<DrawItem>& items);

}  // namespace app
