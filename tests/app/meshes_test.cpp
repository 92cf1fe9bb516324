#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "app/meshes.h"
#include "app/render_queue.h"
#include "app/textures.h"

namespace {

using engine::MeshKind;
using engine::Vec3;

Vec3 pos(const app::MeshData& m, uint32_t i) {
    const float* v = &m.vertices[i * app::MeshData::kStride];
    return Vec3(v[0], v[1], v[2]);
}
Vec3 normal(const app::MeshData& m, uint32_t i) {
    const float* v = &m.vertices[i * app::MeshData::kStride];
    return Vec3(v[3], v[4], v[5]);
}

// A detail the kind has cuts fewer triangles than every finer one; one it lacks is the
// next finer one's mesh.
void expect_fewer_than_finer(MeshKind kind, int detail, const app::MeshData& m) {
    if (detail == 0) return;
    const size_t finer = app::make_mesh(kind, static_cast<app::MeshDetail>(detail - 1)).indices.size();
    if (app::has_detail(kind, static_cast<app::MeshDetail>(detail)))
        EXPECT_LT(m.indices.size(), finer);
    else
        EXPECT_EQ(m.indices.size(), finer);
}

TEST(Meshes, EveryKindFitsItsBoundsAndFacesOutward) {
    struct Case {
        MeshKind kind;
        Vec3 half;  // expected extent from the centre
    };
    const Case cases[] = {
        {MeshKind::Box, {0.5f, 0.5f, 0.5f}},    {MeshKind::Cylinder, {0.5f, 0.5f, 0.5f}}, {MeshKind::Sphere, {0.5f, 0.5f, 0.5f}},
        {MeshKind::Wedge, {0.5f, 0.5f, 0.5f}},  {MeshKind::Plane, {0.5f, 0, 0.5f}},      {MeshKind::Capsule, {0.5f, 1, 0.5f}},
        {MeshKind::Cone, {0.5f, 0.5f, 0.5f}},
    };
    // Each detail keeps the shape's bounds and faces, with fewer triangles the coarser.
    for (int d = 0; d < 4; ++d)
    for (const Case& c : cases) {
        SCOPED_TRACE("detail " + std::to_string(d));
        app::MeshData m = app::make_mesh(c.kind, static_cast<app::MeshDetail>(d));
        expect_fewer_than_finer(c.kind, d, m);
        ASSERT_FALSE(m.indices.empty()) << static_cast<int>(c.kind);
        ASSERT_EQ(m.indices.size() % 3, 0u);
        Vec3 lo(1e9f), hi(-1e9f);
        for (uint32_t i = 0; i < m.vertex_count(); ++i) {
            lo = glm::min(lo, pos(m, i));
            hi = glm::max(hi, pos(m, i));
            EXPECT_NEAR(glm::length(normal(m, i)), 1.0f, 1e-3f);
        }
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(hi[a], c.half[a], 1e-4f) << static_cast<int>(c.kind) << " axis " << a;
            EXPECT_NEAR(lo[a], -c.half[a], 1e-4f) << static_cast<int>(c.kind) << " axis " << a;
        }
        // Every shape is convex: a triangle's winding normal points away from an inner
        // point (the mean of the vertices; the plane: up), and agrees with its vertex normals.
        Vec3 inner(0);
        for (uint32_t i = 0; i < m.vertex_count(); ++i) inner += pos(m, i) / static_cast<float>(m.vertex_count());
        int degenerate = 0;
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            Vec3 p0 = pos(m, m.indices[t]), p1 = pos(m, m.indices[t + 1]), p2 = pos(m, m.indices[t + 2]);
            Vec3 n = glm::cross(p1 - p0, p2 - p0);
            if (glm::length(n) < 1e-7f) {
                ++degenerate;  // pole rows of the spheres
                continue;
            }
            Vec3 centroid = (p0 + p1 + p2) / 3.0f;
            Vec3 out = c.kind == MeshKind::Plane ? Vec3(0, 1, 0) : centroid - inner;
            EXPECT_GT(glm::dot(n, out), 0) << static_cast<int>(c.kind) << " triangle " << t / 3;
            EXPECT_GT(glm::dot(n, normal(m, m.indices[t]) + normal(m, m.indices[t + 1]) + normal(m, m.indices[t + 2])), 0)
                << static_cast<int>(c.kind) << " triangle " << t / 3;
        }
        EXPECT_LE(degenerate, static_cast<int>(m.indices.size() / 3 / 4));
    }
    EXPECT_TRUE(app::make_mesh(MeshKind::None).indices.empty());
}

