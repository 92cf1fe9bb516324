/*
 * Appends flat faces and lofted skins to one growing mesh; indices count from the mesh's start, so
 * pieces can be added one after another. A loft writes a grid of vertices with smooth normals,
 * reads them back to decide each triangle's winding, then adds caps with vertices of their own.
 * The loop helpers at the end produce cross-sections for it.
 */
#include "app/mesh_builder.h"

#include <cmath>

namespace app::mesh {

using engine::Vec2;
using engine::Vec3;

// Eight floats in this order, position, normal, texture coordinate; loft reads positions and
// normals back by these offsets.
uint32_t Builder::vertex(Vec3 p, Vec3 n, Vec2 uv) {
    m.vertices.insert(m.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    return static_cast<uint32_t>(m.vertex_count() - 1);
}

void Builder::tri(uint32_t a, uint32_t b, uint32_t c) { m.indices.insert(m.indices.end(), {a, b, c}); }

// The normal comes from a, b and c alone, so those three must not lie on a line and d should share
// their plane. Corners are not shared with other faces, which keeps the edges hard.
void Builder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    uint32_t i = vertex(a, n, {0, 0}), j = vertex(b, n, {1, 0}), k = vertex(c, n, {1, 1}), l = vertex(d, n, {0, 1});
    tri(i, j, k);
    tri(i, k, l);
}

void Builder::flat_tri(Vec3 a, Vec3 b, Vec3 c, Vec2 ua, Vec2 ub, Vec2 uc) {
    Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    // The vertex calls may run in any order, but each returned index still names its own corner.
    tri(vertex(a, n, ua), vertex(b, n, ub), vertex(c, n, uc));
}

namespace {

// The loop must not be empty, as the sum is divided by its size.
Vec3 middle(const Loop& l) {
    Vec3 c(0);
    for (Vec3 p : l) c += p;
    return c / static_cast<float>(l.size());
}

// A flat cap over a loop, facing away from `inside`.
void cap(Builder& b, const Loop& l, Vec3 inside) {
    Vec3 c = middle(l);
    Vec3 n(0);
    // Summing over every edge gives a normal weighted by area, so one very short edge cannot spoil
    // it.
    for (size_t i = 0; i < l.size(); ++i) n += glm::cross(l[i] - c, l[(i + 1) % l.size()] - c);
    n = glm::normalize(n);
    const bool flip = glm::dot(n, c - inside) < 0;
    if (flip) n = -n;
    uint32_t centre = b.vertex(c, n, {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(b.m.vertex_count());
    // The rim points are added again with the cap's normal; sharing the skin's vertices would
    // round off the edge in shading.
    for (Vec3 p : l) b.vertex(p, n, {0.5f, 0.5f});
    for (uint32_t i = 0; i < l.size(); ++i) {
        uint32_t v0 = first + i, v1 = first + (i + 1) % static_cast<uint32_t>(l.size());
        if (flip)
            b.tri(centre, v1, v0);
        else
            b.tri(centre, v0, v1);
    }
}

}  // namespace

// Needs at least two loops, all as long as the first: the texture coordinate divides by rows - 1
// and the caps look at the neighbouring loop's middle.
void loft(Builder& b, const std::vector<Loop>& loops, bool cap_first, bool cap_last) {
    const size_t rows = loops.size(), n = loops.front().size();
    std::vector<Vec3> mids;
    for (const Loop& l : loops) mids.push_back(middle(l));
    // n + 1 vertices a row: the seam's first point again, for its texture coordinate.
    const uint32_t base = static_cast<uint32_t>(b.m.vertex_count());
    for (size_t i = 0; i < rows; ++i) {
        const Loop& l = loops[i];
        // End rows stand in for their own missing neighbour, so their slope is taken from one side
        // only.
        const Loop& prev = loops[i == 0 ? 0 : i - 1];
        const Loop& next = loops[i + 1 < rows ? i + 1 : i];
        for (size_t j = 0; j <= n; ++j) {
            const size_t k = j % n;
            // Adding n before subtracting 1 keeps the unsigned index from wrapping: with n = 8, k
            // = 0 uses points 1 and 7.
            Vec3 around = l[(k + 1) % n] - l[(k + n - 1) % n];
            Vec3 along = next[k] - prev[k];
            Vec3 nrm = glm::cross(around, along);
            float len = glm::length(nrm);
            Vec3 out = l[k] - mids[i];
            nrm = len > 1e-12f ? nrm / len : glm::normalize(out);
            if (glm::dot(nrm, out) < 0) nrm = -nrm;
            b.vertex(l[k], nrm, {static_cast<float>(j) / static_cast<float>(n), static_cast<float>(i) / static_cast<float>(rows - 1)});
        }
    }
    // Rows are n + 1 wide: with n = 8, row 2, column 3 is base + 21.
    auto at = [&](size_t i, size_t j) { return base + static_cast<uint32_t>(i * (n + 1) + j); };
    auto normal_of = [&](uint32_t v) {
        const float* p = &b.m.vertices[v * MeshData::kStride + 3];
        return Vec3(p[0], p[1], p[2]);
    };
    auto pos_of = [&](uint32_t v) {
        const float* p = &b.m.vertices[v * MeshData::kStride];
        return Vec3(p[0], p[1], p[2]);
    };
    for (size_t i = 0; i + 1 < rows; ++i)
        for (size_t j = 0; j < n; ++j) {
            uint32_t a = at(i, j), c = at(i, j + 1), d = at(i + 1, j + 1), e = at(i + 1, j);
            // Two triangles; each wound to agree with its vertices' normals. A loop
            // point that meets the next loop's (a pointed end) leaves one triangle.
            auto emit = [&](uint32_t p, uint32_t q, uint32_t r) {
                Vec3 f = glm::cross(pos_of(q) - pos_of(p), pos_of(r) - pos_of(p));
                if (glm::length(f) < 1e-10f) return;
                if (glm::dot(f, normal_of(p) + normal_of(q) + normal_of(r)) < 0)
                    b.tri(p, r, q);
                else
                    b.tri(p, q, r);
            };
            emit(a, c, d);
            emit(a, d, e);
        }
    // The neighbouring loop's middle lies on the solid's side of the cap, which tells cap which
    // way is out.
    if (cap_first) cap(b, loops.front(), mids[1]);
    if (cap_last) cap(b, loops.back(), mids[rows - 2]);
}

Loop superellipse(float cx, float cy, float z, float a, float b, float n, int seg) {
    Loop l;
    const float e = 2.0f / n;
    for (int i = 0; i < seg; ++i) {
        float t = 2 * kPi * static_cast<float>(i) / static_cast<float>(seg);
        float c = std::cos(t), s = std::sin(t);
        // The power is taken of the absolute value and the sign put back, since a negative base
        // with a fractional exponent gives NaN. At 45 degrees n = 4 reaches about 0.84 of a, where
        // an ellipse reaches 0.71.
        l.push_back({cx + a * std::copysign(std::pow(std::abs(c), e), c), cy + b * std::copysign(std::pow(std::abs(s), e), s), z});
    }
    return l;
}

// Swapping two axes mirrors the loop and reverses its direction; loft copes, because it winds
// triangles by their normals.
Loop across_x(const Loop& l) {
    Loop out;
    for (Vec3 p : l) out.push_back({p.z, p.y, p.x});
    return out;
}

}  // namespace app::mesh
