#include "app/ground_mesh.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "app/ground_mesh_build.h"

namespace app {

using engine::Vec2;
using engine::Vec3;
using ground_build::bound;
using ground_build::push_vertex;

namespace {

// A triangle of samples wound as the cells are, (c, r) -> (c, r+1) -> (c+1, r) facing
// up; a degenerate one is left out.
void push_up(std::vector<std::array<int, 6>>& out, int ca, int ra, int cb, int rb, int cc, int rc) {
    long cross = long(cb - ca) * (rc - ra) - long(rb - ra) * (cc - ca);
    if (cross == 0) return;
    if (cross > 0) std::swap(cb, cc), std::swap(rb, rc);
    out.push_back({ca, ra, cb, rb, cc, rc});
}

// The coarse cut of the cells [c0, c1) x [r0, r1) (both sides even), by groups of two
// by two cells: a group `fine_at(c, r)` names (by its first sample) keeps its cells;
// the others are one cell of twice the size, split along the same diagonal, or, where
// a side lies on the rim or against a fine group, fanned from their middle sample to
// every sample of their outline, so that side keeps its middle sample as its neighbour
// does.
template <class FineAt>
std::vector<std::array<int, 6>> coarse_triangles(int c0, int r0, int c1, int r1, const FineAt& fine_at) {
    std::vector<std::array<int, 6>> out;
    auto fine = [&](int c, int r) { return c < c0 || r < r0 || c >= c1 || r >= r1 || fine_at(c, r); };
    for (int r = r0; r < r1; r += 2)
        for (int c = c0; c < c1; c += 2) {
            if (fine_at(c, r)) {
                for (int rr = r; rr < r + 2; ++rr)
                    for (int cc = c; cc < c + 2; ++cc) {
                        push_up(out, cc, rr, cc, rr + 1, cc + 1, rr);
                        push_up(out, cc + 1, rr, cc, rr + 1, cc + 1, rr + 1);
                    }
                continue;
            }
            const bool top = fine(c, r - 2), right = fine(c + 2, r), bottom = fine(c, r + 2), left = fine(c - 2, r);
            if (!(top || right || bottom || left)) {
                push_up(out, c, r, c, r + 2, c + 2, r);
                push_up(out, c + 2, r, c, r + 2, c + 2, r + 2);
                continue;
            }
            // The outline round the cell, with the middle of each side that needs it.
            int ring[8][2];
            int n = 0;
            auto at = [&](int cc, int rr) { ring[n][0] = cc, ring[n][1] = rr, ++n; };
            at(c, r);
            if (top) at(c + 1, r);
            at(c + 2, r);
            if (right) at(c + 2, r + 1);
            at(c + 2, r + 2);
            if (bottom) at(c + 1, r + 2);
            at(c, r + 2);
            if (left) at(c, r + 1);
            for (int i = 0; i < n; ++i)
                push_up(out, c + 1, r + 1, ring[i][0], ring[i][1], ring[(i + 1) % n][0], ring[(i + 1) % n][1]);
        }
    return out;
}

// Most the triangles (of samples) stand off height(c, r) at the samples they cover.
template <class Height>
float error_of(const std::vector<std::array<int, 6>>& tris, const Height& height) {
    float most = 0;
    for (const auto& k : tris) {
        const int ca = k[0], ra = k[1], cb = k[2], rb = k[3], cc = k[4], rc = k[5];
        const float d = float((rb - rc) * (ca - cc) + (cc - cb) * (ra - rc));
        for (int r = std::min({ra, rb, rc}); r <= std::max({ra, rb, rc}); ++r)
            for (int c = std::min({ca, cb, cc}); c <= std::max({ca, cb, cc}); ++c) {
                const float wa = float((rb - rc) * (c - cc) + (cc - cb) * (r - rc)) / d;
                const float wb = float((rc - ra) * (c - cc) + (ca - cc) * (r - rc)) / d;
                const float wc = 1 - wa - wb;
                if (wa < -1e-6f || wb < -1e-6f || wc < -1e-6f) continue;
                const float y = wa * height(ca, ra) + wb * height(cb, rb) + wc * height(cc, rc);
                most = std::max(most, std::abs(y - height(c, r)));
            }
    }
    return most;
}

}  // namespace

std::vector<FlatBlock> flat_blocks(int c0, int r0, int c1, int r1, const std::function<bool(int, int, int, int)>& level_at) {
    std::vector<FlatBlock> out;
    const int w = c1 - c0;
    std::vector<char> taken(size_t(std::max(w, 0)) * size_t(std::max(r1 - r0, 0)), 0);
    auto free_at = [&](int c, int r) { return !taken[size_t(r - r0) * size_t(w) + size_t(c - c0)]; };
    // A cell is level with (c_ref, r_ref) when its four samples are.
    auto cell_level = [&](int c, int r, int c_ref, int r_ref) {
        return free_at(c, r) && level_at(c, r, c_ref, r_ref) && level_at(c + 1, r, c_ref, r_ref) &&
               level_at(c, r + 1, c_ref, r_ref) && level_at(c + 1, r + 1, c_ref, r_ref);
    };
    // Greedy: from each free cell in turn, the longest run along the row, then as many
    // rows under it as are level across the whole run.
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c) {
            if (!cell_level(c, r, c, r)) continue;
            int cols = 1;
            while (c + cols < c1 && cell_level(c + cols, r, c, r)) ++cols;
            int rows = 1;
            for (bool ok = true; ok && r + rows < r1; rows += ok) {
                for (int k = 0; ok && k < cols; ++k) ok = cell_level(c + k, r + rows, c, r);
            }
            if (cols < kLevelBlockMin || rows < kLevelBlockMin) continue;
            out.push_back({c, r, cols, rows});
            for (int rr = r; rr < r + rows; ++rr)
                for (int cc = c; cc < c + cols; ++cc) taken[size_t(rr - r0) * size_t(w) + size_t(cc - c0)] = 1;
        }
    return out;
}