// The tyre is not convex (its tread has grooves): every face still looks away from the
// axle or along the tread, its winding agrees with its normals, and its outline
// changes as it turns.
TEST(Meshes, TyreHasTreadAroundItsRunningFace) {
    app::MeshData m = app::make_mesh(MeshKind::Tyre);
    ASSERT_FALSE(m.indices.empty());
    Vec3 lo(1e9f), hi(-1e9f);
    int outer = 0, inner = 0;
    for (uint32_t i = 0; i < m.vertex_count(); ++i) {
        Vec3 p = pos(m, i);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        float r = std::hypot(p.x, p.z);
        outer += std::abs(r - 0.5f) < 1e-4f;
        inner += r > 0.3f && r < 0.48f;
    }
    EXPECT_NEAR(hi.y, 0.5f, 1e-4f);
    EXPECT_NEAR(lo.y, -0.5f, 1e-4f);
    EXPECT_NEAR(hi.x, 0.5f, 1e-4f);
    EXPECT_GT(outer, 0);
    EXPECT_GT(inner, 0);  // grooves below the lugs
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        Vec3 p0 = pos(m, m.indices[t]), p1 = pos(m, m.indices[t + 1]), p2 = pos(m, m.indices[t + 2]);
        Vec3 n = glm::normalize(glm::cross(p1 - p0, p2 - p0));
        Vec3 c = (p0 + p1 + p2) / 3.0f;
        Vec3 away = std::abs(n.y) > 0.9f ? Vec3(0, c.y, 0) : Vec3(c.x, 0, c.z);
        EXPECT_GE(glm::dot(n, away), -1e-4f) << "triangle " << t / 3 << " faces the axle";
        EXPECT_GT(glm::dot(n, normal(m, m.indices[t])), 0.99f) << "triangle " << t / 3;
    }
    // Radius of the running face at an angle (its outward faces there): a lug, then a
    // groove one segment further round.
    auto reach = [&](float angle) {
        float best = 0;
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            Vec3 p0 = pos(m, m.indices[t]), p1 = pos(m, m.indices[t + 1]), p2 = pos(m, m.indices[t + 2]);
            Vec3 n = glm::normalize(glm::cross(p1 - p0, p2 - p0));
            Vec3 c = (p0 + p1 + p2) / 3.0f;
            float r = std::hypot(c.x, c.z);
            if (std::abs(n.y) > 0.1f || glm::dot(n, Vec3(c.x, 0, c.z) / r) < 0.9f) continue;
            if (std::abs(std::remainder(std::atan2(c.z, c.x) - angle, 6.2831853f)) < 0.05f) best = std::max(best, r);
        }
        return best;
    };
    float step = 6.2831853f / 36;
    EXPECT_GT(reach(step * 0.5f), 0.48f);
    EXPECT_LT(reach(step * 1.5f), 0.44f);
    EXPECT_GT(reach(step * 1.5f), 0.3f);
}

