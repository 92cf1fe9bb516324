// The roads as drawn against their parts as the colliders have them: cut in stretches
// along the road, each culled on its own, and straight runs drawn as one quad, with the
// same surface under every ray and no crack where pieces meet.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

#include "app/ground_mesh.h"
#include "app/render_queue.h"
#include "glm/gtc/matrix_transform.hpp"

using namespace engine;
using app::MeshData;

namespace {

// What a straight-down ray meets first (the highest triangle) at (x, z): its height,
// normal and texture coordinates, interpolated as the rasteriser would.
struct Surface {
    float y;
    Vec3 n;
    Vec2 uv;
};
std::optional<Surface> surface_at(const std::vector<const MeshData*>& meshes, float x, float z) {
    std::optional<Surface> best;
    for (const MeshData* m : meshes) {
        const auto& v = m->vertices;
        for (size_t t = 0; t + 2 < m->indices.size(); t += 3) {
            const float* k[3] = {&v[m->indices[t] * 8], &v[m->indices[t + 1] * 8], &v[m->indices[t + 2] * 8]};
            const float d = (k[1][2] - k[2][2]) * (k[0][0] - k[2][0]) + (k[2][0] - k[1][0]) * (k[0][2] - k[2][2]);
            if (std::abs(d) < 1e-9f) continue;  // an upright side, unseen from above
            const float wa = ((k[1][2] - k[2][2]) * (x - k[2][0]) + (k[2][0] - k[1][0]) * (z - k[2][2])) / d;
            const float wb = ((k[2][2] - k[0][2]) * (x - k[2][0]) + (k[0][0] - k[2][0]) * (z - k[2][2])) / d;
            const float w[3] = {wa, wb, 1 - wa - wb};
            if (w[0] < -1e-5f || w[1] < -1e-5f || w[2] < -1e-5f) continue;
            Surface s{0, Vec3(0), Vec2(0)};
            for (int i = 0; i < 3; ++i) {
                s.y += w[i] * k[i][1];
                s.n += w[i] * Vec3(k[i][3], k[i][4], k[i][5]);
                s.uv += w[i] * Vec2(k[i][6], k[i][7]);
            }
            if (!best || s.y > best->y + 1e-4f) best = s;
        }
    }
    return best;
}

MeshData mesh_of(const RoadPart& part) {
    MeshData d;
    for (size_t i = 0; i < part.positions.size(); ++i) {
        Vec3 p = part.positions[i], n = part.normals[i];
        Vec2 uv = part.uvs[i];
        d.vertices.insert(d.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    d.indices = part.indices;
    return d;
}

std::vector<const MeshData*> meshes_of(const std::vector<app::GroundPiece>& pieces, app::GroundKind kind) {
    std::vector<const MeshData*> out;
    for (const auto& p : pieces)
        if (p.kind == kind) out.push_back(&p.data);
    return out;
}

size_t triangles_of(const std::vector<const MeshData*>& meshes) {
    size_t n = 0;
    for (const MeshData* m : meshes) n += m->indices.size() / 3;
    return n;
}

double area_of(const std::vector<const MeshData*>& meshes) {
    double a = 0;
    for (const MeshData* m : meshes)
        for (size_t t = 0; t + 2 < m->indices.size(); t += 3) {
            auto at = [&](size_t i) { return glm::dvec3(m->vertices[i * 8], m->vertices[i * 8 + 1], m->vertices[i * 8 + 2]); };
            const glm::dvec3 p = at(m->indices[t]), q = at(m->indices[t + 1]), r = at(m->indices[t + 2]);
            a += 0.5 * glm::length(glm::cross(q - p, r - p));
        }
    return a;
}

// A vertex in the middle of another triangle's edge leaves a crack a pixel can fall
// through (the edge's own line is rasterised without it).
int t_junctions(const std::vector<const MeshData*>& meshes) {
    std::vector<Vec3> points;
    std::vector<std::pair<Vec3, Vec3>> edges;
    for (const MeshData* m : meshes) {
        auto at = [&](uint32_t i) { return Vec3(m->vertices[i * 8], m->vertices[i * 8 + 1], m->vertices[i * 8 + 2]); };
        for (size_t t = 0; t + 2 < m->indices.size(); t += 3)
            for (int e = 0; e < 3; ++e) {
                points.push_back(at(m->indices[t + size_t(e)]));
                edges.push_back({at(m->indices[t + size_t(e)]), at(m->indices[t + size_t(e + 1) % 3])});
            }
    }
    int found = 0;
    for (const auto& [a, b] : edges) {
        const Vec3 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        if (len2 < 1e-6f) continue;
        for (const Vec3& p : points) {
            const float t = glm::dot(p - a, ab) / len2;
            if (t > 1e-3f && t < 1 - 1e-3f && glm::length(a + ab * t - p) < 1e-3f) ++found;
        }
    }
    return found;
}

struct RoadCase {
    const char* name;
    std::vector<Vec3> points;
    float thickness;
    bool straight;  // nothing but straight, evenly sloped runs
};

const RoadCase kRoads[] = {
    {"straight and level, points unevenly spaced", {{0, 0, 0}, {0, 0, 7}, {0, 0, 40}, {0, 0, 52}, {0, 0, 90}}, 0, true},
    {"straight up an even slope, aslant", {{0, 0, 0}, {10, 2, 20}, {30, 6, 60}, {40, 8, 80}}, 0, true},
    {"a bridge: a straight slab", {{5, 3, -20}, {5, 3, 20}, {5, 3, 45}}, 0.6f, true},
    {"straight, over a crest, round a bend, straight again",
     {{0, 0, 0}, {0, 0, 20}, {0, 0, 40}, {0, 3, 60}, {0, 3, 80}, {15, 3, 100}, {40, 3, 105}, {70, 3, 105}}, 0, false},
};

void lay(RoadSpline& r, const RoadCase& k) {
    r.points = k.points;
    r.width = 7;
    r.thickness = k.thickness;
    // A kerb each side with a gap on the left, and a barrier on the right part way.
    r.kerbs = {{-1, 0, 30}, {-1, 42, 1e9f}, {1, 0, 1e9f}};
    r.barriers = {{1, 10, 70}};
    r.material = std::make_shared<Material>();
    r.kerb_material = std::make_shared<Material>();
    r.barrier_material = std::make_shared<Material>();
}

// The road's parts as drawn against the same parts as their colliders have them (a
// quad each 2 m): the same surface under every ray, height, normal and texture, with
// no crack between pieces, and straight runs in far fewer triangles. Where a kerb ends
// on the deck, or the deck's run ends beside a kerb that goes on, both keep a vertex:
// the deck and its kerbs meet as their fine parts do, without a T-junction between
// them. (The bridge's slab has its sides cut apart from its kerbs' already; a merge may
// take such junctions away, never add one.)
TEST(RoadMesh, RunsAndStretchesDrawTheSameSurface) {
    for (const RoadCase& k : kRoads) {
        SCOPED_TRACE(k.name);
        RoadSpline r;
        lay(r, k);
        const RoadGeometry g = road_geometry(r);
        const auto pieces = app::road_pieces(r);
        const struct {
            const RoadPart* part;
            app::GroundKind kind;
        } parts[] = {{&g.deck, app::GroundKind::Deck}, {&g.kerbs, app::GroundKind::Kerbs}, {&g.barriers, app::GroundKind::Barriers}};
        for (const auto& [part, kind] : parts) {
            SCOPED_TRACE(int(kind));
            const MeshData fine = mesh_of(*part);
            const std::vector<const MeshData*> drawn = meshes_of(pieces, kind);
            ASSERT_FALSE(drawn.empty());
            // The same area: with the same surface under every ray, nothing doubled.
            EXPECT_NEAR(area_of(drawn), area_of({&fine}), 1e-4 * area_of({&fine}));
            EXPECT_EQ(t_junctions(drawn), 0);
            // At every vertex of the fine mesh (a little inside each triangle, so a
            // corner cut off a curve shows), at points strewn inside each of its
            // triangles and at points strewn over the road.
            std::vector<Vec2> at;
            std::mt19937 rng(11);
            std::uniform_real_distribution<float> unit(0, 1);
            for (size_t t = 0; t + 2 < fine.indices.size(); t += 3) {
                // Not an upright side's: seen from above it is a line, and its points
                // lie on the edge of the top beside it, which either side may take.
                const Vec3 e1 = part->positions[fine.indices[t + 1]] - part->positions[fine.indices[t]];
                const Vec3 e2 = part->positions[fine.indices[t + 2]] - part->positions[fine.indices[t]];
                if (std::abs(e1.x * e2.z - e1.z * e2.x) < 1e-6f) continue;
                Vec3 c(0);
                for (int i = 0; i < 3; ++i) c += part->positions[fine.indices[t + size_t(i)]] / 3.0f;
                for (int i = 0; i < 3; ++i) {
                    const Vec3 p = part->positions[fine.indices[t + size_t(i)]];
                    at.push_back(Vec2(p.x, p.z) + (Vec2(c.x, c.z) - Vec2(p.x, p.z)) * 0.01f);
                }
                for (int i = 0; i < 6; ++i) {
                    float u = unit(rng), v = unit(rng);
                    if (u + v > 1) u = 1 - u, v = 1 - v;
                    const Vec3 p = part->positions[fine.indices[t]] + e1 * u + e2 * v;
                    at.push_back(Vec2(p.x, p.z));
                }
            }
            Vec3 lo(1e9f), hi(-1e9f);
            for (Vec3 p : part->positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
            std::uniform_real_distribution<float> ux(lo.x, hi.x), uz(lo.z, hi.z);
            for (int i = 0; i < 3000; ++i) at.push_back({ux(rng), uz(rng)});
            int compared = 0;
            for (Vec2 p : at) {
                auto want = surface_at({&fine}, p.x, p.y), got = surface_at(drawn, p.x, p.y);
                ASSERT_EQ(bool(want), bool(got)) << p.x << "," << p.y;
                if (!want) continue;
                ++compared;
                EXPECT_NEAR(got->y, want->y, 2e-3f) << p.x << "," << p.y;
                EXPECT_LT(glm::length(got->n - want->n), 1e-3f) << p.x << "," << p.y;
                EXPECT_LT(glm::length(got->uv - want->uv), 2e-4f) << p.x << "," << p.y;
            }
            EXPECT_GT(compared, 500);
            if (k.straight) {
                EXPECT_LT(triangles_of(drawn) * 4, fine.indices.size() / 3) << "straight runs still cut every 2 m";
            } else if (kind == app::GroundKind::Deck) {
                // The bend keeps every one of its cuts; the straight runs either side of
                // it do not.
                EXPECT_LT(triangles_of(drawn), fine.indices.size() / 3);
                EXPECT_GT(triangles_of(drawn) * 2, fine.indices.size() / 3 / 2);
            }
        }
        const MeshData deck = mesh_of(g.deck), kerbs = mesh_of(g.kerbs);
        std::vector<const MeshData*> both = meshes_of(pieces, app::GroundKind::Deck);
        for (const MeshData* m : meshes_of(pieces, app::GroundKind::Kerbs)) both.push_back(m);
        EXPECT_LE(t_junctions(both), t_junctions({&deck, &kerbs})) << "between the deck and its kerbs";
    }
}

// What is culled apart: a piece without blocks, or each block of one.
struct Unit {
    const app::GroundPiece* piece;
    app::PieceBlock block;
};
std::vector<Unit> units_of(const std::vector<app::GroundPiece>& pieces) {
    std::vector<Unit> out;
    for (const app::GroundPiece& p : pieces) {
        if (p.blocks.empty()) out.push_back({&p, {0, uint32_t(p.data.indices.size()), p.centre, p.radius}});
        for (const app::PieceBlock& b : p.blocks) out.push_back({&p, b});
    }
    return out;
}

TEST(RoadMesh, StretchesTileItsLength) {
    RoadSpline r;
    lay(r, kRoads[3]);
    const RoadGeometry g = road_geometry(r);
    const auto pieces = app::road_pieces(r);
    const int stretches = int(std::lround(g.length() / app::kRoadStretchMetres));
    ASSERT_GE(stretches, 4);
    // Each part throws a shadow and is drawn with the floors as the whole of it was.
    float lo = 1e9f, hi = -1e9f;
    for (Vec3 p : g.deck.positions) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
    ASSERT_GT(hi - lo, 1.0f) << "the crest";
    int decks = 0, deck_stretches = 0;
    for (const app::GroundPiece& p : pieces) {
        EXPECT_FALSE(p.blocks.empty()) << "drawn by stretch";
        if (p.kind == app::GroundKind::Barriers) {
            EXPECT_TRUE(p.casts);
        }
        if (p.kind != app::GroundKind::Deck) continue;
        ++decks;
        EXPECT_FALSE(p.casts) << "a deck on the ground";
        EXPECT_FALSE(p.floor) << "a deck over a crest is not drawn with the floors, level stretch or not";
        uint32_t next = 0;
        for (const app::PieceBlock& b : p.blocks) {
            EXPECT_EQ(b.first, next) << "stretches follow one another";
            next = b.first + b.count;
        }
        EXPECT_EQ(size_t(next), p.data.indices.size());
        deck_stretches += int(p.blocks.size());
    }
    EXPECT_EQ(decks, 1);
    EXPECT_EQ(deck_stretches, stretches);
    // Each stretch bounds its own triangles, about its length and the road's width.
    for (const Unit& u : units_of(pieces)) {
        const auto& v = u.piece->data.vertices;
        const float most = 0.5f * (g.length() / float(stretches) + 2 * r.step + r.width + 2 * (r.kerb_width + 0.25f)) + 0.1f;
        EXPECT_LE(u.block.radius, most);
        for (size_t k = u.block.first; k < u.block.first + u.block.count; ++k) {
            const uint32_t i = u.piece->data.indices[k];
            EXPECT_LE(glm::length(Vec3(v[i * 8], v[i * 8 + 1], v[i * 8 + 2]) - u.block.centre), u.block.radius + 1e-3f);
        }
    }
}

// Only stretches wholly outside the view are culled, and a triangle counted outside has
// all three corners beyond one plane of the view.
TEST(RoadMesh, CulledStretchesLieWhollyOutsideTheView) {
    RoadSpline r;
    lay(r, kRoads[3]);
    const auto pieces = app::road_pieces(r);
    const auto units = units_of(pieces);
    const RoadGeometry g = road_geometry(r);
    const Mat4 proj = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 1000.0f);
    struct Case {
        const char* name;
        size_t from, to;  // looking from the centre sample `from` at sample `to`
    };
    const size_t mid = g.centre.size() / 2;
    const Case cases[] = {{"on the road looking along it", mid, mid + 6}, {"looking back", mid, mid - 6},
                          {"near the start looking back", 4, 0}, {"at the end looking back", g.centre.size() - 1, g.centre.size() - 5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Vec3 eye = g.centre[k.from] + Vec3(0, 1.6f, 0), at = g.centre[k.to] + Vec3(0, 1.2f, 0);
        const Mat4 vp = proj * glm::lookAt(eye, at, Vec3(0, 1, 0));
        const app::Frustum view(vp);
        int culled = 0, kept = 0;
        for (const Unit& u : units) {
            const app::ClipCount c = app::count_outside(u.piece->data, vp, &u.block);
            if (view.sees(u.block.centre, u.block.radius)) {
                ++kept;
                continue;
            }
            ++culled;
            EXPECT_EQ(c.outside, c.triangles) << "a culled stretch with a triangle in view";
        }
        EXPECT_GT(culled, 0);
        EXPECT_GT(kept, 0);
        // The deck under the eye and just ahead is in view, and kept.
        const Vec3 ahead = g.centre[k.from] + (g.centre[k.to] - g.centre[k.from]) * 0.5f;
        bool under = false;
        for (const Unit& u : units)
            if (u.piece->kind == app::GroundKind::Deck && glm::length(u.block.centre - ahead) <= u.block.radius)
                under = under || view.sees(u.block.centre, u.block.radius);
        EXPECT_TRUE(under);
    }
}

// Roads a level designer could write by mistake still give sound pieces, in reasonable
// numbers: a point very far off, a step longer than the road, a road that comes back on
// itself, and kerbs along more than its length.
TEST(RoadMesh, OddRoadsGiveSoundPieces) {
    struct Case {
        const char* name;
        std::vector<Vec3> points;
        float step;
    } cases[] = {
        {"a point very far off", {{0, 0, 0}, {0, 0, 30}, {0, 0, 3e12f}}, 2},
        {"a step longer than the road", {{0, 0, 0}, {5, 0, 40}, {30, 0, 60}}, 500},
        {"out and back on itself", {{0, 0, 0}, {0, 0, 50}, {0.5f, 0, 50.5f}, {0, 0, 0.5f}}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RoadSpline r;
        lay(r, kRoads[0]);
        r.points = k.points;
        r.step = k.step;
        r.kerbs = {{-1, -50, 1e12f}, {1, 0, 1e12f}};
        ASSERT_EQ(r.fault(), "");
        const RoadGeometry g = road_geometry(r);
        const auto pieces = app::road_pieces(r);
        ASSERT_FALSE(pieces.empty());
        size_t triangles = 0, fine = (g.deck.indices.size() + g.kerbs.indices.size() + g.barriers.indices.size()) / 3;
        for (const app::GroundPiece& p : pieces) {
            triangles += p.data.indices.size() / 3;
            EXPECT_LE(p.blocks.size(), g.centre.size());
            for (uint32_t i : p.data.indices) ASSERT_LT(i, p.data.vertex_count());
            for (float f : p.data.vertices) ASSERT_TRUE(std::isfinite(f));
        }
        EXPECT_LE(triangles, fine) << "more triangles than the road has";
        EXPECT_GT(triangles, 0u);
    }
}

}  // namespace
