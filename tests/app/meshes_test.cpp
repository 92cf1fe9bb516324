#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "app/meshes.h"
#include "app/render_queue.h"
#include "app/textures.h"
#include "glm/gtc/matrix_transform.hpp"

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

// Every cut but the full mesh has fewer triangles than it.
void expect_fewer_than_full(MeshKind kind, int cut, const app::MeshData& m) {
    if (cut > 0) {
        EXPECT_LT(m.indices.size(), app::make_mesh(kind).indices.size());
    }
}

// Positions to integer keys, so edges of coincident vertices match.
using Key = std::tuple<long, long, long>;
Key key_of(const app::MeshData& m, uint32_t i) {
    Vec3 p = pos(m, i) * 1e5f;
    return {std::lround(p.x), std::lround(p.y), std::lround(p.z)};
}

// Edges between two positions not crossed exactly once each way: 0 for a closed solid.
int open_edges(const app::MeshData& m) {
    std::map<std::pair<Key, Key>, int> edges;
    for (size_t t = 0; t < m.indices.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            Key a = key_of(m, m.indices[t + size_t(e)]), b = key_of(m, m.indices[t + size_t(e + 1) % 3]);
            if (a != b) ++edges[{a, b}];
        }
    int open = 0;
    for (const auto& [edge, count] : edges) {
        auto back = edges.find({edge.second, edge.first});
        open += count != 1 || back == edges.end() || back->second != 1;
    }
    return open;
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
    // Each cut keeps the shape's bounds and faces, closed but for the plane, with fewer
    // triangles than the full mesh.
    for (const Case& c : cases)
    for (int d = 0; d < app::detail_count(c.kind); ++d) {
        SCOPED_TRACE("kind " + std::to_string(static_cast<int>(c.kind)) + " cut " + std::to_string(d));
        app::MeshData m = app::make_mesh(c.kind, static_cast<app::MeshDetail>(d));
        expect_fewer_than_full(c.kind, d, m);
        if (c.kind != MeshKind::Plane) {
            EXPECT_EQ(open_edges(m), 0);
        }
        ASSERT_FALSE(m.indices.empty()) << static_cast<int>(c.kind);
        ASSERT_EQ(m.indices.size() % 3, 0u);
        Vec3 lo(1e9f), hi(-1e9f);
        for (uint32_t i = 0; i < m.vertex_count(); ++i) {
            lo = glm::min(lo, pos(m, i));
            hi = glm::max(hi, pos(m, i));
            EXPECT_NEAR(glm::length(normal(m, i)), 1.0f, 1e-3f);
        }
        // A cut of six segments round reaches cos 30 degrees of the way across.
        const float short_by = d == 0 ? 1e-4f : 0.07f;
        for (int a = 0; a < 3; ++a) {
            EXPECT_LE(hi[a], c.half[a] + 1e-4f) << static_cast<int>(c.kind) << " axis " << a;
            EXPECT_GE(hi[a], c.half[a] - short_by) << static_cast<int>(c.kind) << " axis " << a;
            EXPECT_GE(lo[a], -c.half[a] - 1e-4f) << static_cast<int>(c.kind) << " axis " << a;
            EXPECT_LE(lo[a], -c.half[a] + short_by) << static_cast<int>(c.kind) << " axis " << a;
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
        EXPECT_EQ(degenerate, 0);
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
    // Its cuts keep the width and their running face's corners between the full tread's
    // grooves and lugs; the plainest is taken only a few pixels across.
    for (int d = 0; d < app::detail_count(MeshKind::Tyre); ++d) {
        SCOPED_TRACE("cut " + std::to_string(d));
        app::MeshData cut = app::make_mesh(MeshKind::Tyre, static_cast<app::MeshDetail>(d));
        expect_fewer_than_full(MeshKind::Tyre, d, cut);
        float widest = 0, narrowest = 1;
        for (size_t t = 0; t < cut.indices.size(); t += 3) {
            Vec3 p0 = pos(cut, cut.indices[t]), p1 = pos(cut, cut.indices[t + 1]), p2 = pos(cut, cut.indices[t + 2]);
            if (std::abs(glm::normalize(glm::cross(p1 - p0, p2 - p0)).y) > 0.1f) continue;  // a side, not the tread
            for (Vec3 p : {p0, p1, p2}) {
                widest = std::max(widest, std::hypot(p.x, p.z));
                narrowest = std::min(narrowest, std::hypot(p.x, p.z));
            }
        }
        EXPECT_LE(widest, 0.5f + 1e-4f);
        EXPECT_GE(narrowest, 0.43f - 1e-4f);
    }
    const float px_per_m = 600;
    const engine::Mat4 wheel = glm::scale(engine::Mat4(1), Vec3(1, 0.4f, 1));
    EXPECT_EQ(app::detail_for(MeshKind::Tyre, wheel, 3, px_per_m), app::MeshDetail::Full);  // 100 px across
    const int last = app::detail_count(MeshKind::Tyre) - 1;
    EXPECT_LT(static_cast<int>(app::detail_for(MeshKind::Tyre, wheel, 0.5f * px_per_m / 8, px_per_m)), last);  // 8 px
    EXPECT_EQ(static_cast<int>(app::detail_for(MeshKind::Tyre, wheel, 0.5f * px_per_m / 4, px_per_m)), last);  // 4 px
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
    for (const Case& c : cases)
        for (int d = 0; d < app::detail_count(c.kind); ++d) {
            SCOPED_TRACE("cut " + std::to_string(d) + " kind " + std::to_string(static_cast<int>(c.kind)));
            app::MeshData m = app::make_mesh(c.kind, static_cast<app::MeshDetail>(d));
            ASSERT_FALSE(m.indices.empty());
            expect_fewer_than_full(c.kind, d, m);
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
            for (size_t t = 0; t < m.indices.size(); t += 3) {
                uint32_t v[3] = {m.indices[t], m.indices[t + 1], m.indices[t + 2]};
                Vec3 n = glm::cross(pos(m, v[1]) - pos(m, v[0]), pos(m, v[2]) - pos(m, v[0]));
                ASSERT_GT(glm::length(n), 1e-9f) << "triangle " << t / 3 << " has no area";
                EXPECT_GT(glm::dot(n, normal(m, v[0]) + normal(m, v[1]) + normal(m, v[2])), 0) << "triangle " << t / 3;
            }
            if (!c.closed) continue;
            const int open = open_edges(m);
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

// A shape of revolution round Y as its outline in the (distance from the axis, height)
// plane, traced finely: the distance of a point from the shape is its distance from the
// outline in that plane.
struct Outline {
    std::vector<engine::Vec2> pts;  // a closed loop, about evenly spaced
    void add_segment(engine::Vec2 a, engine::Vec2 b, int n) {
        for (int i = 0; i < n; ++i) pts.push_back(a + (b - a) * (static_cast<float>(i) / static_cast<float>(n)));
    }
    // A quarter ellipse round `c` with half axes `r` (across) and `h` (up), from angle t0
    // to t1 (0 is straight up, pi/2 straight out).
    void add_arc(engine::Vec2 c, float r, float h, float t0, float t1, int n) {
        for (int i = 0; i < n; ++i) {
            float t = t0 + (t1 - t0) * static_cast<float>(i) / static_cast<float>(n);
            pts.push_back(c + engine::Vec2(r * std::sin(t), h * std::cos(t)));
        }
    }
    float distance(Vec3 p) const {
        const engine::Vec2 q(std::hypot(p.x, p.z), p.y);
        auto seg = [&](size_t i) {
            engine::Vec2 a = pts[i], b = pts[(i + 1) % pts.size()], ab = b - a;
            float t = std::clamp(glm::dot(q - a, ab) / std::max(glm::dot(ab, ab), 1e-20f), 0.0f, 1.0f);
            return glm::length(q - (a + ab * t));
        };
        // A coarse pass finds the stretch, a fine one the nearest point in it.
        const size_t stride = 32;
        size_t best = 0;
        float d = 1e30f;
        for (size_t i = 0; i < pts.size(); i += stride)
            if (float e = seg(i); e < d) d = e, best = i;
        for (size_t k = 0; k < 4 * stride; ++k) d = std::min(d, seg((best + pts.size() - 2 * stride + k) % pts.size()));
        return d;
    }
};

// The true shape of a curved kind scaled by (r, h, r): r across, h tall.
Outline outline_of(MeshKind kind, float r, float h) {
    Outline o;
    const int n = 2048;
    const float half_pi = 1.5707963f;
    switch (kind) {
        case MeshKind::Cylinder:
            o.add_segment({0, h / 2}, {r / 2, h / 2}, n);
            o.add_segment({r / 2, h / 2}, {r / 2, -h / 2}, n);
            o.add_segment({r / 2, -h / 2}, {0, -h / 2}, n);
            break;
        case MeshKind::Cone:
            o.add_segment({0, h / 2}, {r / 2, -h / 2}, n);
            o.add_segment({r / 2, -h / 2}, {0, -h / 2}, n);
            break;
        case MeshKind::Sphere: o.add_arc({0, 0}, r / 2, h / 2, 0, 2 * half_pi, 2 * n); break;
        default:  // capsule: hemispheres of half height h/2 over a middle h tall
            o.add_arc({0, h / 2}, r / 2, h / 2, 0, half_pi, n);
            o.add_segment({r / 2, h / 2}, {r / 2, -h / 2}, n);
            o.add_arc({0, -h / 2}, r / 2, h / 2, half_pi, 2 * half_pi, n);
            break;
    }
    // Back up the axis, closing the loop.
    o.add_segment(o.pts.back(), o.pts.front(), 8);
    return o;
}

// How far a cut's faces fall from the true shape at scale (r, h, r), in metres: the
// worst of points spread over every triangle.
float cut_error(MeshKind kind, int cut, float r, float h) {
    const app::MeshData m = app::make_mesh(kind, static_cast<app::MeshDetail>(cut));
    const Outline o = outline_of(kind, r, h);
    const Vec3 scale(r, h, r);
    float worst = 0;
    const int n = 4;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const Vec3 a = pos(m, m.indices[t]) * scale, b = pos(m, m.indices[t + 1]) * scale, c = pos(m, m.indices[t + 2]) * scale;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; i + j <= n; ++j) {
                const float u = static_cast<float>(i) / n, v = static_cast<float>(j) / n;
                worst = std::max(worst, o.distance(a + (b - a) * u + (c - a) * v));
            }
    }
    return worst;
}

// The cut chosen by size on screen, over every size from a pixel across to most of the
// window and for things round, tall and thin, and flat: its outline stays within a pixel
// of the true shape; close up it is the full mesh; a thin post or a tall crown is cut by
// its thickness, far more coarsely than its height would ask.
TEST(Meshes, TheCutChosenBySizeStaysWithinAPixelOfTheTrueShape) {
    struct Shape {
        float r, h;  // scale across and up
    };
    const Shape shapes[] = {{1, 1}, {0.45f, 3.6f}, {1.8f, 6}, {4, 0.3f}, {2.8f, 4}};
    const MeshKind kinds[] = {MeshKind::Cylinder, MeshKind::Cone, MeshKind::Sphere, MeshKind::Capsule};
    const float px_per_m = 600;
    for (MeshKind kind : kinds)
        for (const Shape& s : shapes) {
            SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + " shape " + std::to_string(s.r) + " x " + std::to_string(s.h));
            const engine::Mat4 model = glm::scale(engine::Mat4(1), Vec3(s.r, s.h, s.r));
            std::map<int, float> error;  // metres, by cut
            int close_cut = -1;
            // The larger half axis from half a pixel to 400 px on screen.
            for (float px = 0.5f; px <= 400; px *= 1.15f) {
                const float dist = 0.5f * std::max(s.r, s.h) * px_per_m / px;
                const int cut = static_cast<int>(app::detail_for(kind, model, dist, px_per_m));
                ASSERT_LT(cut, app::detail_count(kind));
                auto [it, fresh] = error.try_emplace(cut, 0.0f);
                if (fresh) it->second = cut_error(kind, cut, s.r, s.h);
                // Within a pixel; where the full mesh itself falls further short (a tall
                // shape close up: its rings are all there are), within half a pixel of it.
                auto [full, fresh_full] = error.try_emplace(0, 0.0f);
                if (fresh_full) full->second = cut_error(kind, 0, s.r, s.h);
                const float limit = std::max(1.0f, full->second * px_per_m / dist + 0.5f);
                EXPECT_LE(it->second * px_per_m / dist, limit) << "cut " << cut << " at " << px << " px";
                close_cut = cut;
            }
            // 400 px on a round shape needs every segment the full mesh has.
            if (s.r == s.h) {
                EXPECT_EQ(close_cut, 0);
            }
            EXPECT_GT(error.size(), 2u) << "no coarser cuts taken as the shape shrinks";
        }
    // A tree's trunk 33 m off, its crown over it: thin across, tall; cut by the thickness.
    struct Thin {
        MeshKind kind;
        Vec3 scale;
        float dist;
        size_t at_most;  // triangles
    };
    const Thin thin[] = {{MeshKind::Cylinder, {0.45f, 3.6f, 0.45f}, 33, 32}, {MeshKind::Capsule, {1.8f, 6, 1.8f}, 28, 600}};
    for (const Thin& t : thin) {
        const engine::Mat4 model = glm::scale(engine::Mat4(1), t.scale);
        const app::MeshDetail cut = app::detail_for(t.kind, model, t.dist, px_per_m);
        EXPECT_LE(app::make_mesh(t.kind, cut).indices.size() / 3, t.at_most) << static_cast<int>(t.kind);
        // Lying on its side it is the same shape: the same cut.
        EXPECT_EQ(app::detail_for(t.kind, glm::rotate(engine::Mat4(1), 1.5707963f, Vec3(0, 0, 1)) * model, t.dist, px_per_m), cut);
    }
    // The eye inside the bounds: whole, whatever the size.
    EXPECT_EQ(app::detail_for(MeshKind::Sphere, glm::scale(engine::Mat4(1), Vec3(0.01f)), 0, px_per_m), app::MeshDetail::Full);
    EXPECT_EQ(app::detail_for(MeshKind::Box, engine::Mat4(1), 500, px_per_m), app::MeshDetail::Full);
}

// The nearest point of triangle abc to p (by the triangle's regions).
Vec3 nearest_on_triangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// How far any point of one mesh lies from the other's surface, both ways, at a scale.
float apart(const app::MeshData& m, const app::MeshData& n, Vec3 scale) {
    auto one_way = [&](const app::MeshData& from, const app::MeshData& to) {
        float worst = 0;
        const int k = 3;
        for (size_t t = 0; t < from.indices.size(); t += 3) {
            const Vec3 a = pos(from, from.indices[t]) * scale, b = pos(from, from.indices[t + 1]) * scale,
                       c = pos(from, from.indices[t + 2]) * scale;
            for (int i = 0; i <= k; ++i)
                for (int j = 0; i + j <= k; ++j) {
                    const Vec3 p = a + (b - a) * (float(i) / k) + (c - a) * (float(j) / k);
                    float d = 1e30f;
                    for (size_t u = 0; u < to.indices.size() && d > 1e-6f; u += 3)
                        d = std::min(d, glm::length(p - nearest_on_triangle(p, pos(to, to.indices[u]) * scale, pos(to, to.indices[u + 1]) * scale,
                                                                             pos(to, to.indices[u + 2]) * scale)));
                    worst = std::max(worst, d);
                }
        }
        return worst;
    };
    return std::max(one_way(m, n), one_way(n, m));
}

// The plane's body, its nacelles and fairings and its propeller, at the scales the plane
// uses them: the cut chosen by size stays within a pixel of the full mesh, from far off
// to close up, where it is the full mesh; a long nacelle is cut by its thickness.
TEST(Meshes, TheVehiclePartsCutBySizeStayWithinAPixelOfTheFullMesh) {
    struct Part {
        MeshKind kind;
        Vec3 scale;
    };
    const Part parts[] = {{MeshKind::Fuselage, {4, 3.4f, 24}}, {MeshKind::Nacelle, {1.1f, 1.3f, 6}},
                          {MeshKind::Nacelle, {2.6f, 0.7f, 7.5f}}, {MeshKind::Propeller, {3.8f, 3.8f, 3.8f}}};
    const float px_per_m = 600;
    for (const Part& p : parts) {
        SCOPED_TRACE("kind " + std::to_string(static_cast<int>(p.kind)));
        const engine::Mat4 model = glm::scale(engine::Mat4(1), p.scale);
        const app::MeshData full = app::make_mesh(p.kind);
        std::map<int, float> error;  // metres, by cut
        int close_cut = -1;
        for (float dist = 400; dist >= 2; dist /= 1.3f) {
            const int cut = static_cast<int>(app::detail_for(p.kind, model, dist, px_per_m));
            ASSERT_LT(cut, app::detail_count(p.kind));
            auto [it, fresh] = error.try_emplace(cut, 0.0f);
            if (fresh) it->second = cut == 0 ? 0 : apart(app::make_mesh(p.kind, static_cast<app::MeshDetail>(cut)), full, p.scale);
            EXPECT_LE(it->second * px_per_m / dist, 1.0f) << "cut " << cut << " at " << dist << " m";
            close_cut = cut;
        }
        EXPECT_EQ(close_cut, 0);
        EXPECT_EQ(error.size(), static_cast<size_t>(app::detail_count(p.kind))) << "every cut taken somewhere";
    }
}

}  // namespace
