/*
 * Flattens the live scene into planner input: collider footprints become oriented boxes on the x/z
 * plane, and a vehicle's solid boxes and wheel markers become its outline and turning circle.
 * Obstacle footprints take their yaw from pose_of, so they share one heading convention with
 * vehicle poses. shape_of must collect the markers before it asks for the wheelbase, which is
 * measured from them.
 */
#include "app/planning/scene_view.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace app::planning {

namespace {

bool under(const engine::SceneObject& o, const engine::SceneObject& ancestor) {
    for (const engine::SceneObject* p = &o; p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

bool is_marker(const std::string& tag) { return tag == "WFL" || tag == "WFR" || tag == "WRL" || tag == "WRR"; }

void markers_below(const engine::SceneObject& o, const engine::Transform& root, std::vector<glm::vec2>& out) {
    for (engine::SceneObject* c : o.children()) {
        // An inactive child is skipped together with everything below it.
        if (!c->active_in_hierarchy()) continue;
        if (is_marker(c->tag)) {
            auto* col = c->get_component<engine::Collider>();
            // The collider's centre is preferred to the object's position. The result is stored as
            // (x, z), so a marker's .y is its place along the vehicle.
            engine::Vec3 w = col ? c->transform().transform_point(col->center) : c->transform().position();
            engine::Vec3 l = root.inverse_transform_point(w);
            out.push_back({l.x, l.z});
        }
        markers_below(*c, root, out);
    }
}

}  // namespace

Pose pose_of(const engine::Transform& t) {
    engine::Vec3 p = t.position(), f = t.forward();
    // atan2 takes x first so that 0 faces +z: a forward of (1, 0, 0) gives pi/2.
    return {p.x, p.z, std::atan2(f.x, f.z)};
}

bool footprint_of(const engine::Collider& c, Box2& out) {
    const engine::Transform& t = c.transform();
    engine::Vec3 s = glm::abs(t.lossy_scale());
    engine::Vec3 centre = t.transform_point(c.center);
    out.centre = {centre.x, centre.z};
    out.yaw = pose_of(t).heading;
    if (auto* b = dynamic_cast<const engine::BoxCollider*>(&c)) {
        out.half = {std::abs(b->size.get().x) * s.x / 2, std::abs(b->size.get().z) * s.z / 2};
        // A box tipped on its side is rare in the scenes; its upright extent is enough.
        return true;
    }
    float r = 0;
    // A round collider becomes a square of side 2r, with r scaled by the largest axis: radius 0.5
    // at scale (1, 3, 2) gives half extents of 1.5.
    if (auto* sp = dynamic_cast<const engine::SphereCollider*>(&c)) r = sp->radius * std::max({s.x, s.y, s.z});
    else if (auto* cap = dynamic_cast<const engine::CapsuleCollider*>(&c)) r = cap->radius * std::max({s.x, s.y, s.z});
    else return false;
    out.half = {r, r};
    return true;
}

std::vector<Box2> obstacles_for(engine::World& world, const engine::SceneObject& vehicle) {
    std::vector<Box2> out;
    for (engine::Collider* c : world.find_all<engine::Collider>()) {
        if (!c->live()) continue;
        const engine::SceneObject& o = c->scene_object();
        if (under(o, vehicle)) continue;
        bool fatal = o.tag == "Fail" || o.tag == "Human";
        if (c->is_trigger && !fatal) continue;
        // Walkers and traffic move; a plan around where they stand now would not help.
        if (engine::RigidBody* rb = c->attached_rigidbody(); rb && !under(rb->scene_object(), vehicle)) continue;
        Box2 b;
        if (!footprint_of(*c, b)) continue;
        if (b.half.x > 60 || b.half.y > 60) continue;  // the ground
        // Overhead (a roof on posts): only its posts are in the way.
        engine::Vec3 lo = c->transform().transform_point(c->center);
        if (auto* bx = dynamic_cast<engine::BoxCollider*>(c))
            lo.y -= std::abs(bx->size.get().y * c->transform().lossy_scale().y) / 2;
        // For a box lo.y is its underside, for other shapes the centre. An upright box 1 m high
        // centred at y = 4 starts at 3.5 and is dropped; centred at 3.7 it starts at 3.2 and
        // stays.
        if (lo.y > 3.3f) continue;
        if (fatal) b.half += glm::vec2(1.0f);  // keep well clear of what ends the level
        out.push_back(b);
    }
    return out;
}

float wheelbase_of(const VehicleShape& v) {
    if (v.markers.size() != 4) return 3.6f;
    float zmax = -1e9f, zmin = 1e9f;
    for (auto& m : v.markers) zmax = std::max(zmax, m.y), zmin = std::min(zmin, m.y);
    return std::max(1.0f, zmax - zmin);
}

VehicleShape shape_of(const engine::SceneObject& vehicle, float max_steer_degrees) {
    VehicleShape v;
    const engine::Transform& t = vehicle.transform();
    // Every solid box of the body: a plane's wings reach far beyond its fuselage.
    bool first = true;
    for (engine::BoxCollider* body : vehicle.get_components<engine::BoxCollider>()) {
        if (body->is_trigger) continue;
        float hw = std::abs(body->center.get().x) + std::abs(body->size.get().x) / 2;
        float front = body->center.get().z + std::abs(body->size.get().z) / 2, rear = std::abs(body->size.get().z) / 2 - body->center.get().z;
        // The first solid box replaces the struct's defaults; taking the maximum from the start
        // would never let a small vehicle be narrower than those. With no solid box the defaults
        // remain.
        v.half_width = first ? hw : std::max(v.half_width, hw);
        v.front = first ? front : std::max(v.front, front);
        v.rear = first ? rear : std::max(v.rear, rear);
        first = false;
    }
    markers_below(vehicle, t, v.markers);
    float wheelbase = wheelbase_of(v);
    // Steering below 10 degrees counts as 10, as a tangent near zero would blow the radius up. A
    // 3.6 m wheelbase at 30 degrees gives 1.15 * 3.6 / 0.577, about 7.2 m.
    v.turn_radius = 1.15f * wheelbase / std::tan(std::max(10.0f, max_steer_degrees) * 0.0174533f);
    return v;
}

}  // namespace app::planning
