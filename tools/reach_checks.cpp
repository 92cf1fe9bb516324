// Reachability of each level's bays and checkpoints in objective order (see level_checks.h).

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <cstdio>
#include <deque>

#include "engine/core/world.h"
#include "engine/ground/terrain.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/level/Game_Controller.h"
#include "game/level/VehicleStart.h"
#include "game/objectives/CheckpointController.h"
#include "game/objectives/FirstPoint.h"
#include "game/objectives/MyParking.h"
#include "game/objectives/Player_controller.h"
#include "game/objectives/Player_controllerFinal.h"
#include "game/objectives/Pointers.h"
#include "game/presentation/plsnetrigger.h"
#include "vehicle/VehicleController.h"
#include "tools/level_support.h"
#include "tools/level_checks.h"
#include "tools/turning_search.h"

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
    engine::Vec3 half = glm::abs(b.size.get() * t.lossy_scale()) * 0.5f;
    engine::Vec3 c = t.transform_point(b.center);
    engine::Vec3 up = t.rotation() * engine::Vec3(0, 1, 0);
    if (std::abs(up.y) < 0.9f) return std::nullopt;  // tipped over: leave it out
    float top = c.y + half.y, bottom = c.y - half.y;
    if (top < 0.3f || bottom > 2.5f) return std::nullopt;
    engine::Vec3 r = t.right(), f = t.forward();
    return Footprint{{c.x, c.z}, glm::normalize(engine::Vec2(r.x, r.z)), glm::normalize(engine::Vec2(f.x, f.z)),
                     {half.x, half.z}};
}

/// Marks the cells of `f` widened by `clearance` in `cells`.
void block(CellGrid& g, std::vector<uint8_t>& cells, const Footprint& f, float clearance) {
    engine::Vec2 ext = glm::abs(f.axis_x) * (f.half.x + clearance) + glm::abs(f.axis_z) * (f.half.y + clearance);
    int x0 = std::max(0, int((f.centre.x - ext.x - g.lo.x) / kCell)), x1 = std::min(g.w - 1, int((f.centre.x + ext.x - g.lo.x) / kCell));
    int z0 = std::max(0, int((f.centre.y - ext.y - g.lo.y) / kCell)), z1 = std::min(g.h - 1, int((f.centre.y + ext.y - g.lo.y) / kCell));
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            engine::Vec2 d = g.centre(z * g.w + x) - f.centre;
            if (std::abs(glm::dot(d, f.axis_x)) <= f.half.x + clearance && std::abs(glm::dot(d, f.axis_z)) <= f.half.y + clearance)
                cells[size_t(z * g.w + x)] = 1;
        }
}

void block(CellGrid& g, const Footprint& f) {
    block(g, g.blocked, f, kClearance);
    block(g, g.solid, f, 0);
}

/// A trigger box on the ground: centre, its own axes and half extents.
struct Area {
    engine::Vec2 centre{0}, axis_x{1, 0}, axis_z{0, 1}, half{0};
    bool contains(engine::Vec2 p) const {
        engine::Vec2 d = p - centre;
        return std::abs(glm::dot(d, axis_x)) <= half.x && std::abs(glm::dot(d, axis_z)) <= half.y;
    }
};

std::optional<Area> area_of(const engine::SceneObject& o) {
    for (engine::BoxCollider* b : o.get_components<engine::BoxCollider>()) {
        if (!b->is_trigger) continue;
        engine::Transform& t = b->transform();
        engine::Vec3 half = glm::abs(b->size.get() * t.lossy_scale()) * 0.5f;
        engine::Vec3 c = t.transform_point(b->center), r = t.right(), f = t.forward();
        return Area{{c.x, c.z}, glm::normalize(engine::Vec2(r.x, r.z)), glm::normalize(engine::Vec2(f.x, f.z)), {half.x, half.z}};
    }
    for (engine::SceneObject* c : o.children())
        if (auto a = area_of(*c)) return a;
    return std::nullopt;
}

