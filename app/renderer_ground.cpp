// The height-field ground and the spline roads: their meshes are built on first sight
// (and again when a component says its data changed), kept by component, and each frame
// their pieces join the solid items like any mesh renderer's.

#include "app/gl.h"
#include "app/renderer.h"
#include "engine/core/world.h"

namespace app {

using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

namespace {

template <class C>
uint64_t handle_key(const C& c) {
    return (uint64_t(c.handle_index()) << 32) | c.handle_generation();
}

TerrainDetail pieces_of(const engine::Terrain& t) { return terrain_detail(t); }
// Roads come in one fine set, with no coarse cuts or tiles, so the same collecting code serves
// both kinds.
TerrainDetail pieces_of(const engine::RoadSpline& r) { return {road_pieces(r), {}, {}}; }

}  // namespace

// Does nothing on an entry without pieces, as when a component is first built. It leaves built and
// revision alone: the caller either rebuilds the entry or erases it.
void Renderer::free_ground(GroundMeshes& g) {
    for (GroundDraw& d : g.pieces) {
        Mesh& m = meshes_[d.mesh];
        gl::DeleteVertexArrays(1, &m.vao);
        gl::DeleteBuffers(1, &m.vbo);
        gl::DeleteBuffers(1, &m.ibo);
        meshes_.erase(d.mesh);
    }
    g.pieces.clear();
}

template <class C>
void Renderer::collect_ground_of(engine::World& world, Vec3 eye, const Frustum& view, const Frustum& light, const Frustum& still,
                                 float px_per_m, float* lowest) {
    for (C* c : world.live<C>()) {
        GroundMeshes& g = ground_[handle_key(*c)];
        // A changed revision throws away every piece and builds anew, since pieces are not matched
        // up between revisions.
        if (!g.built || g.revision != c->revision()) {
            free_ground(g);
            TerrainDetail built = pieces_of(*c);
            for (auto* set : {&built.fine, &built.coarse})
                for (GroundPiece& p : *set) {
                    // Ids come from a counter that only goes up here, so a rebuilt piece gets a
                    // new id and the still shadow list sees it as changed.
                    auto id = static_cast<engine::MeshKind>(next_ground_mesh_++);
                    meshes_[id] = upload_mesh(p.data);
                    // The indices are moved out only after upload_mesh has read them, and kept
                    // only for pieces with blocks, as show_blocks copies from them later.
                    g.pieces.push_back({id, p.material, p.centre, p.radius, p.casts, p.floor, p.top, p.tile, p.cut,
                                        p.blocks, p.blocks.empty() ? std::vector<uint32_t>{} : std::move(p.data.indices), {}});
                    // All blocks start as shown, matching the full index buffer just uploaded;
                    // show_blocks rewrites it only once a block's state differs.
                    g.pieces.back().shown.assign(g.pieces.back().blocks.size(), 1);
                }
            g.tiles = std::move(built.tiles);
            g.revision = c->revision();
            g.built = true;
            // Emptied so the centre line below is made again even if the road has not moved.
            g.road_line.clear();
            gl::BindVertexArray(0);
        }
        g.seen = true;
        Mat4 model = c->transform().world_matrix();
        if constexpr (std::is_same_v<C, engine::RoadSpline>) {
            // The world-space line is kept between frames and remade only when the road's data or
            // matrix changes. on_spline_road reads it.
            if (g.road_line.empty() || g.road_model != model) {
                g.road_line.clear();
                for (Vec3 p : engine::road_geometry(*c).centre) g.road_line.push_back(Vec3(model * Vec4(p, 1)));
                g.road_model = model;
            }
            g.road_half_width = c->width * 0.5f;
        }
        // A far tile is drawn from the coarsest of its cuts that stands off the ground
        // by no more than a pixel or two; the choice is the whole tile's, so its pieces
        // (one a block) agree.
        g.tile_cut = tile_cuts(g.tiles, model, eye, px_per_m);
        static const engine::Material kDefault;
        for (GroundDraw& d : g.pieces) {
            // A piece with a negative tile belongs to none and is always kept. Otherwise only the
            // chosen cut passes: if tile 3 has cut 1, its pieces of other cuts are skipped, for
            // shadows as well.
            if (d.tile >= 0 && g.tile_cut[size_t(d.tile)] != d.cut) continue;
            const engine::Material* m = d.material ? d.material.get() : &kDefault;
            DrawItem item;
            item.mesh = d.mesh;
            item.material = m;
            item.model = model;
            item.centre = Vec3(model * Vec4(d.centre, 1));
            item.radius = world_radius(d.radius, model);
            // Distance to the near side of the bounding sphere: a centre 100 away with radius 30
            // gives 70, and an eye inside gives 0.
            item.dist = std::max(0.0f, glm::length(item.centre - eye) - item.radius);
            item.floor = d.floor;
            item.terrain = std::is_same_v<C, engine::Terrain> && !d.floor;
            item.top = (model * Vec4(d.centre.x, d.top, d.centre.z, 1)).y;
            // The top mirrored about the centre: a centre at height 5 with its top at 8 puts the
            // bottom at 2.
            item.bottom = (model * Vec4(d.centre.x, 2 * d.centre.y - d.top, d.centre.z, 1)).y;
            // Pieces keep their mesh ids while built: the id names the piece.
            const bool shadowed = d.casts && shadow_view_.radius > 0;
            // The high bit sets these keys apart from mesh renderers' keys, whose upper half is a
            // handle index, as long as that index stays below 2^31.
            if (shadowed) add_caster(item, (uint64_t(1) << 63) | static_cast<uint64_t>(d.mesh), false, light, still);
            // A piece that throws a shadow keeps the blocks the shadow maps see as well.
            bool seen = view.sees(item.centre, item.radius);
            // show_blocks stands left of the && so that it runs for a piece out of view too; the
            // other way round, its blocks in the shadow boxes would not be refreshed. A piece
            // whose sphere is in view but none of whose blocks are ends up culled.
            if (seen || shadowed) seen = show_blocks(d, model, view, shadowed ? &light : nullptr, shadowed ? &still : nullptr) && seen;
            if (!seen) {
                ++stats_.culled;
                continue;
            }
            *lowest = std::min(*lowest, item.bottom);
            opaque_.push_back(item);
        }
    }
}

// Returns whether any block is in the camera's view, and as a side effect keeps the index buffer
// to the blocks needed. A piece without blocks returns true, leaving the answer to the caller's
// own test.
bool Renderer::show_blocks(GroundDraw& d, const Mat4& model, const Frustum& view, const Frustum* light, const Frustum* still) {
    if (d.blocks.empty()) return true;
    bool in_view = false, changed = false;
    for (size_t i = 0; i < d.blocks.size(); ++i) {
        const PieceBlock& b = d.blocks[i];
        const Vec3 c(model * Vec4(b.centre, 1));
        const float r = world_radius(b.radius, model);
        const bool seen = view.sees(c, r);
        // A block only a shadow map sees stays in the buffer but does not count towards in_view.
        const uint8_t shown = seen || (light && light->sees(c, r)) || (still && still->sees(c, r));
        changed = changed || shown != d.shown[i];
        d.shown[i] = shown;
        in_view = in_view || seen;
    }
    if (!changed) return in_view;
    // The blocks in view or in a shadow map's box to the front of the index buffer, and
    // only those drawn.
    shown_indices_.clear();
    // With blocks of 6 indices each and only the first and third shown, indices 0 to 5 and 12 to
    // 17 are packed together and the count becomes 12.
    for (size_t i = 0; i < d.blocks.size(); ++i)
        if (d.shown[i]) {
            const auto from = d.indices.begin() + d.blocks[i].first;
            shown_indices_.insert(shown_indices_.end(), from, from + d.blocks[i].count);
        }
    Mesh& m = meshes_[d.mesh];
    // Bound to the copy target because binding an element buffer would alter whichever vertex
    // array is bound at the time.
    gl::BindBuffer(GL_COPY_WRITE_BUFFER, m.ibo);
    gl::BufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(shown_indices_.size() * sizeof(uint32_t)),
                      shown_indices_.data());
    // Old indices remain in the buffer past this count, and the count keeps them from being drawn.
    m.count = static_cast<int>(shown_indices_.size());
    return in_view;
}