// The vehicle parts are not convex (wings, blades, a star, a torus), so they are held
// to what any solid must be: inside the unit cube and reaching the extents they are
// sized by, no triangle without area, each wound to agree with its vertex normals, and
// closed: every edge between two positions is crossed once each way.
TEST(Meshes, VehiclePartsAreClosedSolidsInsideTheUnitCube) {
    struct Case {
        MeshKind kind;
        Vec3 reach;  // the largest |coordinate| on each axis
        bool closed;
    };
    const Case cases[] = {
        {MeshKind::Fuselage, {0.5f, 0.5f, 0.5f}, true},      {MeshKind::FuselageGlass, {0, 0, 0}, false},
        {MeshKind::Wing, {0.5f, 0.5f, 0.5f}, true},          {MeshKind::Fin, {0.5f, 0.5f, 0.5f}, true},
        {MeshKind::Nacelle, {0.5f, 0.5f, 0.5f}, true},       {MeshKind::Propeller, {0.5f, 0.5f, 0.2f}, true},
        {MeshKind::Star, {0.4755f, 0.5f, 0.5f}, true},       {MeshKind::Ring, {0.5f, 0.1f, 0.5f}, true},
        {MeshKind::Counterweight, {0.5f, 0.5f, 0.5f}, true},
    };
    for (int d = 0; d < 4; ++d)
        for (const Case& c : cases) {
            SCOPED_TRACE("detail " + std::to_string(d) + " kind " + std::to_string(static_cast<int>(c.kind)));
            app::MeshData m = app::make_mesh(c.kind, static_cast<app::MeshDetail>(d));
            ASSERT_FALSE(m.indices.empty());
            expect_fewer_than_finer(c.kind, d, m);
            Vec3 reach(0);
            for (uint32_t i = 0; i < m.vertex_count(); ++i) {
                reach = glm::max(reach, glm::abs(pos(m, i)));
                EXPECT_NEAR(glm::length(normal(m, i)), 1.0f, 1e-3f);
            }
            for (int a = 0; a < 3; ++a) {
                EXPECT_LE(reach[a], 0.5f + 1e-4f) << "axis " << a;
                if (c.reach[a] > 0) {
                    EXPECT_NEAR(reach[a], c.reach[a], 2e-3f) << "axis " << a;
                }
            }
            // Positions to integer keys, so edges of coincident vertices match.
            auto key = [&](uint32_t i) {
                Vec3 p = pos(m, i) * 1e5f;
                return std::make_tuple(std::lround(p.x), std::lround(p.y), std::lround(p.z));
            };
            std::map<std::pair<decltype(key(0)), decltype(key(0))>, int> edges;
            for (size_t t = 0; t < m.indices.size(); t += 3) {
                uint32_t v[3] = {m.indices[t], m.indices[t + 1], m.indices[t + 2]};
                Vec3 n = glm::cross(pos(m, v[1]) - pos(m, v[0]), pos(m, v[2]) - pos(m, v[0]));
                ASSERT_GT(glm::length(n), 1e-9f) << "triangle " << t / 3 << " has no area";
                EXPECT_GT(glm::dot(n, normal(m, v[0]) + normal(m, v[1]) + normal(m, v[2])), 0) << "triangle " << t / 3;
                for (int e = 0; e < 3; ++e) ++edges[{key(v[e]), key(v[(e + 1) % 3])}];
            }
            if (!c.closed) continue;
            int open = 0;
            for (const auto& [edge, count] : edges) {
                auto back = edges.find({edge.second, edge.first});
                open += count != 1 || back == edges.end() || back->second != 1;
            }
            EXPECT_EQ(open, 0) << "edges not shared once each way";
        }
}

TEST(Textures, PatternsAreTintedDeterministicAndUnknownOnesPlain) {
    engine::Color tint{1, 0.5f, 0, 1};
    for (const char* name : {"checker", "stripes", "grass", "noise", "bricks", "dots", "gradient", "white", "steering_wheel", "padlock", ""}) {
        bool known = false;
        app::Pixels a = app::make_pattern(name, tint, 32, &known);
        EXPECT_TRUE(known) << name;
        ASSERT_EQ(a.rgba.size(), 32u * 32u * 4u);
        EXPECT_EQ(a.rgba, app::make_pattern(name, tint, 32).rgba) << name;
        for (size_t i = 0; i < a.rgba.size(); i += 4) ASSERT_EQ(a.rgba[i + 2], 0) << name;  // no blue in the tint
    }
    app::Pixels checker = app::make_pattern("checker", engine::Color{1, 1, 1, 1}, 32);
    EXPECT_NE(checker.rgba[0], checker.rgba[4 * 4]);  // the next square over
    bool known = true;
    app::Pixels odd = app::make_pattern("plaid", tint, 8, &known);
    EXPECT_FALSE(known);
    EXPECT_EQ(odd.rgba[0], 255);
    EXPECT_EQ(odd.rgba[1], 128);
}

