#include "app/meshes.h"

#include <cmath>

#include "app/mesh_builder.h"
#include "engine/core/math.h"

namespace app {

namespace {

using engine::Vec2;
using engine::Vec3;
using mesh::Builder;
using mesh::kPi;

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

void disc(Builder& b, float y, float r, int seg, bool up) {
    Vec3 n(0, up ? 1.0f : -1.0f, 0);
    uint32_t c = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
    uint32_t first = 0;
    for (int i = 0; i <= seg; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(seg);
        uint32_t v = b.vertex({r * std::cos(a), y, r * std::sin(a)}, n, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        if (i == 0) first = v;
    }
    for (int i = 0; i < seg; ++i) {
        uint32_t v0 = first + static_cast<uint32_t>(i), v1 = v0 + 1;
        // Angle grows from +X toward +Z: seen from above that runs clockwise.
        if (up)
            b.tri(c, v1, v0);
        else
            b.tri(c, v0, v1);
    }
}

void cylinder(Builder& b, int seg = 32) {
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
    disc(b, 0.5f, 0.5f, seg, true);
    disc(b, -0.5f, 0.5f, seg, false);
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
            // Row j is above row j + 1.
            b.tri(a, a + 1, c + 1);
            b.tri(a, c + 1, c);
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

void cone(Builder& b, int seg = 32) {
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
    disc(b, -0.5f, 0.5f, seg, false);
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
        default: mesh::vehicle_part(b, kind, false); break;
    }
    return b.m;
}

namespace {

// Segments round the curve (and rings from pole to pole) at each detail, Full first.
struct Cuts {
    int around[4];
    int rings[4];
};

const Cuts* cuts_of(engine::MeshKind kind) {
    // At the largest size each is drawn at (app/render_queue.h) the cut surface stays
    // within a pixel of the true one.
    static const Cuts cylinder{{32, 16, 12, 8}, {}}, sphere{{32, 24, 16, 8}, {16, 12, 8, 6}},
        capsule{{32, 24, 12, 8}, {16, 12, 6, 4}}, cone{{32, 16, 12, 8}, {}};
    switch (kind) {
        case engine::MeshKind::Cylinder: return &cylinder;
        case engine::MeshKind::Sphere: return &sphere;
        case engine::MeshKind::Capsule: return &capsule;
        case engine::MeshKind::Cone: return &cone;
        default: return nullptr;
    }
}

}  // namespace

bool has_detail(engine::MeshKind kind, MeshDetail detail) {
    if (detail == MeshDetail::Full) return true;
    if (cuts_of(kind)) return true;
    if (detail != MeshDetail::Coarse) return false;
    return kind == engine::MeshKind::Tyre || mesh::vehicle_part_has_coarse(kind);
}

MeshData make_mesh(engine::MeshKind kind, MeshDetail detail) {
    // A level the kind lacks: the next finer one it has.
    while (detail != MeshDetail::Full && !has_detail(kind, detail)) detail = static_cast<MeshDetail>(static_cast<int>(detail) - 1);
    if (detail == MeshDetail::Full) return make_mesh(kind);
    Builder b;
    const int d = static_cast<int>(detail);
    if (const Cuts* c = cuts_of(kind)) {
        switch (kind) {
            case engine::MeshKind::Cylinder: cylinder(b, c->around[d]); break;
            case engine::MeshKind::Sphere: sphere(b, 0.5f, 0, c->around[d], c->rings[d]); break;
            case engine::MeshKind::Capsule: sphere(b, 0.5f, 0.5f, c->around[d], c->rings[d]); break;
            default: cone(b, c->around[d]); break;
        }
    } else if (kind == engine::MeshKind::Tyre) {
        tyre(b, 6);
    } else {
        mesh::vehicle_part(b, kind, true);
    }
    return b.m;
}

}  // namespace app
