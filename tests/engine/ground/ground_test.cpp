// The height-field ground and the spline roads: the faults a scene can hold, the surface
// the collider gives against the samples, and the road's parts where the physics meets
// them (deck, kerbs with their gaps, rails).

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/ground/road.h"
#include "engine/ground/terrain.h"
#include "engine/physics/physics_world.h"
#include "engine/testing/harness.h"

using namespace engine;
using engine::testing::Harness;

namespace {

Terrain& make_terrain(Harness& h, Vec3 origin, int cols, int rows, float spacing, const std::vector<int>& heights) {
    SceneObject& g = h.object("Hills");
    g.transform().set_position(origin);
    auto& t = g.add_component<Terrain>();
    t.columns = cols;
    t.rows = rows;
    t.spacing = spacing;
    t.heights = heights;
    return t;
}

/// Where a ray straight down meets the first solid.
std::optional<float> ground_under(Harness& h, float x, float z) {
    auto hit = h->physics()->ray_cast(h.world(), Vec3(x, 100, z), Vec3(0, -1, 0), 300, false);
    if (!hit) return std::nullopt;
    return hit->point.y;
}

TEST(Terrain, FaultsNameTheField) {
    struct Case {
        const char* what;
        int cols, rows;
        float spacing;
        size_t samples;
        const char* field;
    };
    const Case cases[] = {
        {"one column", 1, 4, 2, 4, "columns"},
        {"samples short", 3, 3, 2, 8, "heights"},
        {"samples over", 3, 3, 2, 10, "heights"},
        {"no spacing", 3, 3, 0, 9, "spacing"},
        {"negative spacing", 3, 3, -1, 9, "spacing"},
    };
    for (const Case& c : cases) {
        Terrain t;
        t.columns = c.cols;
        t.rows = c.rows;
        t.spacing = c.spacing;
        t.heights.assign(c.samples, 0);
        EXPECT_NE(t.fault().find(c.field), std::string::npos) << c.what << ": " << t.fault();
        EXPECT_FALSE(t.local_height(1, 1)) << c.what;
    }
    Terrain ok;
    ok.columns = ok.rows = 3;
    ok.heights.assign(9, 0);
    EXPECT_EQ(ok.fault(), "");
}

TEST(Terrain, BrokenSamplesLogTheObjectAndLeaveNoGround) {
    Harness h({.physics = true});
    make_terrain(h, Vec3(-10, 0, -10), 5, 5, 5, std::vector<int>(7, 0));
    h.step();
    EXPECT_EQ(h.log().count(LogLevel::Error, "Hills"), 1u);
    EXPECT_EQ(h.log().count(LogLevel::Error, "heights"), 1u);
    EXPECT_FALSE(ground_under(h, 0, 0));
    h.step(10);  // logged once, not every step
    EXPECT_EQ(h.log().count(LogLevel::Error, "Hills"), 1u);
}

TEST(Terrain, SurfaceSplitsEachCellOnTheColliderDiagonal) {
    Terrain t;
    t.columns = t.rows = 2;
    t.spacing = 2;
    t.height_step = 1;
    t.heights = {0, 4, 8, 0};  // (0,0)=0 (1,0)=4 (0,1)=8 (1,1)=0
    struct Case {
        float x, z, want;
    };
    // Below the diagonal (u + v < 1) the plane through (0,0), (1,0), (0,1); above it the
    // plane through (1,1), (0,1), (1,0).
    const Case cases[] = {{0, 0, 0}, {2, 0, 4}, {0, 2, 8}, {2, 2, 0}, {0.5f, 0.5f, 3}, {1.5f, 1.5f, 3}, {1, 1, 6},
                          {1.5f, 0.5f, 5}, {0.5f, 1.5f, 7}};
    for (const Case& c : cases) {
        auto got = t.local_height(c.x, c.z);
        ASSERT_TRUE(got) << c.x << "," << c.z;
        EXPECT_NEAR(*got, c.want, 1e-4f) << c.x << "," << c.z;
    }
    EXPECT_FALSE(t.local_height(-0.1f, 1));
    EXPECT_FALSE(t.local_height(1, 2.1f));
}

TEST(Terrain, ColliderMeetsTheSurfaceAtSamplesAndBetween) {
    Harness h({.physics = true});
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> d(-300, 900);  // -3 m to 9 m in centimetres
    const int cols = 9, rows = 7;
    std::vector<int> hs(cols * rows);
    for (int& v : hs) v = d(rng);
    Terrain& t = make_terrain(h, Vec3(-12, 1.5f, 30), cols, rows, 3, hs);
    h.step();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Samples, inside (not on the rim: a ray on the rim may miss).
            float x = -12 + float(c) * 3, z = 30 + float(r) * 3;
            if (c > 0 && r > 0 && c < cols - 1 && r < rows - 1) {
                auto got = ground_under(h, x, z);
                ASSERT_TRUE(got);
                EXPECT_NEAR(*got, 1.5f + t.sample(c, r), 0.02f) << c << "," << r;
            }
            // Points either side of each cell's diagonal.
            if (c < cols - 1 && r < rows - 1)
                for (auto [u, v] : {std::pair{0.3f, 0.2f}, {0.8f, 0.7f}, {0.6f, 0.1f}, {0.15f, 0.75f}}) {
                    float px = x + u * 3, pz = z + v * 3;
                    auto want = t.height_at(Vec3(px, 0, pz));
                    auto got = ground_under(h, px, pz);
                    ASSERT_TRUE(want && got);
                    EXPECT_NEAR(*got, *want, 0.02f) << px << "," << pz;
                }
        }
}