// The on-screen steering wheel and the level lock are pictures with a clear surround:
// the wheel's third spoke hangs down (rows run down the picture), the lock's shackle is
// on top.
TEST(Textures, WheelAndPadlockShowTheirShapeTheRightWayUp) {
    struct Spot {
        const char* pattern;
        float u, v;  // v down the picture
        bool opaque;
    };
    const Spot spots[] = {
        {"steering_wheel", 0.02f, 0.02f, false}, {"steering_wheel", 0.5f, 0.06f, true},   // corner, rim at the top
        {"steering_wheel", 0.5f, 0.5f, true},    {"steering_wheel", 0.5f, 0.75f, true},   // hub, lower spoke
        {"steering_wheel", 0.5f, 0.25f, false},  {"steering_wheel", 0.3f, 0.3f, false},   // no upper spoke, a gap
        {"steering_wheel", 0.2f, 0.5f, true},    {"steering_wheel", 0.8f, 0.5f, true},    // side spokes
        {"padlock", 0.5f, 0.16f, true},          {"padlock", 0.5f, 0.3f, false},          // shackle, inside it
        {"padlock", 0.3f, 0.6f, true},           {"padlock", 0.5f, 0.95f, false},         // body, under it
        {"padlock", 0.05f, 0.5f, false},
    };
    const int n = 64;
    for (const Spot& s : spots) {
        app::Pixels p = app::make_pattern(s.pattern, engine::Color{1, 1, 1, 1}, n);
        const int x = static_cast<int>(s.u * n), y = static_cast<int>(s.v * n);
        const uint8_t alpha = p.rgba[(static_cast<size_t>(y) * n + static_cast<size_t>(x)) * 4 + 3];
        EXPECT_EQ(alpha > 128, s.opaque) << s.pattern << " at " << s.u << ", " << s.v;
    }
}

float around_y(Vec3 p) { return std::sqrt(p.x * p.x + p.z * p.z); }

// The detail levels against the sizes they are drawn at: wherever a cut edge runs
// between two points of the true surface, its middle falls short of that surface by at
// most a pixel at the largest on-screen size that detail is chosen for.
TEST(Meshes, EachDetailStaysWithinAPixelOfTheTrueCurveAtTheSizeItIsDrawnAt) {
    struct Case {
        MeshKind kind;
        // Signed distance of a point from the true surface, unit mesh.
        float (*off)(Vec3 p);
    };
    const Case cases[] = {
        {MeshKind::Cylinder, [](Vec3 p) { return around_y(p) - 0.5f; }},
        {MeshKind::Sphere, [](Vec3 p) { return glm::length(p) - 0.5f; }},
        {MeshKind::Capsule, [](Vec3 p) { return glm::length(p - Vec3(0, std::clamp(p.y, -0.5f, 0.5f), 0)) - 0.5f; }},
        {MeshKind::Cone, [](Vec3 p) { return around_y(p) - 0.5f * (0.5f - p.y); }},
    };
    const std::pair<app::MeshDetail, float> levels[] = {{app::MeshDetail::Medium, app::kMediumBelowPixels},
                                                        {app::MeshDetail::Coarse, app::kCoarseBelowPixels},
                                                        {app::MeshDetail::Tiny, app::kTinyBelowPixels}};
    for (const Case& c : cases)
        for (auto [detail, below] : levels) {
            SCOPED_TRACE("kind " + std::to_string(static_cast<int>(c.kind)) + " detail " + std::to_string(static_cast<int>(detail)));
            ASSERT_TRUE(app::has_detail(c.kind, detail));
            app::MeshData m = app::make_mesh(c.kind, detail);
            // Pixels a unit of the mesh spans when its bounds are `below` pixels in radius.
            const float px = below / app::mesh_bound_radius(c.kind);
            float worst = 0;
            int edges = 0;
            for (size_t t = 0; t < m.indices.size(); t += 3)
                for (int e = 0; e < 3; ++e) {
                    Vec3 a = pos(m, m.indices[t + size_t(e)]), b = pos(m, m.indices[t + size_t(e + 1) % 3]);
                    if (std::abs(c.off(a)) > 1e-4f || std::abs(c.off(b)) > 1e-4f) continue;
                    worst = std::max(worst, -c.off((a + b) * 0.5f) * px);
                    ++edges;
                }
            EXPECT_GT(edges, 0);
            EXPECT_LE(worst, 1.0f);
        }
}

}  // namespace