std::vector<std::array<int, 6>> level_block_triangles(const FlatBlock& b) {
    std::vector<std::array<int, 6>> out;
    auto tri = [&](int ca, int ra, int cb, int rb, int cc, int rc) { push_up(out, ca, ra, cb, rb, cc, rc); };
    const int lo_c = b.c + 1, hi_c = b.c + b.cols - 1, lo_r = b.r + 1, hi_r = b.r + b.rows - 1;
    // The middle: one quad, one cell in from the rim.
    tri(lo_c, lo_r, lo_c, hi_r, hi_c, lo_r);
    tri(hi_c, lo_r, lo_c, hi_r, hi_c, hi_r);
    // The rim: each side's samples, from one outer corner along the side, fanned to the
    // two inner corners beside it, half each, and one triangle between those two.
    struct Side {
        int c, r, dc, dr, n, ic, ir, jc, jr;
    };
    const Side sides[4] = {{b.c, b.r, 1, 0, b.cols, lo_c, lo_r, hi_c, lo_r},
                           {b.c + b.cols, b.r, 0, 1, b.rows, hi_c, lo_r, hi_c, hi_r},
                           {b.c + b.cols, b.r + b.rows, -1, 0, b.cols, hi_c, hi_r, lo_c, hi_r},
                           {b.c, b.r + b.rows, 0, -1, b.rows, lo_c, hi_r, lo_c, lo_r}};
    for (const Side& s : sides) {
        const int mid = s.n / 2;
        for (int j = 0; j < s.n; ++j) {
            const bool first_half = j < mid;
            tri(s.c + s.dc * j, s.r + s.dr * j, s.c + s.dc * (j + 1), s.r + s.dr * (j + 1), first_half ? s.ic : s.jc,
                first_half ? s.ir : s.jr);
        }
        tri(s.ic, s.ir, s.jc, s.jr, s.c + s.dc * mid, s.r + s.dr * mid);
    }
    return out;
}

std::vector<GroundPiece> terrain_pieces(const engine::Terrain& t) { return terrain_detail(t).fine; }

