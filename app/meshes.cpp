#include "app/meshes.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/mesh_builder.h"
#include "engine/core/math.h"

namespace app {

namespace {

using engine::Vec2;
using engine::Vec3;
using mesh::Builder;
using mesh::kPi;

// Segments round the full meshes' curves.
constexpr int kFullAround = 32;

void box(Builder& b) {
    const float h = 0.5f;
    // +X, -X, +Y, -Y, +Z, -Z
    b.quad({h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h});
    b.quad({-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h});
    b.quad({-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h});
    b.quad({-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h});
    b.quad({h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h});
    b.quad({-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h});
}

// A flat disc facing up or down. The full meshes fan it from a centre vertex; the cuts
// fan it from a rim vertex, two triangles fewer, the same surface.
void disc(Builder& b, float y, float r, int seg, bool up, bool from_rim) {
    Vec3 n(0, up ? 1.0f : -1.0f, 0);
    uint32_t c = from_rim ? 0 : b.vertex({0, y, 0}, n, {0.5f, 0.5f});
    uint32_t first = 0;
    for (int i = 0; i <= seg; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(seg);
        uint32_t v = b.vertex({r * std::cos(a), y, r * std::sin(a)}, n, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        if (i == 0) first = v;
    }
    if (from_rim) c = first;
    for (int i = from_rim ? 1 : 0; i < (from_rim ? seg - 1 : seg); ++i) {
        uint32_t v0 = first + static_cast<uint32_t>(i), v1 = v0 + 1;
        // Angle grows from +X toward +Z: seen from above that runs clockwise.
        if (up)
            b.tri(c, v1, v0);
        else
            b.tri(c, v0, v1);
    }
}

void cylinder(Builder& b, int seg = kFullAround) {
    uint32_t base = static_cast<uint32_t>(b.m.vertex_count());
    for (int i = 0; i <= seg; ++i) {
        float u = static_cast<float>(i) / static_cast<float>(seg), a = 2 * kPi * u;
        Vec3 n(std::cos(a), 0, std::sin(a));
        b.vertex({0.5f * n.x, -0.5f, 0.5f * n.z}, n, {u, 0});
        b.vertex({0.5f * n.x, 0.5f, 0.5f * n.z}, n, {u, 1});
    }
    for (int i = 0; i < seg; ++i) {
        uint32_t b0 = base + 2 * static_cast<uint32_t>(i), t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        b.tri(b0, t0, t1);
        b.tri(b0, t1, b1);
    }
    disc(b, 0.5f, 0.5f, seg, true, seg < kFullAround);
    disc(b, -0.5f, 0.5f, seg, false, seg < kFullAround);
}

// A sphere of radius r whose upper half is lifted by `stretch` and lower half lowered
// (the capsule), with rows on the equator doubled so the middle is a cylinder.
void sphere(Builder& b, float r, float stretch, int seg = 32, int rings = 16) {
    uint32_t base = static_cast<uint32_t>(b.m.vertex_count());
    std::vector<float> lats;
    for (int j = 0; j <= rings; ++j) {
        lats.push_back(kPi * static_cast<float>(j) / static_cast<float>(rings));
        if (stretch > 0 && j == rings / 2) lats.push_back(lats.back());  // equator twice
    }
    int rows = static_cast<int>(lats.size());
    bool upper_done = false;
    for (int j = 0; j < rows; ++j) {
        float th = lats[static_cast<size_t>(j)];
        bool upper = th < kPi / 2 || (th == kPi / 2 && !upper_done);
        if (th == kPi / 2) upper_done = true;
        float y = std::cos(th), s = std::sin(th);
        float lift = upper ? stretch : -stretch;
        for (int i = 0; i <= seg; ++i) {
            float u = static_cast<float>(i) / static_cast<float>(seg), a = 2 * kPi * u;
            Vec3 n(s * std::cos(a), y, s * std::sin(a));
            float v = 1 - static_cast<float>(j) / static_cast<float>(rows - 1);
            b.vertex(n * r + Vec3(0, lift, 0), n, {u, v});
        }
    }
    uint32_t w = static_cast<uint32_t>(seg + 1);
    for (int j = 0; j < rows - 1; ++j)
        for (int i = 0; i < seg; ++i) {
            uint32_t a = base + static_cast<uint32_t>(j) * w + static_cast<uint32_t>(i);
            uint32_t c = a + w;
            // Row j is above row j + 1. At the poles one of the two has no area.
            if (j > 0) b.tri(a, a + 1, c + 1);
            if (j < rows - 2) b.tri(a, c + 1, c);
        }
}

void wedge(Builder& b) {
    const float h = 0.5f;
    b.quad({-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h});  // bottom
    b.quad({h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h});      // back
    b.quad({-h, -h, -h}, {-h, h, h}, {h, h, h}, {h, -h, -h});    // slope
    b.flat_tri({h, -h, -h}, {h, h, h}, {h, -h, h}, {0, 0}, {1, 1}, {1, 0});     // +X side
    b.flat_tri({-h, -h, h}, {-h, h, h}, {-h, -h, -h}, {1, 0}, {1, 1}, {0, 0});  // -X side
}

void cone(Builder& b, int seg = kFullAround) {
    for (int i = 0; i < seg; ++i) {
        float u0 = static_cast<float>(i) / static_cast<float>(seg), u1 = static_cast<float>(i + 1) / static_cast<float>(seg);
        float a0 = 2 * kPi * u0, a1 = 2 * kPi * u1, am = (a0 + a1) / 2;
        auto normal = [&](float a) {
            // Radius 0.5 over height 1: the side leans by r/h.
            return glm::normalize(Vec3(std::cos(a), 0.5f, std::sin(a)));
        };
        uint32_t p0 = b.vertex({0.5f * std::cos(a0), -0.5f, 0.5f * std::sin(a0)}, normal(a0), {u0, 0});
        uint32_t p1 = b.vertex({0.5f * std::cos(a1), -0.5f, 0.5f * std::sin(a1)}, normal(a1), {u1, 0});
        uint32_t tip = b.vertex({0, 0.5f, 0}, normal(am), {(u0 + u1) / 2, 1});
        b.tri(p0, tip, p1);
    }
    disc(b, -0.5f, 0.5f, seg, false, seg < kFullAround);
}

void tyre(Builder& b, int lugs = 18) {
    const float h = 0.5f, lug = 0.5f, groove = 0.43f;
    // Each lug and each groove spans one segment of the circle.
    int seg = lugs * 2;
    auto radius = [&](int i) { return (i % 2 == 0) ? lug : groove; };
    auto at = [&](float r, float a, float y) { return Vec3(r * std::cos(a), y, r * std::sin(a)); };
    for (int i = 0; i < seg; ++i) {
        float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(seg);
        float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(seg);
        float r = radius(i), rn = radius(i + 1);
        b.quad(at(r, a0, -h), at(r, a0, h), at(r, a1, h), at(r, a1, -h));
        b.flat_tri({0, h, 0}, at(r, a1, h), at(r, a0, h), {0.5f, 0.5f}, {1, 1}, {1, 0});
        b.flat_tri({0, -h, 0}, at(r, a0, -h), at(r, a1, -h), {0.5f, 0.5f}, {1, 0}, {1, 1});
        // The step where a lug meets the next groove (its normal follows the winding).
        b.quad(at(rn, a1, -h), at(r, a1, -h), at(r, a1, h), at(rn, a1, h));
    }
}

}  // namespace

MeshData make_mesh(engine::MeshKind kind) {
    Builder b;
    switch (kind) {
        case engine::MeshKind::Box: box(b); break;
        case engine::MeshKind::Cylinder: cylinder(b); break;
        case engine::MeshKind::Sphere: sphere(b, 0.5f, 0); break;
        case engine::MeshKind::Wedge: wedge(b); break;
        case engine::MeshKind::Plane: b.quad({-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}); break;
        case engine::MeshKind::Capsule: sphere(b, 0.5f, 0.5f); break;
        case engine::MeshKind::Cone: cone(b); break;
        case engine::MeshKind::Tyre: tyre(b); break;
        case engine::MeshKind::None: break;
        default: mesh::vehicle_part(b, kind, 0); break;
    }
    return b.m;
}

namespace {

// The cuts of the curved kinds. Cylinders and cones take one of kAround; spheres and
// capsules one of kAround times one of kRings (pole to pole, even, so a capsule's
// hemispheres split at its middle), the two chosen apart: a tall crown needs more rings
// than segments round it. Cut 0 of each is the full mesh.
constexpr int kAround[] = {kFullAround, 24, 16, 12, 8, 6};
constexpr int kRings[] = {16, 12, 8, 6, 4};
constexpr int kAroundCuts = static_cast<int>(std::size(kAround));
constexpr int kRingCuts = static_cast<int>(std::size(kRings));

// The tyre: full tread, 6 lugs, and a plain drum once the grooves are under a pixel deep.
constexpr int kTyreLugs[] = {18, 6, 0};
// Radius of the curve on screen (px) each tyre cut is good up to: the 6 lugs once their
// outline is within a pixel or two of the full tread; the drum while the grooves, 0.07 of
// the tyre's 0.5 radius, stay under a pixel deep.
constexpr float kTyreBelow[] = {1e30f, 17, 6};
// The vehicle parts not lofted round Z take their two cuts below these radii of their
// bounds on screen (px): the coarsest has about half the full mesh's segments, the other
// two thirds.
constexpr float kPartBelow[mesh::kPartCuts] = {1e30f, 48, 24};

enum class Curve { None, Around, AroundAndRings, Tyre, Part };

Curve curve_of(engine::MeshKind kind) {
    switch (kind) {
        case engine::MeshKind::Cylinder:
        case engine::MeshKind::Cone: return Curve::Around;
        case engine::MeshKind::Sphere:
        case engine::MeshKind::Capsule: return Curve::AroundAndRings;
        case engine::MeshKind::Tyre: return Curve::Tyre;
        default: return mesh::vehicle_part_has_coarse(kind) ? Curve::Part : Curve::None;
    }
}

// The largest radius (px) a curve cut into `n` segments over a full turn may have on
// screen while its chords fall short of it by at most `budget` pixels.
float largest_radius(int n, float budget) { return budget / (1 - std::cos(kPi / static_cast<float>(n))); }

// The coarsest of `count` cuts (segments `seg`, finest first) good for a curve of
// radius `px` on screen.
int coarsest(const int* seg, int count, int turn, float px, float budget) {
    int best = 0;
    for (int i = 1; i < count; ++i)
        if (px <= largest_radius(seg[i] * turn, budget)) best = i;
    return best;
}

}  // namespace

int detail_count(engine::MeshKind kind) {
    switch (curve_of(kind)) {
        case Curve::Around: return kAroundCuts;
        case Curve::AroundAndRings: return kAroundCuts * kRingCuts;
        case Curve::Tyre: return static_cast<int>(std::size(kTyreLugs));
        case Curve::Part: return mesh::kPartCuts;
        case Curve::None: break;
    }
    return 1;
}

MeshDetail detail_for(engine::MeshKind kind, const engine::Mat4& model, float dist, float px_per_m) {
    const Curve curve = curve_of(kind);
    if (curve == Curve::None || dist <= 0) return MeshDetail::Full;
    const float sx = glm::length(Vec3(model[0])), sy = glm::length(Vec3(model[1])), sz = glm::length(Vec3(model[2]));
    // The parts reach into the unit cube's corners.
    const float mesh_radius = 0.8661f * std::max({sx, sy, sz});
    const float px = px_per_m / dist;  // a metre there
    // Radius of the curve round the Y axis and of the largest curve from pole to pole.
    const float round = 0.5f * std::max(sx, sz) * px, tall = std::max(round, 0.5f * sy * px);
    int cut = 0;
    switch (curve) {
        case Curve::Around:
            // A cone's faces meet at its tip with a normal each, so its segments show in
            // the shading as well as the outline: half the pixel.
            cut = coarsest(kAround, kAroundCuts, 1, round, kind == engine::MeshKind::Cone ? 0.5f : 1.0f);
            break;
        case Curve::AroundAndRings:
            // Half the pixel each way: a face falls short by the sum of the two.
            cut = coarsest(kAround, kAroundCuts, 1, round, 0.5f) * kRingCuts + coarsest(kRings, kRingCuts, 2, tall, 0.5f);
            break;
        case Curve::Tyre:
            for (int i = 1; i < static_cast<int>(std::size(kTyreBelow)); ++i)
                if (round < kTyreBelow[i]) cut = i;
            break;
        case Curve::Part:
            if (const mesh::RoundPart* r = mesh::round_part(kind)) {
                cut = coarsest(r->around, mesh::kPartCuts, 1, r->radius * std::max(sx, sy) * px, 1.0f);
            } else {
                for (int i = 1; i < mesh::kPartCuts; ++i)
                    if (mesh_radius * px < kPartBelow[i]) cut = i;
            }
            break;
        case Curve::None: break;
    }
    return static_cast<MeshDetail>(cut);
}

MeshData make_mesh(engine::MeshKind kind, MeshDetail detail) {
    const int d = static_cast<int>(detail);
    if (d == 0 || d >= detail_count(kind)) return make_mesh(kind);
    Builder b;
    switch (kind) {
        case engine::MeshKind::Cylinder: cylinder(b, kAround[d]); break;
        case engine::MeshKind::Cone: cone(b, kAround[d]); break;
        case engine::MeshKind::Sphere: sphere(b, 0.5f, 0, kAround[d / kRingCuts], kRings[d % kRingCuts]); break;
        case engine::MeshKind::Capsule: sphere(b, 0.5f, 0.5f, kAround[d / kRingCuts], kRings[d % kRingCuts]); break;
        case engine::MeshKind::Tyre:
            if (kTyreLugs[d] > 0)
                tyre(b, kTyreLugs[d]);
            else
                cylinder(b, 8);
            break;
        default: mesh::vehicle_part(b, kind, d); break;
    }
    return b.m;
}

}  // namespace app