void Renderer::collect_ground(engine::World& world, Vec3 eye, const Frustum& view, const Frustum& light, const Frustum& still,
                              float px_per_m, float* lowest) {
    // Marks every entry unseen, lets both passes mark what is still live, then drops the rest, so
    // meshes of removed components do not pile up.
    for (auto& [k, g] : ground_) g.seen = false;
    collect_ground_of<engine::Terrain>(world, eye, view, light, still, px_per_m, lowest);
    collect_ground_of<engine::RoadSpline>(world, eye, view, light, still, px_per_m, lowest);
    for (auto it = ground_.begin(); it != ground_.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        // Must come before the erase: the entry holds the mesh ids needed to find and delete the
        // GL buffers.
        free_ground(it->second);
        it = ground_.erase(it);
    }
}

bool Renderer::on_spline_road(Vec3 p) const {
    for (const auto& [k, g] : ground_) {
        // Terrain entries have no centre line and are passed over here, as are entries not seen in
        // the latest collect.
        if (!g.seen || g.road_line.size() < 2) continue;
        for (size_t i = 0; i + 1 < g.road_line.size(); ++i) {
            Vec3 a = g.road_line[i], b = g.road_line[i + 1];
            Vec3 ab = b - a;
            // Heights are dropped so the nearest point is found in plan.
            ab.y = 0;
            Vec3 ap = p - a;
            ap.y = 0;
            float len2 = glm::dot(ab, ab);
            // A segment with no length in plan uses its start instead of dividing by zero.
            float t = len2 > 1e-6f ? std::clamp(glm::dot(ap, ab) / len2, 0.0f, 1.0f) : 0.0f;
            // Uses the full segment, height included, so q lies on the slope. From (0, 0, 0) to
            // (10, 2, 0), the point (5, 1.5, 3) gives t = 0.5 and q = (5, 1, 0): 3 to the side and
            // 0.5 above, on the road if its half width is at least 3.
            Vec3 q = a + (b - a) * t;
            Vec3 d = p - q;
            if (d.x * d.x + d.z * d.z <= g.road_half_width * g.road_half_width && d.y > -2.0f && d.y < 3.0f) return true;
        }
    }
    return false;
}

}  // namespace app