TerrainDetail terrain_detail(const engine::Terrain& t) {
    TerrainDetail out;
    if (!t.valid()) return out;
    const int C = t.columns, R = t.rows;
    const float s = t.spacing;
    auto h = [&](int c, int r) { return t.sample(std::clamp(c, 0, C - 1), std::clamp(r, 0, R - 1)); };
    auto gradient = [&](int c, int r) {
        // Central differences; at the rim the one-sided neighbour stands in.
        float dx = (h(c + 1, r) - h(c - 1, r)) / (float(std::min(c + 1, C - 1) - std::max(c - 1, 0)) * s);
        float dz = (h(c, r + 1) - h(c, r - 1)) / (float(std::min(r + 1, R - 1) - std::max(r - 1, 0)) * s);
        return Vec2(dx, dz);
    };
    auto normal = [&](int c, int r) {
        Vec2 g = gradient(c, r);
        return glm::normalize(Vec3(-g.x, 1, -g.y));
    };
    // How steep or high the ground is at a sample, 1 where the steep material begins.
    // The two materials meet where this crosses 1 between the samples, so the edge runs
    // along the slope's own contour instead of stepping from cell to cell.
    auto steepness = [&](int c, int r) {
        float f = glm::length(gradient(c, r)) / std::max(t.steep_slope, 1e-4f);
        return std::max(f, h(c, r) / std::max(t.high_height, 1e-4f));
    };
    // A sample whose height and slope match (c, r)'s, with no slope at either: level.
    auto level_at = [&](int c, int r, int c_ref, int r_ref) {
        return h(c, r) == h(c_ref, r_ref) && gradient(c, r) == Vec2(0) && steepness(c, r) == steepness(c_ref, r_ref);
    };
    float gentle_uv = 1.0f / std::max(t.texture_metres, 0.01f);
    float steep_uv = 1.0f / std::max(t.steep_texture_metres, 0.01f);
    struct Corner {
        Vec3 pos, n;
        float f;
    };
    // A group of two by two cells is drawn as one in the coarse cut when that moves none
    // of its samples more than the tolerance.
    float tolerance = 0;
    auto fine_at = [&](int c, int r) {
        const std::vector<std::array<int, 6>> one = {{c, r, c, r + 2, c + 2, r}, {c + 2, r, c, r + 2, c + 2, r + 2}};
        return error_of(one, h) > tolerance;
    };
    auto coarse_cut = [&](int c0, int r0, int c1, int r1) { return coarse_triangles(c0, r0, c1, r1, fine_at); };
    // One tile's pieces, fine or coarse, into `into`; gives the triangles made.
    auto build = [&](int c0, int r0, int c1, int r1, int cut, int tile, std::vector<GroundPiece>& into) {
        const bool coarse = cut > 0;
        size_t made = 0;
        // A piece per block of cells and material (gentle, then steep), each culled on
        // its own; a triangle goes with the block of its first sample (the lowest
        // column and row it touches).
        const int bw = (c1 - c0 + kTerrainBlockCells - 1) / kTerrainBlockCells;
        const int bh = (r1 - r0 + kTerrainBlockCells - 1) / kTerrainBlockCells;
        std::vector<GroundPiece> pieces(size_t(bw) * size_t(bh) * 2);
        for (size_t i = 0; i < pieces.size(); ++i)
            pieces[i].material = i % 2 && t.steep_material ? t.steep_material : t.material;
        auto piece_of = [&](const auto& k, bool steep_side) -> size_t {
            const int c = std::min({k[0], k[2], k[4]}) - c0, r = std::min({k[1], k[3], k[5]}) - r0;
            return (size_t(r / kTerrainBlockCells) * size_t(bw) + size_t(c / kTerrainBlockCells)) * 2 + steep_side;
        };
        // Each piece keeps its own vertices (so each can carry its own texture
        // scale), shared between its whole triangles: a block's sample is shaded once.
        const int tw = c1 - c0 + 1;
        std::vector<std::vector<uint32_t>> slot_sets(pieces.size());
        auto add = [&](bool steep_side, const auto& k) {
            const size_t at_piece = piece_of(k, steep_side);
            GroundPiece& p = pieces[at_piece];
            std::vector<uint32_t>& slots = slot_sets[at_piece];
            if (slots.empty()) slots.assign(size_t(tw) * size_t(r1 - r0 + 1), ~0u);
            const float uv = steep_side ? steep_uv : gentle_uv;
            for (int i = 0; i < 3; ++i) {
                const int c = k[2 * i], r = k[2 * i + 1];
                uint32_t& at = slots[size_t(r - r0) * size_t(tw) + size_t(c - c0)];
                if (at == ~0u) {
                    at = uint32_t(p.data.vertex_count());
                    Vec3 pos(float(c) * s, h(c, r), float(r) * s);
                    push_vertex(p.data, pos, normal(c, r), Vec2(pos.x, pos.z) * uv);
                }
                p.data.indices.push_back(at);
            }
        };
        // The part of a triangle on one side of the edge, as a fan of new vertices
        // on the triangle's own plane.
        auto add_part = [&](const auto& k, const Corner (&tri)[3], bool steep_side) {
            GroundPiece& p = pieces[piece_of(k, steep_side)];
            const float uv = steep_side ? steep_uv : gentle_uv;
            Corner poly[4];
            int n = 0;
            for (int i = 0; i < 3; ++i) {
                const Corner &a = tri[i], &b = tri[(i + 1) % 3];
                const bool in_a = (a.f >= 1) == steep_side, in_b = (b.f >= 1) == steep_side;
                if (in_a) poly[n++] = a;
                if (in_a != in_b && n < 4) {
                    // Worked out from the same end whichever way the triangle runs
                    // along the edge, so both triangles on it get the same point.
                    const bool flip = std::tie(b.pos.x, b.pos.z) < std::tie(a.pos.x, a.pos.z);
                    const Corner &p = flip ? b : a, &q = flip ? a : b;
                    float u = (1 - p.f) / (q.f - p.f);
                    poly[n++] = {p.pos + (q.pos - p.pos) * u, glm::normalize(p.n + (q.n - p.n) * u), 1};
                }
            }
            const uint32_t first = uint32_t(p.data.vertex_count());
            for (int i = 0; i < n; ++i) push_vertex(p.data, poly[i].pos, poly[i].n, Vec2(poly[i].pos.x, poly[i].pos.z) * uv);
            for (int i = 1; i + 1 < n; ++i) p.data.indices.insert(p.data.indices.end(), {first, first + uint32_t(i), first + uint32_t(i + 1)});
        };
        // Level blocks first: drawn with far fewer triangles, every sample on their
        // rim kept so the cells beside them meet them without a crack.
        std::vector<char> merged(size_t(tw) * size_t(r1 - r0), 0);
        for (const FlatBlock& fb : coarse ? std::vector<FlatBlock>{} : flat_blocks(c0, r0, c1, r1, level_at)) {
            const bool steep_block = steepness(fb.c, fb.r) >= 1;
            for (const auto& k : level_block_triangles(fb)) add(steep_block, k);
            for (int r = fb.r; r < fb.r + fb.rows; ++r)
                for (int c = fb.c; c < fb.c + fb.cols; ++c) merged[size_t(r - r0) * size_t(tw) + size_t(c - c0)] = 1;
        }
        std::vector<std::array<int, 6>> tris;
        if (coarse) tris = coarse_cut(c0, r0, c1, r1);
        for (int r = r0; r < r1 && !coarse; ++r)
            for (int c = c0; c < c1; ++c) {
                if (merged[size_t(r - r0) * size_t(tw) + size_t(c - c0)]) continue;
                // The split of the collider: the diagonal from (c+1, r) to (c, r+1).
                // Seen from above (+Y) in this left-handed frame, (c,r) -> (c,r+1) ->
                // (c+1,r) turns counter-clockwise: the normal (b-a) x (c-a) points up.
                tris.push_back({c, r, c, r + 1, c + 1, r});
                tris.push_back({c + 1, r, c, r + 1, c + 1, r + 1});
            }
        for (const auto& k : tris) {
            Corner tri[3];
            int steep_corners = 0;
            for (int i = 0; i < 3; ++i) {
                const int cc = k[2 * i], rr = k[2 * i + 1];
                tri[i] = {Vec3(float(cc) * s, h(cc, rr), float(rr) * s), normal(cc, rr), steepness(cc, rr)};
                steep_corners += tri[i].f >= 1;
            }
            if (steep_corners == 3 || steep_corners == 0) {
                add(steep_corners == 3, k);
            } else {
                add_part(k, tri, false);
                add_part(k, tri, true);
            }
        }
        for (int steep_side = 0; steep_side < 2; ++steep_side) {
            std::vector<GroundPiece> blocks;
            for (size_t i = size_t(steep_side); i < pieces.size(); i += 2)
                if (!pieces[i].data.indices.empty()) blocks.push_back(std::move(pieces[i]));
            if (blocks.empty()) continue;
            GroundPiece p = join_blocks(std::move(blocks));
            // The sun's shadow box covers the few metres round the driver; a hill tile
            // in it would only darken its own slopes.
            p.casts = false;
            p.tile = tile;
            p.cut = cut;
            made += p.data.indices.size() / 3;
            into.push_back(std::move(p));
        }
        return made;
    };
    for (int r0 = 0; r0 < R - 1; r0 += kTerrainTileCells)
        for (int c0 = 0; c0 < C - 1; c0 += kTerrainTileCells) {
            const int c1 = std::min(c0 + kTerrainTileCells, C - 1), r1 = std::min(r0 + kTerrainTileCells, R - 1);
            TerrainTile tile;
            float lo = 1e30f, hi = -1e30f;
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) lo = std::min(lo, h(c, r)), hi = std::max(hi, h(c, r));
            tile.lo = Vec3(float(c0) * s, lo, float(r0) * s);
            tile.hi = Vec3(float(c1) * s, hi, float(r1) * s);
            const int index = int(out.tiles.size());
            size_t before = build(c0, r0, c1, r1, 0, index, out.fine);
            for (float tol : kGroundCutTolerances) {
                if ((c1 - c0) % 2 || (r1 - r0) % 2) break;
                tolerance = tol;
                std::vector<GroundPiece> cut;
                // Worth a cut of its own only where it saves a good share on the last.
                const size_t made = build(c0, r0, c1, r1, int(tile.cuts.size()) + 1, index, cut);
                if (made * 10 > before * 9) continue;
                tile.cuts.push_back({error_of(coarse_cut(c0, r0, c1, r1), h)});
                for (GroundPiece& p : cut) out.coarse.push_back(std::move(p));
                before = made;
            }
            out.tiles.push_back(tile);
        }
    return out;
}

