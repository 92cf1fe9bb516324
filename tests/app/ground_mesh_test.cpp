// The drawn ground and roads against their colliders: a ray straight down meets the
// drawn triangles where it meets the physics, at the samples and inside every cell.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <tuple>

#include "app/ground_mesh.h"
#include "glm/gtc/matrix_transform.hpp"
#include "engine/physics/physics_world.h"
#include "engine/testing/harness.h"

using namespace engine;
using app::MeshData;
using engine::testing::Harness;

namespace {

/// Height of the drawn triangles under (x, z) in the pieces' frame, or nothing.
std::optional<float> mesh_height(const std::vector<app::GroundPiece>& pieces, float x, float z) {
    std::optional<float> best;
    for (const app::GroundPiece& p : pieces) {
        const auto& v = p.data.vertices;
        auto at = [&](uint32_t i) { return Vec3(v[i * 8], v[i * 8 + 1], v[i * 8 + 2]); };
        for (size_t t = 0; t + 2 < p.data.indices.size(); t += 3) {
            Vec3 a = at(p.data.indices[t]), b = at(p.data.indices[t + 1]), c = at(p.data.indices[t + 2]);
            // Barycentric weights in the XZ plane.
            float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
            if (std::abs(d) < 1e-9f) continue;
            float wa = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
            float wb = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
            float wc = 1 - wa - wb;
            if (wa < -1e-4f || wb < -1e-4f || wc < -1e-4f) continue;
            float y = wa * a.y + wb * b.y + wc * c.y;
            if (!best || y > *best) best = y;
        }
    }
    return best;
}

// Directed edges by their ends' (x, z) that are not matched by one edge the other way:
// where a pixel could fall through between the triangles. Edges on the grid's rim are
// left out.
int open_edges(const std::vector<const app::GroundPiece*>& pieces, float w, float l) {
    using Point = std::pair<float, float>;
    std::map<std::pair<Point, Point>, int> edges;
    for (const app::GroundPiece* p : pieces) {
        const auto& v = p->data.vertices;
        auto at = [&](uint32_t i) { return Point(v[i * 8], v[i * 8 + 2]); };
        for (size_t i = 0; i + 2 < p->data.indices.size(); i += 3)
            for (int e = 0; e < 3; ++e) ++edges[{at(p->data.indices[i + e]), at(p->data.indices[i + (e + 1) % 3])}];
    }
    auto on_rim = [&](Point a, Point b) {
        return (a.first == 0 && b.first == 0) || (a.first == w && b.first == w) || (a.second == 0 && b.second == 0) ||
               (a.second == l && b.second == l);
    };
    int open = 0;
    for (const auto& [e, n] : edges) {
        auto back = edges.find({e.second, e.first});
        if (!on_rim(e.first, e.second) && (n != 1 || back == edges.end() || back->second != 1)) ++open;
    }
    return open;
}

void expect_facing_up(const std::vector<const app::GroundPiece*>& pieces) {
    for (const app::GroundPiece* p : pieces) {
        const auto& v = p->data.vertices;
        auto at = [&](uint32_t i) { return Vec3(v[i * 8], v[i * 8 + 1], v[i * 8 + 2]); };
        for (size_t i = 0; i + 2 < p->data.indices.size(); i += 3) {
            Vec3 q[3] = {at(p->data.indices[i]), at(p->data.indices[i + 1]), at(p->data.indices[i + 2])};
            EXPECT_GT(glm::cross(q[1] - q[0], q[2] - q[0]).y, 0) << "triangle " << i / 3 << " faces down";
        }
    }
}

std::optional<float> ray_down(Harness& h, float x, float z) {
    auto hit = h->physics()->ray_cast(h.world(), Vec3(x, 100, z), Vec3(0, -1, 0), 300, false);
    if (!hit) return std::nullopt;
    return hit->point.y;
}

TEST(GroundMesh, TerrainMeshAndColliderAgreeAtSamplesAndInsideCells) {
    Harness h({.physics = true});
    SceneObject& o = h.object("Hills");
    const Vec3 origin(-30, 2, 10);
    o.transform().set_position(origin);
    auto& t = o.add_component<Terrain>();
    // Wider than one drawn tile, so tile seams are crossed too.
    t.columns = app::kTerrainTileCells + 6;
    t.rows = 9;
    t.spacing = 2.5f;
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> d(-400, 1200);
    for (int i = 0; i < t.columns * t.rows; ++i) t.heights.push_back(d(rng));
    h.step();
    auto pieces = app::terrain_pieces(t);
    ASSERT_GE(pieces.size(), 2u);
    int checked = 0;
    for (int r = 1; r < t.rows - 1; ++r)
        for (int c = 1; c < t.columns - 1; ++c)
            for (auto [u, v] : {std::pair{0.0f, 0.0f}, {0.3f, 0.2f}, {0.8f, 0.7f}, {0.55f, 0.1f}, {0.1f, 0.8f}}) {
                float lx = (float(c) + u) * t.spacing, lz = (float(r) + v) * t.spacing;
                auto drawn = mesh_height(pieces, lx, lz);
                auto hit = ray_down(h, origin.x + lx, origin.z + lz);
                ASSERT_TRUE(drawn && hit) << c << "," << r;
                EXPECT_NEAR(origin.y + *drawn, *hit, 0.02f) << "cell " << c << "," << r << " at " << u << "," << v;
                ++checked;
            }
    EXPECT_GT(checked, 500);
}

TEST(GroundMesh, TheSteepMaterialBeginsOnTheSlopesContourWithoutGapOrOverlap) {
    Terrain t;
    t.columns = 4;
    t.rows = 2;
    t.spacing = 2;
    t.height_step = 1;
    t.heights = {0, 0, 0, 5, 0, 0, 0, 5};  // flat, flat, then a 2.5 rise over run
    t.material = std::make_shared<Material>();
    t.steep_material = std::make_shared<Material>();
    auto pieces = app::terrain_pieces(t);
    ASSERT_EQ(pieces.size(), 2u);
    // The samples' slopes are 0, 0, 1.25 and 2.5 along x; the steep material begins
    // where 1.25 / 0.45 crosses 1 between the second and third: x = 2 + 2 / 2.78.
    const float edge = 2 + 2 * 0.45f / 1.25f;
    float area = 0;
    for (const auto& p : pieces) {
        const bool is_steep = p.material == t.steep_material;
        for (size_t i = 0; i < p.data.vertices.size(); i += app::MeshData::kStride) {
            float x = p.data.vertices[i];
            if (is_steep) EXPECT_GE(x, edge - 0.01f);
            else EXPECT_LE(x, edge + 0.01f);
        }
        for (size_t i = 0; i + 2 < p.data.indices.size(); i += 3) {
            auto at = [&](size_t k) {
                size_t v = size_t(p.data.indices[i + k]) * app::MeshData::kStride;
                return Vec2(p.data.vertices[v], p.data.vertices[v + 2]);
            };
            Vec2 a = at(0), b = at(1), c = at(2);
            area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
        }
    }
    EXPECT_NEAR(area, 6.0f * 2.0f, 1e-3f);  // the whole grid, once
}

// Level ground is drawn in blocks far coarser than its cells. Whatever the mix of level
// and sloping ground, the drawn surface must stay where the height field is, face up, and
// close without a crack: every edge inside the grid is shared by two triangles wound
// opposite ways (a sample in the middle of a neighbour's edge would leave it single).
TEST(GroundMesh, LevelGroundInFewerTrianglesStillClosedAndInPlace) {
    struct Case {
        const char* name;
        int columns, rows;
        // Height of sample (c, r) in centimetres.
        int (*height)(int c, int r);
        float high_height;  // the steep material above this
    };
    const Case cases[] = {
        {"all level, across a tile seam", app::kTerrainTileCells + 9, 11, [](int, int) { return 0; }, 1e9f},
        {"a bump in a level field", 30, 20, [](int c, int r) { return (c == 12 && r == 9) ? 150 : 0; }, 1e9f},
        {"a level terrace above a slope, the steep material on the terrace",
         app::kTerrainTileCells + 5, 14, [](int c, int) { return c < 10 ? 40 * c : 400; }, 3.5f},
        {"level strips between ridges", 26, 26, [](int c, int r) { return (c % 9 == 0 || r == 13) ? 80 : 0; }, 1e9f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Terrain t;
        t.columns = k.columns;
        t.rows = k.rows;
        t.spacing = 3;
        t.high_height = k.high_height;
        t.material = std::make_shared<Material>();
        t.steep_material = std::make_shared<Material>();
        for (int r = 0; r < t.rows; ++r)
            for (int c = 0; c < t.columns; ++c) t.heights.push_back(k.height(c, r));
        auto pieces = app::terrain_pieces(t);
        size_t triangles = 0;
        std::vector<const app::GroundPiece*> all;
        for (const auto& p : pieces) {
            all.push_back(&p);
            triangles += p.data.indices.size() / 3;
        }
        expect_facing_up(all);
        const float w = t.width(), l = t.length();
        EXPECT_EQ(open_edges(all, w, l), 0) << "edges inside the grid not shared by exactly two triangles";
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> ux(0, w), uz(0, l);
        for (int i = 0; i < 300; ++i) {
            float x = ux(rng), z = uz(rng);
            auto drawn = mesh_height(pieces, x, z);
            auto want = t.local_height(x, z);
            ASSERT_TRUE(drawn && want) << x << "," << z;
            EXPECT_NEAR(*drawn, *want, 0.01f) << x << "," << z;
        }
        // Two triangles a cell would give; level blocks give far fewer.
        EXPECT_LT(triangles, size_t(2 * (t.columns - 1) * (t.rows - 1)) * 3 / 4);
    }
}

// Far tiles are drawn from every second sample where that moves none by more than a
// tolerance, in a few cuts from finer to coarser. Whatever cut each tile takes, the
// ground must close without a crack, and a cut must stand off the height field by the
// error it reports and no more (on the tile's rim, not at all).
TEST(GroundMesh, CoarseTilesMeetFinerOnesWithoutACrackAndWithinTheirError) {
    struct Case {
        const char* name;
        int (*height)(int c, int r);  // centimetres
        float high_height;
    };
    const Case cases[] = {
        {"rolling hills, one material", [](int c, int r) { return int(300 * std::sin(c * 0.4) * std::cos(r * 0.3)); }, 1e9f},
        {"hills growing rougher along a row, the steep material on the tops",
         [](int c, int r) { return int(c * c * std::sin(c * 0.9) * std::cos(r * 0.7)) / 4 + 20 * r; }, 5.03f},
        {"a ridge every third sample", [](int c, int r) { return ((c + r) % 3 == 0 ? 500 : 0) + 20 * r; }, 4.0f},
        {"level but for one hill tile",
         [](int c, int r) { return c > app::kTerrainTileCells && r < app::kTerrainTileCells ? int(90 * std::sin(c * 0.5 + r)) + 90 : 0; },
         1e9f},
    };
    int cuts_seen = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Terrain t;
        t.columns = 2 * app::kTerrainTileCells + 1;  // two by two tiles
        t.rows = 2 * app::kTerrainTileCells + 1;
        t.spacing = 4;
        t.high_height = k.high_height;
        t.material = std::make_shared<Material>();
        t.steep_material = std::make_shared<Material>();
        for (int r = 0; r < t.rows; ++r)
            for (int c = 0; c < t.columns; ++c) t.heights.push_back(k.height(c, r));
        const app::TerrainDetail d = app::terrain_detail(t);
        ASSERT_EQ(d.tiles.size(), 4u);
        // Neighbours one cut apart, as the camera leaves them, every way round.
        for (int mix = 0; mix < 16; ++mix)
            for (int level = 1; level <= int(std::size(app::kGroundCutTolerances)); ++level) {
                std::vector<const app::GroundPiece*> drawn;
                for (const auto* set : {&d.fine, &d.coarse})
                    for (const app::GroundPiece& p : *set) {
                        const int cuts = int(d.tiles[size_t(p.tile)].cuts.size());
                        if (p.cut == std::min(cuts, (mix >> p.tile & 1) ? level : level - 1)) drawn.push_back(&p);
                    }
                EXPECT_EQ(open_edges(drawn, t.width(), t.length()), 0) << "mask " << mix << ", cut " << level;
                if (mix == 15) expect_facing_up(drawn);
            }
        for (size_t i = 0; i < d.tiles.size(); ++i) {
            const app::TerrainTile& tile = d.tiles[i];
            for (size_t cut = 1; cut <= tile.cuts.size(); ++cut) {
                ++cuts_seen;
                std::vector<app::GroundPiece> mine;
                for (const app::GroundPiece& p : d.coarse)
                    if (p.tile == int(i) && p.cut == int(cut)) mine.push_back(p);
                const int c0 = int(i % 2) * app::kTerrainTileCells, r0 = int(i / 2) * app::kTerrainTileCells;
                const int c1 = c0 + app::kTerrainTileCells, r1 = r0 + app::kTerrainTileCells;
                const float error = tile.cuts[cut - 1].error;
                float most = 0;
                for (int r = r0; r <= r1; ++r)
                    for (int c = c0; c <= c1; ++c) {
                        auto drawn = mesh_height(mine, float(c) * t.spacing, float(r) * t.spacing);
                        ASSERT_TRUE(drawn) << c << "," << r;
                        const float off = std::abs(*drawn - t.sample(c, r));
                        most = std::max(most, off);
                        const bool rim = c == c0 || r == r0 || c == c1 || r == r1;
                        EXPECT_LE(off, rim ? 1e-3f : error + 1e-3f) << c << "," << r;
                    }
                // The error given is the one there is, not a safe overestimate that would
                // keep the tile fine for nothing, and within the cut's tolerance.
                EXPECT_NEAR(most, error, 1e-3f) << "tile " << i << " cut " << cut;
                EXPECT_LE(error, app::kGroundCutTolerances[std::size(app::kGroundCutTolerances) - 1] + 1e-3f);
                if (cut > 1) {
                    EXPECT_GT(error, tile.cuts[cut - 2].error) << "tile " << i << " cut " << cut;
                }
            }
        }
    }
    EXPECT_GE(cuts_seen, 8);
}

TEST(GroundMesh, CoarseCutsOnlyWhereTheySaveTriangles) {
    Terrain t;
    t.columns = 2 * app::kTerrainTileCells + 1;
    t.rows = app::kTerrainTileCells + 1;
    t.spacing = 4;
    // The first tile level, the second gentle hills.
    for (int r = 0; r < t.rows; ++r)
        for (int c = 0; c < t.columns; ++c)
            t.heights.push_back(c <= app::kTerrainTileCells ? 0 : int(200 * std::sin(c * 0.2) * std::cos(r * 0.25)) + 200);
    const app::TerrainDetail d = app::terrain_detail(t);
    ASSERT_EQ(d.tiles.size(), 2u);
    EXPECT_TRUE(d.tiles[0].cuts.empty()) << "level blocks already draw it in fewer";
    ASSERT_FALSE(d.tiles[1].cuts.empty());
    auto triangles = [](const std::vector<app::GroundPiece>& set, int tile, int cut) {
        size_t n = 0;
        for (const auto& p : set)
            if (p.tile == tile && p.cut == cut) n += p.data.indices.size() / 3;
        return n;
    };
    const int coarsest = int(d.tiles[1].cuts.size());
    EXPECT_LT(triangles(d.coarse, 1, coarsest) * 10, triangles(d.fine, 1, 0) * 4) << "gentle hills, nearly all coarse";
    for (int cut = 1; cut < coarsest; ++cut) EXPECT_LT(triangles(d.coarse, 1, cut + 1), triangles(d.coarse, 1, cut));
}

// A tile takes the coarsest cut whose error spans at most the pixels allowed on screen.
TEST(GroundMesh, TileCutChosenByItsErrorOnScreen) {
    const float px = app::kGroundCoarseErrorPixels;
    app::TerrainTile tile;
    tile.cuts = {{0.2f}, {0.5f}, {1.5f}};
    struct Case {
        float dist, px_per_m;
        int cut;
    } cases[] = {
        {0.2f * 600 / px, 600, 1},         // the first cut's error exactly at the limit
        {0.2f * 600 / px - 0.5f, 600, 0},  // just short of it
        {0.5f * 600 / px, 600, 2},
        {0.5f * 1200 / px, 1200, 2},       // twice the resolution, twice as far
        {0.5f * 600 / px, 1200, 1},
        {1.5f * 600 / px + 50, 600, 3},
        {0, 600, 0},                       // the eye over the tile
    };
    for (const Case& k : cases) EXPECT_EQ(app::ground_cut(tile, k.dist, k.px_per_m), k.cut) << k.dist << " m, " << k.px_per_m;
    EXPECT_EQ(app::ground_cut(tile, 0.5f * 600 / px, 600, 2), 1) << "a terrain scaled twice over";
    EXPECT_EQ(app::ground_cut(app::TerrainTile{}, 1e6f, 600), 0) << "no cuts";
    EXPECT_TRUE(app::ground_coarse(0, 0, 600)) << "an exact cut from anywhere";
}

TEST(GroundMesh, RoadDeckDrawnWhereTheColliderIs) {
    Harness h({.physics = true});
    SceneObject& o = h.object("Ramp");
    auto& r = o.add_component<RoadSpline>();
    r.points = {{0, 0, 0}, {0, 1, 12}, {8, 3, 24}, {20, 3, 30}};
    r.width = 6;
    r.kerbs = {{-1, 0, 100}};
    h.step();
    auto pieces = app::road_pieces(r);
    std::vector<app::GroundPiece> deck;
    for (auto& p : pieces)
        if (p.kind == app::GroundKind::Deck) deck.push_back(std::move(p));
    ASSERT_FALSE(deck.empty());
    RoadGeometry g = road_geometry(r);
    for (size_t i = 1; i + 1 < g.centre.size(); i += 3) {
        Vec3 p = g.centre[i];
        auto drawn = mesh_height(deck, p.x, p.z);
        auto hit = ray_down(h, p.x, p.z);
        ASSERT_TRUE(drawn && hit) << i;
        EXPECT_NEAR(*drawn, *hit, 0.02f) << i;
        EXPECT_NEAR(*drawn, p.y, 0.02f) << i;
    }
}

TEST(GroundMesh, TrianglesCountedOutsideTheViewOnlyWhenWhollyBeyondOnePlane) {
    const Mat4 vp = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 100.0f) * glm::lookAt(Vec3(0), Vec3(0, 0, -1), Vec3(0, 1, 0));
    struct Case {
        const char* name;
        Vec3 a, b, c;
        bool outside;
    } cases[] = {
        {"in front", {-1, 0, -10}, {1, 0, -10}, {0, 1, -10}, false},
        {"left of the view", {-30, 0, -10}, {-20, 0, -10}, {-25, 1, -10}, true},
        {"behind the eye", {-1, 0, 5}, {1, 0, 5}, {0, 1, 5}, true},
        {"past the far plane", {-1, 0, -200}, {1, 0, -200}, {0, 1, -200}, true},
        {"across the view, no corner inside", {-30, 0, -10}, {30, 0, -10}, {0, 1, -10}, false},
        {"from ahead on the left to behind on the right, beyond no one plane", {-30, 0, -10}, {10, 0, 5}, {10, 1, 5}, false},
        {"from ahead on the left to behind the eye, all left of the left plane", {-30, 0, -10}, {-1, 0, 5}, {-30, 1, 5}, true},
    };
    for (const Case& k : cases) {
        MeshData d;
        for (Vec3 p : {k.a, k.b, k.c}) d.vertices.insert(d.vertices.end(), {p.x, p.y, p.z, 0, 1, 0, 0, 0});
        d.indices = {0, 1, 2};
        const app::ClipCount c = app::count_outside(d, vp);
        EXPECT_EQ(c.triangles, 1);
        EXPECT_EQ(c.outside, k.outside ? 1 : 0) << k.name;
    }
}

