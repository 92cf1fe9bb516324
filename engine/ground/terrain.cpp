/*
 * Answers height queries on a grid of integer samples and checks that the grid is usable. A world
 * point is carried into the object's frame, located in a cell, interpolated on one of that cell's
 * two triangles, then carried back to world space. Each query runs the full check first, so a bad
 * grid yields nothing rather than an out-of-range read.
 */
#include "engine/ground/terrain.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"

namespace engine {

void Terrain::describe(Schema<Terrain>& s) {
    describe_base(s);
    s.field("columns", &Terrain::columns)
        .field("rows", &Terrain::rows)
        .field("spacing", &Terrain::spacing)
        .field("height_step", &Terrain::height_step)
        .field("heights", &Terrain::heights)
        .field("material", &Terrain::material)
        .field("steep_material", &Terrain::steep_material)
        .field("steep_slope", &Terrain::steep_slope)
        .field("high_height", &Terrain::high_height)
        .field("texture_metres", &Terrain::texture_metres)
        .field("steep_texture_metres", &Terrain::steep_texture_metres);
}

std::string Terrain::fault() const {
    // Bounding both counts first keeps the product below small: at most 4096 x 4096 = 16777216.
    if (columns < 2 || rows < 2) return "columns and rows must be at least 2";
    if (columns > 4096 || rows > 4096) return "columns and rows must be at most 4096";
    if (!(spacing > 0.01f) || !std::isfinite(spacing)) return "spacing must be a positive number of metres";
    if (!(height_step > 0) || !std::isfinite(height_step)) return "height_step must be positive";
    size_t want = size_t(columns) * size_t(rows);
    if (heights.size() != want)
        return "heights holds " + std::to_string(heights.size()) + " samples, columns x rows is " + std::to_string(want);
    return {};
}

std::optional<float> Terrain::local_height(float x, float z) const {
    if (!valid()) return std::nullopt;
    float fx = x / spacing, fz = z / spacing;
    // Written as a negated conjunction so that NaN coordinates are rejected too.
    if (!(fx >= 0 && fz >= 0 && fx <= float(columns - 1) && fz <= float(rows - 1))) return std::nullopt;
    // The far edge belongs to the last cell: with 5 columns, fx = 4 gives c = 3 and u = 1, so c +
    // 1 stays in range.
    int c = std::min(int(fx), columns - 2), r = std::min(int(fz), rows - 2);
    float u = fx - float(c), v = fz - float(r);
    float h00 = sample(c, r), h10 = sample(c + 1, r), h01 = sample(c, r + 1), h11 = sample(c + 1, r + 1);
    // The diagonal runs from (1, 0) to (0, 1): below it the corner (0, 0), above it (1, 1).
    if (u + v <= 1) return h00 + (h10 - h00) * u + (h01 - h00) * v;
    // Measured back from (1, 1); on the diagonal both formulas agree, so the surface has no step
    // there.
    return h11 + (h01 - h11) * (1 - u) + (h10 - h11) * (1 - v);
}

std::optional<float> Terrain::height_at(Vec3 p) const {
    Transform& t = transform();
    Quat inv = glm::inverse(t.rotation());
    Vec3 local = inv * (p - t.position());
    auto h = local_height(local.x, local.z);
    if (!h) return std::nullopt;
    return (t.position() + t.rotation() * Vec3(local.x, *h, local.z)).y;
}

void Terrain::height_range(float& lo, float& hi) const {
    lo = hi = 0;
    if (heights.empty()) return;
    auto [a, b] = std::minmax_element(heights.begin(), heights.end());
    lo = float(*a) * height_step;
    hi = float(*b) * height_step;
}

}  // namespace engine
