#include "app/render_queue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>

namespace app {

using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

Frustum::Frustum(const Mat4& m) {
    // Rows of the matrix combined (Gribb and Hartmann); GLM is column-major.
    auto row = [&](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    planes_[0] = r3 + r0;
    planes_[1] = r3 - r0;
    planes_[2] = r3 + r1;
    planes_[3] = r3 - r1;
    planes_[4] = r3 + r2;
    planes_[5] = r3 - r2;
    for (Vec4& p : planes_) {
        float len = glm::length(Vec3(p));
        if (len > 0) p /= len;
    }
}

bool Frustum::sees(Vec3 c, float r) const {
    for (const Vec4& p : planes_)
        if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
}

bool Frustum::sees_along(Vec3 c, float r, Vec3 sweep) const {
    for (const Vec4& p : planes_)
        if (std::max(glm::dot(Vec3(p), c), glm::dot(Vec3(p), c + sweep)) + p.w < -r) return false;
    return true;
}

float mesh_bound_radius(engine::MeshKind kind) {
    switch (kind) {
        case engine::MeshKind::Box:
        case engine::MeshKind::Wedge:
        // The vehicle parts reach into the cube's corners or near them.
        case engine::MeshKind::Fuselage:
        case engine::MeshKind::FuselageGlass:
        case engine::MeshKind::Wing:
        case engine::MeshKind::Fin:
        case engine::MeshKind::Nacelle:
        case engine::MeshKind::Propeller:
        case engine::MeshKind::Star:
        case engine::MeshKind::Ring:
        case engine::MeshKind::Counterweight: return 0.8661f;
        case engine::MeshKind::Sphere: return 0.5f;
        case engine::MeshKind::Capsule: return 1.0f;
        case engine::MeshKind::None: return 0.0f;
        default: return 0.7072f;  // cylinder, cone, plane: radius 0.5, half height 0.5
    }
}

Aabb world_bounds(engine::MeshKind kind, const engine::Mat4& model) {
    // Every kind fits the unit cube about its origin, except the capsule (twice as tall)
    // and the plane (flat).
    Vec3 half = kind == engine::MeshKind::Capsule ? Vec3(0.5f, 1.0f, 0.5f)
                : kind == engine::MeshKind::Plane ? Vec3(0.5f, 0.0f, 0.5f)
                                                  : Vec3(0.5f);
    Vec3 c(model[3]);
    Vec3 e(0);
    for (int col = 0; col < 3; ++col) e += glm::abs(Vec3(model[col])) * half[col];
    return {c - e, c + e};
}

DrawItem make_item(engine::MeshKind mesh, const engine::Material* material, const Mat4& model, Vec3 eye) {
    DrawItem it;
    it.mesh = mesh;
    it.material = material;
    it.model = model;
    it.centre = Vec3(model[3]);
    float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
    it.radius = mesh_bound_radius(mesh) * scale;
    it.dist = std::max(0.0f, glm::length(it.centre - eye) - it.radius);
    it.mirrored = glm::determinant(glm::mat3(model)) < 0;
    Aabb b = world_bounds(mesh, model);
    it.top = b.max.y;
    it.bottom = b.min.y;
    it.floor = b.max.y - b.min.y < 0.2f && std::max(b.max.x - b.min.x, b.max.z - b.min.z) > 2.0f;
    return it;
}

std::vector<Batch> make_batches(std::vector<DrawItem>& items) {
    // Solids, then floors, then the terrain's hills.
    auto layer = [](const DrawItem& a) { return a.floor ? 1 : a.terrain ? 2 : 0; };
    auto key = [&](const DrawItem& a) {
        return std::make_tuple(layer(a), a.mesh, a.detail, reinterpret_cast<uintptr_t>(a.material), a.mirrored, a.unshadowed);
    };
    std::sort(items.begin(), items.end(), [&](const DrawItem& a, const DrawItem& b) {
        auto ka = key(a), kb = key(b);
        return ka != kb ? ka < kb : a.dist < b.dist;
    });
    std::vector<Batch> out;
    std::vector<float> nearest, top;
    std::vector<int> layers;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const DrawItem& it = items[static_cast<size_t>(i)];
        if (out.empty() || key(items[static_cast<size_t>(out.back().first)]) != key(it)) {
            out.push_back({it.mesh, it.material, it.mirrored, i, 0, it.detail, it.unshadowed, it.floor, it.texture});
            nearest.push_back(it.dist);
            top.push_back(it.top);
            layers.push_back(layer(it));
        }
        ++out.back().count;
        top.back() = std::max(top.back(), it.top);
    }
    std::vector<size_t> order(out.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Floors after the solids, the highest first (markings, roads, then the ground):
    // what stands on them has filled the depth buffer, so their hidden pixels are never
    // shaded. The terrain's hills after the floors: an apron or a road over them hides
    // far more of them than they hide of it. The standing things by program and
    // texture, then nearest first.
    auto state = [&](size_t i) { return std::make_tuple(out[i].unshadowed, out[i].texture != 0, out[i].texture); };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (layers[a] != layers[b]) return layers[a] < layers[b];
        if (layers[a] == 0 && state(a) != state(b)) return state(a) < state(b);
        return layers[a] == 1 ? top[a] > top[b] : nearest[a] < nearest[b];
    });
    std::vector<Batch> sorted;
    sorted.reserve(out.size());
    for (size_t i : order) sorted.push_back(out[i]);
    return sorted;
}

}  // namespace app
