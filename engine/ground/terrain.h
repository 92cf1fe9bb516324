#pragma once
// Height-field ground. The samples form a grid of `columns` x `rows` heights, `spacing`
// metres apart, running +X (columns) and +Z (rows) from the object's origin; a height is
// `heights[row * columns + column] * height_step` metres above the object. Integers keep
// the scene file small and make a flat pad exactly flat (a sample of 0 is the object's
// own height). The object's scale is ignored; its rotation and position place the grid.
//
// Each cell splits into two triangles along the diagonal from (c+1, r) to (c, r+1), the
// split Bullet's heightfield uses, so `height_at`, the collider and the drawn mesh agree
// everywhere, not only at the samples.
//
// The renderer draws the flat and gentle triangles with `material`, the steep ones
// (slope over `steep_slope`, rise over run) and those above `high_height` with
// `steep_material`. A texture repeats every `texture_metres` (`steep_texture_metres`);
// the material's own texture scale multiplies that.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/media/media.h"
#include "engine/physics/collider.h"

namespace engine {

class Terrain final : public Collider {
public:
    int columns = 0;
    int rows = 0;
    float spacing = 4.0f;
    float height_step = 0.01f;
    std::vector<int> heights;
    MaterialRef material;
    MaterialRef steep_material;
    float steep_slope = 0.45f;
    float high_height = 1e9f;
    /// Metres of ground one repeat of each material's texture covers.
    float texture_metres = 8.0f;
    float steep_texture_metres = 8.0f;

    static void describe(Schema<Terrain>& s);

    /// Why the samples cannot make a ground ("" when they can).
    std::string fault() const;
    bool valid() const { return fault().empty(); }
    /// Height of sample (c, r) above the object, metres; the grid must be valid.
    float sample(int c, int r) const { return float(heights[size_t(r) * size_t(columns) + size_t(c)]) * height_step; }
    /// Extent of the grid along X and Z, metres.
    float width() const { return float(columns - 1) * spacing; }
    float length() const { return float(rows - 1) * spacing; }
    /// Height of the surface at a point in the object's frame (x, z), or nothing off
    /// the grid (or when the grid is not valid).
    std::optional<float> local_height(float x, float z) const;
    /// World height of the surface under a world point, or nothing off the grid.
    std::optional<float> height_at(Vec3 world_point) const;
    /// Lowest and highest sample, metres above the object.
    void height_range(float& lo, float& hi) const;

    /// Bumped when the samples change after loading, so physics and drawing rebuild.
    uint32_t revision() const { return revision_; }
    void changed() {
        ++revision_;
        fields_written();
    }

private:
    uint32_t revision_ = 0;
};

}  // namespace engine