TEST(Terrain, BallComesToRestOnAFlatPadAtItsHeight) {
    Harness h({.physics = true});
    make_terrain(h, Vec3(-20, -2, -20), 11, 11, 4, std::vector<int>(121, 200));  // flat at 0 m
    SceneObject& ball = h.object("Ball");
    ball.transform().set_position({1, 3, 2});
    ball.add_component<SphereCollider>().radius = 0.5f;
    ball.add_component<RigidBody>().mass = 1;
    h.run_for(3);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.03f);
}

// ---- roads ---------------------------------------------------------------------------

RoadSpline& make_road(Harness& h, std::vector<Vec3> pts, float width = 6) {
    SceneObject& o = h.object("Road");
    auto& r = o.add_component<RoadSpline>();
    r.points = std::move(pts);
    r.width = width;
    return r;
}

TEST(Road, FaultsNameTheField) {
    struct Case {
        const char* what;
        std::vector<Vec3> pts;
        float width;
        int side;
        const char* field;
    };
    const Case cases[] = {
        {"one point", {{0, 0, 0}}, 6, 1, "points"},
        {"repeated point", {{0, 0, 0}, {0, 0, 0}}, 6, 1, "points[1]"},
        {"not finite", {{0, 0, 0}, {0, NAN, 5}}, 6, 1, "points[1]"},
        {"no width", {{0, 0, 0}, {0, 0, 5}}, 0, 1, "width"},
        {"bad side", {{0, 0, 0}, {0, 0, 5}}, 6, 2, "kerbs"},
    };
    for (const Case& c : cases) {
        RoadSpline r;
        r.points = c.pts;
        r.width = c.width;
        r.kerbs = {{c.side, 0, 5}};
        EXPECT_NE(r.fault().find(c.field), std::string::npos) << c.what << ": " << r.fault();
        EXPECT_TRUE(road_geometry(r).deck.empty()) << c.what;
    }
}