bool ground_coarse(float error, float dist, float px_per_m) { return error * px_per_m <= kGroundCoarseErrorPixels * dist; }

int ground_cut(const TerrainTile& tile, float dist, float px_per_m, float error_scale) {
    int best = 0;
    for (size_t k = 0; k < tile.cuts.size(); ++k)
        if (ground_coarse(tile.cuts[k].error * error_scale, dist, px_per_m)) best = int(k) + 1;
    return best;
}

ClipCount count_outside(const MeshData& d, const engine::Mat4& clip, const PieceBlock* only) {
    ClipCount out;
    std::vector<uint8_t> beyond(d.vertex_count());
    for (size_t i = 0; i < beyond.size(); ++i) {
        const float* v = &d.vertices[i * MeshData::kStride];
        const engine::Vec4 c = clip * engine::Vec4(v[0], v[1], v[2], 1);
        // One bit a plane of the view's six that the vertex lies beyond.
        beyond[i] = uint8_t((c.x < -c.w) | (c.x > c.w) << 1 | (c.y < -c.w) << 2 | (c.y > c.w) << 3 | (c.z < -c.w) << 4 |
                            (c.z > c.w) << 5);
    }
    const size_t first = only ? only->first : 0, end = only ? size_t(only->first) + only->count : d.indices.size();
    for (size_t t = first; t + 2 < end; t += 3) {
        ++out.triangles;
        if (beyond[d.indices[t]] & beyond[d.indices[t + 1]] & beyond[d.indices[t + 2]]) ++out.outside;
    }
    return out;
}

