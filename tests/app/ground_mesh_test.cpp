// The drawn ground and roads against their colliders: a ray straight down meets the
// drawn triangles where it meets the physics, at the samples and inside every cell.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <tuple>

#include "app/ground_mesh.h"
#include "engine/physics/physics_world.h"
#include "engine/testing/harness.h"

using namespace engine;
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
        // Directed edges by their ends' (x, z): a closed surface uses each inner one once
        // each way.
        using Point = std::pair<float, float>;
        std::map<std::pair<Point, Point>, int> edges;
        for (const auto& p : pieces) {
            const auto& v = p.data.vertices;
            auto at = [&](uint32_t i) { return Vec3(v[i * 8], v[i * 8 + 1], v[i * 8 + 2]); };
            for (size_t i = 0; i + 2 < p.data.indices.size(); i += 3) {
                Vec3 q[3] = {at(p.data.indices[i]), at(p.data.indices[i + 1]), at(p.data.indices[i + 2])};
                EXPECT_GT(glm::cross(q[1] - q[0], q[2] - q[0]).y, 0) << "triangle " << i / 3 << " faces down";
                for (int e = 0; e < 3; ++e)
                    ++edges[{{q[e].x, q[e].z}, {q[(e + 1) % 3].x, q[(e + 1) % 3].z}}];
                ++triangles;
            }
        }
        const float w = t.width(), l = t.length();
        auto on_rim = [&](Point a, Point b) {
            return (a.first == 0 && b.first == 0) || (a.first == w && b.first == w) || (a.second == 0 && b.second == 0) ||
                   (a.second == l && b.second == l);
        };
        int open = 0;
        for (const auto& [e, n] : edges) {
            auto back = edges.find({e.second, e.first});
            const int m = back == edges.end() ? 0 : back->second;
            if (!on_rim(e.first, e.second) && (n != 1 || m != 1)) ++open;
        }
        EXPECT_EQ(open, 0) << "edges inside the grid not shared by exactly two triangles";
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

TEST(GroundMesh, RoadDeckDrawnWhereTheColliderIs) {
    Harness h({.physics = true});
    SceneObject& o = h.object("Ramp");
    auto& r = o.add_component<RoadSpline>();
    r.points = {{0, 0, 0}, {0, 1, 12}, {8, 3, 24}, {20, 3, 30}};
    r.width = 6;
    r.kerbs = {{-1, 0, 100}};
    h.step();
    auto pieces = app::road_pieces(r);
    ASSERT_EQ(pieces.size(), 2u);  // deck and kerbs
    std::vector<app::GroundPiece> deck;
    deck.push_back(std::move(pieces[0]));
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

}  // namespace