TEST(Road, CurvedDeckIsLevelAcrossAndFollowsThePointsUpARamp) {
    RoadSpline r;
    r.points = {{0, 0, 0}, {0, 0, 20}, {10, 2, 40}, {30, 4, 50}};
    r.width = 7;
    RoadGeometry g = road_geometry(r);
    ASSERT_FALSE(g.deck.empty());
    // Through every control point.
    for (Vec3 p : r.points) {
        float best = 1e9f;
        for (Vec3 c : g.centre) best = std::min(best, glm::length(c - p));
        EXPECT_LT(best, 1e-3f);
    }
    // Each quad's two edge vertices across the road share a height and stand a width apart.
    for (size_t q = 0; q + 3 < g.deck.positions.size(); q += 4) {
        Vec3 a = g.deck.positions[q], d = g.deck.positions[q + 3];  // the start edge, left and right
        EXPECT_NEAR(a.y, d.y, 1e-5f);
        EXPECT_NEAR(glm::length(a - d), 7, 1e-3f);
        for (int k = 0; k < 4; ++k) EXPECT_GT(g.deck.normals[q + k].y, 0.9f);
    }
    EXPECT_GT(g.length(), 55);
}

TEST(Road, KerbsStopABallAndTheirGapsLetItThrough) {
    // A road along +Z; kerbs on the right (+X) from 0 to 10 and from 16 to 30: a gap
    // from 10 to 16. Balls the size of a small wheel roll toward +X at 4 m/s.
    Harness h({.physics = true});
    SceneObject& ground = h.object("Ground");
    ground.transform().set_position({0, -0.5f, 0});
    ground.add_component<BoxCollider>().size = Vec3(100, 1, 100);
    RoadSpline& r = make_road(h, {{0, 0.01f, 0}, {0, 0.01f, 30}});
    r.solid = false;
    r.kerbs = {{1, 0, 10}, {1, 16, 30}};
    struct Case {
        float z;
        bool stopped;
    };
    const Case cases[] = {{5, true}, {13, false}, {22, true}};
    std::vector<SceneObject*> balls;
    for (const Case& c : cases) {
        SceneObject& b = h.object("Ball");
        b.transform().set_position({0, 0.12f, c.z});
        b.add_component<SphereCollider>().radius = 0.12f;
        auto& rb = b.add_component<RigidBody>();
        rb.mass = 2;
        rb.velocity = Vec3(4, 0, 0);
        balls.push_back(&b);
    }
    h.run_for(2);
    for (size_t i = 0; i < balls.size(); ++i) {
        float x = balls[i]->transform().position().x;
        // The kerb's inner face is at x = 3 (half the width).
        if (cases[i].stopped) EXPECT_LT(x, 3.0f) << "z " << cases[i].z;
        else EXPECT_GT(x, 5.0f) << "z " << cases[i].z;
    }
}

TEST(Road, SolidDeckHoldsABallOverADipAndFlatDeckDoesNot) {
    Harness h({.physics = true});
    RoadSpline& bridge = make_road(h, {{0, 2, -10}, {0, 2, 10}});
    bridge.thickness = 0.5f;
    bridge.barriers = {{-1, 0, 20}, {1, 0, 20}};
    SceneObject& flat_o = h.object("Flat");
    flat_o.transform().set_position({20, 0, 0});
    auto& flat = flat_o.add_component<RoadSpline>();
    flat.points = {{0, 2, -10}, {0, 2, 10}};
    flat.solid = false;
    h.step();
    auto on_bridge = ground_under(h, 0, 0);
    ASSERT_TRUE(on_bridge);
    EXPECT_NEAR(*on_bridge, 2, 0.02f);
    EXPECT_FALSE(ground_under(h, 20, 0));  // a deck left to the ground has no collider
    // The rails stand outside the kerb line, as high as asked.
    auto rail = ground_under(h, -(bridge.width / 2 + bridge.kerb_width + 0.12f), 0);
    ASSERT_TRUE(rail);
    EXPECT_NEAR(*rail, 2 + bridge.barrier_height, 0.06f);
}

}  // namespace
