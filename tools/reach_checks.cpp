// Reachability of each level's bays from its start (see level_checks.h).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

#include "engine/core/world.h"
#include "engine/ground/terrain.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/level/Game_Controller.h"
#include "tools/level_support.h"
#include "tools/level_checks.h"

namespace tools {

namespace {

constexpr float kCell = 0.5f;
// A little under half a truck's width: the search stays optimistic (a gate the width
// of the truck plus 0.6 m stays open), so a fault is a bay that no truck can reach.
constexpr float kClearance = 1.0f;
constexpr float kMargin = 30.0f;

bool under(const engine::SceneObject* o, const engine::SceneObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

/// Active from `o` up to (not including) `root`: part of the level once it is shown.
bool shown_with(const engine::SceneObject* o, const engine::SceneObject* root) {
    for (; o && o != root; o = o->parent())
        if (!o->active_self()) return false;
    return true;
}

struct Footprint {
    engine::Vec2 centre, axis_x, axis_z, half;
};

/// The part of a solid box a truck's body would strike: above the wheels' reach and
/// below the roof of the cab.
std::optional<Footprint> footprint(const engine::BoxCollider& b) {
    engine::Transform& t = b.transform();
    engine::Vec3 half = glm::abs(b.size * t.lossy_scale()) * 0.5f;
    engine::Vec3 c = t.transform_point(b.center);
    engine::Vec3 up = t.rotation() * engine::Vec3(0, 1, 0);
    if (std::abs(up.y) < 0.9f) return std::nullopt;  // tipped over: leave it out
    float top = c.y + half.y, bottom = c.y - half.y;
    if (top < 0.3f || bottom > 2.5f) return std::nullopt;
    engine::Vec3 r = t.right(), f = t.forward();
    return Footprint{{c.x, c.z}, glm::normalize(engine::Vec2(r.x, r.z)), glm::normalize(engine::Vec2(f.x, f.z)),
                     {half.x, half.z}};
}

struct Grid {
    engine::Vec2 lo;
    int w = 0, h = 0;
    std::vector<uint8_t> blocked;
    int index(engine::Vec2 p) const {
        int x = int(std::floor((p.x - lo.x) / kCell)), z = int(std::floor((p.y - lo.y) / kCell));
        if (x < 0 || z < 0 || x >= w || z >= h) return -1;
        return z * w + x;
    }
    engine::Vec2 centre(int i) const { return lo + engine::Vec2(float(i % w) + 0.5f, float(i / w) + 0.5f) * kCell; }
    void block(const Footprint& f) {
        engine::Vec2 ext = glm::abs(f.axis_x) * (f.half.x + kClearance) + glm::abs(f.axis_z) * (f.half.y + kClearance);
        int x0 = std::max(0, int((f.centre.x - ext.x - lo.x) / kCell)), x1 = std::min(w - 1, int((f.centre.x + ext.x - lo.x) / kCell));
        int z0 = std::max(0, int((f.centre.y - ext.y - lo.y) / kCell)), z1 = std::min(h - 1, int((f.centre.y + ext.y - lo.y) / kCell));
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                engine::Vec2 d = centre(z * w + x) - f.centre;
                if (std::abs(glm::dot(d, f.axis_x)) <= f.half.x + kClearance &&
                    std::abs(glm::dot(d, f.axis_z)) <= f.half.y + kClearance)
                    blocked[size_t(z * w + x)] = 1;
            }
    }
};

}  // namespace

std::vector<engine::SceneFault> reach_faults(engine::World& world, const engine::SceneIds& ids, const std::string& file) {
    std::vector<engine::SceneFault> out;
    auto* gc = world.find_first<game::Game_Controller>(true);
    if (!gc) return out;
    std::vector<engine::SceneObject*> roots;
    for (auto& r : gc->Levels)
        if (r) roots.push_back(r.get());
    auto in_a_level = [&](const engine::SceneObject* o) {
        return std::any_of(roots.begin(), roots.end(), [&](auto* r) { return under(o, r); });
    };
    // Fixed solids outside every level (a body's parts move, so they are left out).
    std::vector<Footprint> fixed;
    std::vector<std::pair<engine::SceneObject*, Footprint>> level_solids;
    for (engine::BoxCollider* b : world.find_all<engine::BoxCollider>(true)) {
        if (b->is_trigger || !b->enabled) continue;
        auto f = footprint(*b);
        if (!f) continue;
        engine::SceneObject& o = b->scene_object();
        if (in_a_level(&o)) level_solids.emplace_back(&o, *f);
        else if (!b->attached_rigidbody() && shown_with(&o, nullptr)) fixed.push_back(*f);
    }
    const auto terrains = world.find_all<engine::Terrain>(true);
    auto bays = parking_bays(world);
    char msg[200];
    for (size_t i = 0; i < gc->Levels.size() && i < gc->StartPosition.size(); ++i) {
        engine::SceneObject* root = gc->Levels[i].get();
        engine::SceneObject* start = gc->StartPosition[i].get();
        if (!root || !start) continue;
        std::vector<engine::SceneObject*> goals;
        for (engine::SceneObject* b : bays)
            if (under(b, root)) goals.push_back(b);
        if (goals.empty()) continue;
        engine::Vec3 s3 = start->transform().position();
        engine::Vec2 lo(s3.x, s3.z), hi = lo;
        for (auto* g : goals) {
            engine::Vec3 p = g->transform().position();
            lo = glm::min(lo, engine::Vec2(p.x, p.z));
            hi = glm::max(hi, engine::Vec2(p.x, p.z));
        }
        Grid grid;
        grid.lo = lo - engine::Vec2(kMargin);
        grid.w = int((hi.x - lo.x + 2 * kMargin) / kCell) + 1;
        grid.h = int((hi.y - lo.y + 2 * kMargin) / kCell) + 1;
        grid.blocked.assign(size_t(grid.w) * size_t(grid.h), 0);
        for (const Footprint& f : fixed) grid.block(f);
        for (auto& [o, f] : level_solids)
            if (under(o, root) && shown_with(o, root)) grid.block(f);
        // Ground too steep to climb, or off every height field.
        if (!terrains.empty())
            for (int c = 0; c < grid.w * grid.h; ++c) {
                engine::Vec2 p = grid.centre(c);
                std::optional<float> h0, h1, h2;
                for (const engine::Terrain* t : terrains) {
                    if (!t->valid()) continue;
                    h0 = h0 ? h0 : t->height_at(engine::Vec3(p.x, 0, p.y));
                    h1 = h1 ? h1 : t->height_at(engine::Vec3(p.x + kCell, 0, p.y));
                    h2 = h2 ? h2 : t->height_at(engine::Vec3(p.x, 0, p.y + kCell));
                }
                if (!h0 || !h1 || !h2 || std::abs(*h1 - *h0) > 0.3f * kCell || std::abs(*h2 - *h0) > 0.3f * kCell)
                    grid.blocked[size_t(c)] = 1;
            }
        // From the start (or the nearest free cell round it), four ways.
        std::vector<uint8_t> seen(grid.blocked.size(), 0);
        std::deque<int> open;
        for (int dz = -4; dz <= 4 && open.empty(); ++dz)
            for (int dx = -4; dx <= 4; ++dx) {
                int k = grid.index(engine::Vec2(s3.x, s3.z) + engine::Vec2(float(dx), float(dz)) * kCell);
                if (k >= 0 && !grid.blocked[size_t(k)]) {
                    seen[size_t(k)] = 1;
                    open.push_back(k);
                    break;
                }
            }
        while (!open.empty()) {
            int k = open.front();
            open.pop_front();
            int x = k % grid.w, z = k / grid.w;
            const int nx[4] = {x - 1, x + 1, x, x}, nz[4] = {z, z, z - 1, z + 1};
            for (int n = 0; n < 4; ++n) {
                if (nx[n] < 0 || nz[n] < 0 || nx[n] >= grid.w || nz[n] >= grid.h) continue;
                int m = nz[n] * grid.w + nx[n];
                if (seen[size_t(m)] || grid.blocked[size_t(m)]) continue;
                seen[size_t(m)] = 1;
                open.push_back(m);
            }
        }
        for (engine::SceneObject* g : goals) {
            engine::Vec3 p = g->transform().position();
            bool reached = false;
            for (int dz = -2; dz <= 2 && !reached; ++dz)
                for (int dx = -2; dx <= 2 && !reached; ++dx) {
                    int k = grid.index(engine::Vec2(p.x, p.z) + engine::Vec2(float(dx), float(dz)) * kCell);
                    reached = k >= 0 && seen[size_t(k)];
                }
            if (reached) continue;
            std::snprintf(msg, sizeof msg, "level %zu: the bay at (%.1f, %.1f) cannot be reached from the start at (%.1f, %.1f)", i,
                          double(p.x), double(p.z), double(s3.x), double(s3.z));
            out.push_back(object_fault(file, ids, *g, "transform.position", msg));
        }
    }
    return out;
}

}  // namespace tools