GroundPiece join_blocks(std::vector<GroundPiece>&& parts) {
    GroundPiece out;
    if (parts.empty()) return out;
    for (GroundPiece& p : parts) {
        bound(p);
        const uint32_t base = uint32_t(out.data.vertex_count()), first = uint32_t(out.data.indices.size());
        out.data.vertices.insert(out.data.vertices.end(), p.data.vertices.begin(), p.data.vertices.end());
        for (uint32_t i : p.data.indices) out.data.indices.push_back(base + i);
        out.blocks.push_back({first, uint32_t(p.data.indices.size()), p.centre, p.radius});
    }
    out.material = parts.front().material;
    out.kind = parts.front().kind;
    bound(out);
    if (out.blocks.size() == 1) out.blocks.clear();
    return out;
}

float world_radius(float radius, const engine::Mat4& model) {
    return radius * std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
}

std::vector<int> tile_cuts(const std::vector<TerrainTile>& tiles, const engine::Mat4& model, Vec3 eye, float px_per_m) {
    const Vec3 local_eye(glm::inverse(model) * engine::Vec4(eye, 1));
    const float sx = glm::length(Vec3(model[0])), sy = glm::length(Vec3(model[1])), sz = glm::length(Vec3(model[2]));
    std::vector<int> out(tiles.size(), 0);
    for (size_t i = 0; i < tiles.size(); ++i) {
        const float dist = glm::length(local_eye - glm::clamp(local_eye, tiles[i].lo, tiles[i].hi)) * std::min({sx, sy, sz});
        out[i] = ground_cut(tiles[i], dist, px_per_m, std::max({sx, sy, sz}));
    }
    return out;
}

}  // namespace app