bool is_bay(const engine::SceneObject& o) {
    return o.get_component<game::MyParking>() || o.get_component<game::Player_controller>() ||
           o.get_component<game::Pointers>() || o.get_component<game::Player_controllerFinal>() ||
           o.get_component<game::FirstPoint>();
}

/// What a goal shows when it completes (its goNext), or null.
engine::SceneObject* go_next(const engine::SceneObject& bay) {
    if (auto* g = bay.get_component<game::MyParking>()) return g->goNext.get();
    if (auto* g = bay.get_component<game::Player_controller>()) return g->goNext.get();
    if (auto* g = bay.get_component<game::Pointers>()) return g->goNext.get();
    if (auto* g = bay.get_component<game::FirstPoint>()) return g->goNext.get();
    return nullptr;
}

/// The step a reveal volume shows (its myobj), or the object itself.
engine::SceneObject* revealed(engine::SceneObject* o) {
    if (!o) return nullptr;
    if (auto* p = o->get_component<game::plsnetrigger>()) return p->myobj.get();
    return o;
}

void reveals_below(engine::SceneObject& o, std::vector<engine::SceneObject*>& out) {
    for (engine::SceneObject* c : o.children()) {
        if (auto* p = c->get_component<game::plsnetrigger>()) out.push_back(p->myobj.get());
        reveals_below(*c, out);
    }
}

void steps_below(engine::SceneObject& o, std::vector<engine::SceneObject*>& out) {
    for (engine::SceneObject* c : o.children()) {
        if (!c->active_self()) continue;
        if (is_bay(*c) || c->get_component<game::CheckpointController>()) out.push_back(c);
        else steps_below(*c, out);
    }
}

/// One place a level's objectives send the vehicle: a bay to park in or a checkpoint to
/// pass, with the object whose parts are out from then on.
struct Step {
    engine::SceneObject* target;
    bool park;
    engine::SceneObject* shown;
};

/// The level's places in the order its objectives show them: the goals and routes out
/// at the start, then what each one's goNext (through its reveal volume) shows.
std::vector<Step> steps_in_order(engine::SceneObject& root) {
    std::vector<Step> out;
    std::set<const engine::SceneObject*> seen;
    std::deque<std::pair<engine::SceneObject*, engine::SceneObject*>> open;  // (step, shown with)
    std::vector<engine::SceneObject*> first;
    steps_below(root, first);
    for (engine::SceneObject* f : first) open.emplace_back(f, &root);
    while (!open.empty()) {
        auto [o, shown] = open.front();
        open.pop_front();
        if (!o || !seen.insert(o).second) continue;
        if (is_bay(*o)) {
            out.push_back({o, true, shown});
            engine::SceneObject* next = revealed(go_next(*o));
            open.emplace_back(next, next);
        } else if (auto* route = o->get_component<game::CheckpointController>()) {
            engine::SceneObject* last = nullptr;
            for (auto& c : route->CheckpointsList)
                if (game::Checkpoint* cp = c.get()) out.push_back({last = &cp->scene_object(), false, shown});
            std::vector<engine::SceneObject*> next;
            if (last) reveals_below(*last, next);
            for (engine::SceneObject* n : next) open.emplace_back(n, n);
        } else {
            // A group shown at once: its goals and routes, in scene order.
            std::vector<engine::SceneObject*> inner;
            steps_below(*o, inner);
            for (engine::SceneObject* n : inner) open.emplace_back(n, o);
        }
    }
    return out;
}

/// The truck the levels drive, as the turning search sees it: the tightest turning
/// circle and the shortest body among the vehicles not placed by a level.
struct Truck {
    DriveShape shape;
    std::array<engine::Vec2, 4> markers{};  // wheel markers, vehicle frame (x across, z along)
};

