/*
 * Fills a piece's vertex array with interleaved floats, then derives its bounds and drawing flags
 * from the positions read back out of that array.
 */
#pragma once
// What the ground's and the roads' mesh builders share (app/ground_mesh*.cpp).

#include "app/ground_mesh.h"

namespace app::ground_build {

// Call once the vertices are in; it overwrites casts and floor, so road_pieces sets its own
// afterwards. An empty piece keeps its defaults.
inline void bound(GroundPiece& p) {
    if (p.data.vertices.empty()) return;
    engine::Vec3 lo(1e30f), hi(-1e30f);
    for (size_t i = 0; i < p.data.vertices.size(); i += MeshData::kStride) {
        engine::Vec3 v(p.data.vertices[i], p.data.vertices[i + 1], p.data.vertices[i + 2]);
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    p.centre = (lo + hi) * 0.5f;
    p.radius = glm::length(hi - lo) * 0.5f + 0.01f;
    // A height span of 0.25 sets neither flag.
    p.casts = hi.y - lo.y > 0.3f;
    p.floor = hi.y - lo.y < 0.2f;
    p.top = hi.y;
}

inline void push_vertex(MeshData& d, engine::Vec3 p, engine::Vec3 n, engine::Vec2 uv) {
    d.vertices.insert(d.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
}

}  // namespace app::ground_build