// Each tile's pieces come in blocks of its cells, culled on their own: for every cut,
// the blocks of a tile's pieces cover the tile once (their area is the tile's; the
// ground closing over them is tested above), follow one another through the piece's
// triangles, and each bounds its own triangles with a block's sphere, not the tile's.
TEST(GroundMesh, TerrainBlocksCoverTheirTileExactly) {
    Terrain t;
    t.columns = 2 * app::kTerrainTileCells + 5;  // the last tiles narrower than a tile
    t.rows = app::kTerrainTileCells + 1;
    t.spacing = 4;
    t.high_height = 4.5f;
    t.material = std::make_shared<Material>();
    t.steep_material = std::make_shared<Material>();
    for (int r = 0; r < t.rows; ++r)
        for (int c = 0; c < t.columns; ++c)
            t.heights.push_back(c < 12 && r < 10 ? 0 : int(300 * std::sin(c * 0.3) * std::cos(r * 0.2)) + 300);
    const app::TerrainDetail d = app::terrain_detail(t);
    ASSERT_EQ(d.tiles.size(), 3u);
    int with_cuts = 0;
    // The sphere round a block of cells, with room for a level block reaching past it.
    const float block_radius = std::sqrt(2.0f) * 0.5f * float(app::kTerrainBlockCells + 4) * t.spacing + 5;
    for (size_t i = 0; i < d.tiles.size(); ++i) {
        const app::TerrainTile& tile = d.tiles[i];
        with_cuts += !tile.cuts.empty();
        for (int cut = 0; cut <= int(tile.cuts.size()); ++cut) {
            SCOPED_TRACE(::testing::Message() << "tile " << i << " cut " << cut);
            double area = 0;
            size_t blocks = 0;
            for (const auto* set : {&d.fine, &d.coarse})
                for (const app::GroundPiece& p : *set) {
                    if (p.tile != int(i) || p.cut != cut) continue;
                    const auto& v = p.data.vertices;
                    auto at = [&](size_t k) { return Vec3(v[p.data.indices[k] * 8], v[p.data.indices[k] * 8 + 1], v[p.data.indices[k] * 8 + 2]); };
                    uint32_t next = 0;
                    for (const app::PieceBlock& b : p.blocks) {
                        EXPECT_EQ(b.first, next);
                        next = b.first + b.count;
                        EXPECT_LE(b.radius, block_radius);
                        for (size_t k = b.first; k < next; ++k)
                            EXPECT_LE(glm::length(at(k) - b.centre), b.radius + 1e-3f) << "outside its block's bounds";
                    }
                    EXPECT_EQ(size_t(next), p.data.indices.size()) << "blocks cover the piece";
                    blocks += p.blocks.size();
                    for (size_t t3 = 0; t3 + 2 < p.data.indices.size(); t3 += 3) {
                        const Vec3 a = at(t3), b = at(t3 + 1), c = at(t3 + 2);
                        area += 0.5 * std::abs(double(b.x - a.x) * double(c.z - a.z) - double(b.z - a.z) * double(c.x - a.x));
                        for (Vec3 q : {a, b, c}) {
                            EXPECT_TRUE(q.x >= tile.lo.x - 1e-3f && q.x <= tile.hi.x + 1e-3f && q.z >= tile.lo.z - 1e-3f &&
                                        q.z <= tile.hi.z + 1e-3f)
                                << "outside its tile";
                        }
                    }
                }
            const double want = double(tile.hi.x - tile.lo.x) * double(tile.hi.z - tile.lo.z);
            EXPECT_NEAR(area, want, 1e-4 * want);
            EXPECT_GE(blocks, 4u);
        }
    }
    EXPECT_GE(with_cuts, 1);
}

}  // namespace