Truck truck_of(engine::World& world) {
    Truck t;
    t.shape = {2.4f, 5.8f};
    t.markers = {engine::Vec2(-1, 1.9f), engine::Vec2(1, 1.9f), engine::Vec2(-1, -1.7f), engine::Vec2(1, -1.7f)};
    const auto starts = world.find_all<game::VehicleStart>(true);
    bool found = false;
    for (vehicle::VehicleController* v : world.find_all<vehicle::VehicleController>(true)) {
        if (std::any_of(starts.begin(), starts.end(), [&](game::VehicleStart* s) { return s->vehicle.get() == v; })) continue;
        auto* body = v->scene_object().get_component<engine::BoxCollider>();
        const float wheelbase = v->front_axle - v->rear_axle;
        const float lock = std::clamp(v->max_steer_angle, 5.0f, 60.0f) * 0.0174533f;
        if (!body || body->is_trigger || wheelbase <= 0) continue;
        const float radius = wheelbase / std::tan(lock);
        const float reach = std::max(0.5f, std::abs(body->size.get().z) / 2 - kClearance);
        const engine::Vec2 half = engine::Vec2(std::abs(body->size.get().x), std::abs(body->size.get().z)) / 2.0f - 0.1f;
        if (!found || radius < t.shape.turn_radius) {
            t.shape.turn_radius = radius;
            const float x = v->track_half_width;
            t.markers = {engine::Vec2(-x, v->front_axle), engine::Vec2(x, v->front_axle), engine::Vec2(-x, v->rear_axle),
                         engine::Vec2(x, v->rear_axle)};
        }
        t.shape.reach = found ? std::min(t.shape.reach, reach) : reach;
        t.shape.half_width = found ? std::min(t.shape.half_width, half.x) : half.x;
        t.shape.half_length = found ? std::min(t.shape.half_length, half.y) : half.y;
        found = true;
    }
    return t;
}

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
    const auto starts = world.find_all<game::VehicleStart>(true);
    const auto bays = parking_bays(world);
    const Truck truck = truck_of(world);
    char msg[240];

    // The grid round two places, blocked where the solids out by then stand (widened by
    // about half a truck) and where the ground is too steep or missing.
    auto grid_round = [&](engine::Vec2 a, engine::Vec2 b, engine::SceneObject* root,
                          const std::vector<engine::SceneObject*>& shown) {
        CellGrid g;
        g.cell = kCell;
        g.lo = glm::min(a, b) - engine::Vec2(kMargin);
        engine::Vec2 hi = glm::max(a, b) + engine::Vec2(kMargin);
        g.w = int((hi.x - g.lo.x) / kCell) + 1;
        g.h = int((hi.y - g.lo.y) / kCell) + 1;
        g.blocked.assign(size_t(g.w) * size_t(g.h), 0);
        g.solid = g.blocked;
        for (const Footprint& f : fixed) block(g, f);
        for (auto& [o, f] : level_solids) {
            if (!under(o, root)) continue;
            // Out from the start, or with a step shown since.
            engine::SceneObject* solid = o;
            bool out_now = shown_with(solid, root) || std::any_of(shown.begin(), shown.end(), [&](engine::SceneObject* s) {
                               return s != root && under(solid, s) && shown_with(solid, s);
                           });
            if (out_now) block(g, f);
        }
        if (!terrains.empty())
            for (int c = 0; c < g.w * g.h; ++c) {
                engine::Vec2 p = g.centre(c);
                std::optional<float> h0, h1, h2;
                for (const engine::Terrain* t : terrains) {
                    if (!t->valid()) continue;
                    h0 = h0 ? h0 : t->height_at(engine::Vec3(p.x, 0, p.y));
                    h1 = h1 ? h1 : t->height_at(engine::Vec3(p.x + kCell, 0, p.y));
                    h2 = h2 ? h2 : t->height_at(engine::Vec3(p.x, 0, p.y + kCell));
                }
                if (!h0 || !h1 || !h2 || std::abs(*h1 - *h0) > 0.3f * kCell || std::abs(*h2 - *h0) > 0.3f * kCell)
                    g.blocked[size_t(c)] = 1;
            }
        return g;
    };

    for (size_t i = 0; i < gc->Levels.size() && i < gc->StartPosition.size(); ++i) {
        engine::SceneObject* root = gc->Levels[i].get();
        engine::SceneObject* start = gc->StartPosition[i].get();
        if (!root || !start) continue;
        // A level that places a vehicle of its own (the plane, the forklift) is searched
        // cell by cell: its bays may be a pallet's, and its turning circle is its own.
        const bool by_truck = std::none_of(starts.begin(), starts.end(),
                                           [&](game::VehicleStart* s) { return under(&s->scene_object(), root); });
        std::vector<Step> steps = steps_in_order(*root);
        // Bays no objective leads to are still checked, from the start.
        for (engine::SceneObject* b : bays)
            if (under(b, root) && std::none_of(steps.begin(), steps.end(), [&](const Step& s) { return s.target == b; }))
                steps.push_back({b, true, nullptr});
        const engine::Vec3 s3 = start->transform().position();
        const engine::Vec3 sf = start->transform().forward();
        const int start_heading = (int(std::lround(std::atan2(sf.x, sf.z) / (2 * 3.14159265f / 16))) + 16) % 16;
        std::vector<DrivePose> from = {{{s3.x, s3.z}, start_heading}};
        engine::Vec2 from_at(s3.x, s3.z);
        std::vector<engine::SceneObject*> shown = {root};
        bool first_leg = true;
        for (const Step& step : steps) {
            if (!step.shown) {  // a bay on no objective's way: from the start
                from = {{{s3.x, s3.z}, start_heading}};
                from_at = {s3.x, s3.z};
                first_leg = true;
            } else if (std::find(shown.begin(), shown.end(), step.shown) == shown.end()) {
                shown.push_back(step.shown);
            }
            std::optional<Area> area = area_of(*step.target);
            engine::Vec3 p3 = step.target->transform().position();
            engine::Vec2 to = area ? area->centre : engine::Vec2(p3.x, p3.z);
            CellGrid grid = grid_round(from_at, to, root, shown);
            const bool plain = search_cells(grid, from_at, to, 2.5f * kCell);
            bool turned = true;
            std::optional<DrivePose> there;
            if (plain && by_truck && area) {
                auto goal = [&](const DrivePose& p) {
                    const engine::Vec2 f = p.forward(), r(f.y, -f.x);
                    if (!step.park) return area->contains(p.at);
                    return std::all_of(truck.markers.begin(), truck.markers.end(),
                                       [&](engine::Vec2 m) { return area->contains(p.at + r * m.x + f * m.y); });
                };
                there = search_turning(grid, from, truck.shape, goal);
                turned = there.has_value();
            }
            const char* what = step.park ? "bay" : "checkpoint";
            char where[80];
            if (first_leg) std::snprintf(where, sizeof where, "the start at (%.1f, %.1f)", double(s3.x), double(s3.z));
            else std::snprintf(where, sizeof where, "the step before it at (%.1f, %.1f)", double(from_at.x), double(from_at.y));
            if (!plain) {
                std::snprintf(msg, sizeof msg, "level %zu: the %s at (%.1f, %.1f) cannot be reached from %s", i, what,
                              double(to.x), double(to.y), where);
                out.push_back(object_fault(file, ids, *step.target, "transform.position", msg));
            } else if (!turned) {
                std::snprintf(msg, sizeof msg,
                              "level %zu: the %s at (%.1f, %.1f) cannot be reached from %s with a turning circle of %.1f m",
                              i, what, double(to.x), double(to.y), where, double(truck.shape.turn_radius));
                out.push_back(object_fault(file, ids, *step.target, "transform.position", msg));
            }
            // The next leg starts where this one ended (or would have).
            from_at = to;
            if (there) {
                from = {*there};
            } else {
                from.clear();
                const engine::Vec2 axis = area ? area->axis_z : engine::Vec2(0, 1);
                const int h = (int(std::lround(std::atan2(axis.x, axis.y) / (2 * 3.14159265f / 16))) + 16) % 16;
                from = {{to, h}, {to, (h + 8) % 16}};
            }
            first_leg = false;
        }
    }
    return out;
}

}  // namespace tools
