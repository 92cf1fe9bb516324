/*
 * Finds parking bays too small for what has to park in them, and supplies the bay list and the
 * fault builder that the other level checks share. The bay check first measures the largest truck
 * the levels drive, then takes each bay in turn. If the bay's level places a vehicle of its own
 * with four wheel markers, the bay is held to the marker spans found under the same root;
 * otherwise it is held to the truck's body. The world is only read, and faults come back in bay
 * order.
 */
#include "tools/level_checks.h"

#include "tools/level_support.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/objectives/FirstPoint.h"
#include "game/objectives/MyParking.h"
#include "game/objectives/Player_controller.h"
#include "game/objectives/Player_controllerFinal.h"
#include "game/objectives/Pointers.h"
#include "game/level/VehicleStart.h"
#include "vehicle/VehicleController.h"

namespace tools {

namespace {

// World size along the box's own axes, so rotation plays no part. abs covers negative sizes and
// mirrored scales.
engine::Vec3 box_size(const engine::BoxCollider& b) { return glm::abs(b.size.get() * b.transform().lossy_scale()); }

// Appends the object of each `Goal` component without looking for repeats, so an object with two
// kinds of goal is listed twice.
template <class Goal>
void collect(engine::World& w, std::vector<engine::SceneObject*>& out) {
    for (Goal* g : w.find_all<Goal>(true)) out.push_back(&g->scene_object());
}

bool is_marker(const std::string& tag) { return tag == "WFL" || tag == "WFR" || tag == "WRL" || tag == "WRR"; }

// Searches every depth, also below a marker, but does not test `o` itself.
void markers_below(const engine::SceneObject& o, std::vector<const engine::SceneObject*>& out) {
    for (const engine::SceneObject* c : o.children()) {
        if (is_marker(c->tag)) out.push_back(c);
        markers_below(*c, out);
    }
}

/// Width and length of the rectangle the four markers of `owner` span, in its own frame.
struct Span {
    float width = 0, length = 0;
    std::string name;
};

// Needs exactly four markers. With any other count it returns false and leaves `out` untouched.
bool marker_span(const engine::SceneObject& owner, Span& out) {
    std::vector<const engine::SceneObject*> m;
    markers_below(owner, m);
    if (m.size() != 4) return false;
    // The bounds start inside out, so the first marker sets both. Markers at x -1 and 1, z -1.7
    // and 1.9 give a width of 2 and a length of 3.6.
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const engine::SceneObject* c : m) {
        // Measured in the owner's frame, so the way the vehicle or load is facing in the scene
        // does not change its span.
        engine::Vec3 l = owner.transform().inverse_transform_point(c->transform().position());
        lo = glm::min(lo, glm::vec2(l.x, l.z));
        hi = glm::max(hi, glm::vec2(l.x, l.z));
    }
    out = {hi.x - lo.x, hi.y - lo.y, owner.name};
    return true;
}

// An object without a parent is its own top.
const engine::SceneObject* top_of(const engine::SceneObject& o) {
    const engine::SceneObject* p = &o;
    while (p->parent()) p = p->parent();
    return p;
}

// Counts `root` as under itself, so a component sitting on the level root belongs to that level.
bool under(const engine::SceneObject& o, const engine::SceneObject& root) {
    for (const engine::SceneObject* p = &o; p; p = p->parent())
        if (p == &root) return true;
    return false;
}


}  // namespace

// Grouped by kind of goal, not in scene order. The checks that walk this list report their faults
// in the same order.
std::vector<engine::SceneObject*> parking_bays(engine::World& world) {
    std::vector<engine::SceneObject*> bays;
    collect<game::MyParking>(world, bays);
    collect<game::Player_controller>(world, bays);
    collect<game::Pointers>(world, bays);
    collect<game::Player_controllerFinal>(world, bays);
    collect<game::FirstPoint>(world, bays);
    return bays;
}

engine::SceneFault object_fault(const std::string& file, const engine::SceneIds& ids, const engine::SceneObject& o,
                                const std::string& field, const std::string& message) {
    engine::SceneFault f;
    f.file = file;
    f.kind = "object";
    f.id = ids.id_of(o);
    f.field = field;
    f.message = message;
    return f;
}

std::vector<engine::SceneFault> bay_faults(engine::World& world, const engine::SceneIds& ids, const std::string& file) {
    std::vector<engine::SceneFault> out;
    // Vehicles a level places itself, by the level root that places them.
    const auto starts = world.find_all<game::VehicleStart>(true);
    // Compares addresses. A start with no vehicle set matches nothing, as `v` is never null here.
    auto placed_by_a_level = [&](const vehicle::VehicleController* v) {
        return std::any_of(starts.begin(), starts.end(), [&](game::VehicleStart* s) { return s->vehicle.get() == v; });
    };
    // The largest body among the trucks the levels drive (width across, length along).
    // Those are the ones of the highest drive priority: the others stand by while one of
    // them is out.
    const auto vehicles = world.find_all<vehicle::VehicleController>(true);
    // Needs a pass of its own: the top priority must be known before any body is measured.
    // Starting at 0 means a vehicle with a negative priority is never measured.
    int top = 0;
    for (const vehicle::VehicleController* v : vehicles)
        if (!placed_by_a_level(v)) top = std::max(top, v->drive_priority);
    float width = 0, length = 0;
    std::string vehicle;
    for (vehicle::VehicleController* v : vehicles) {
        if (v->drive_priority < top || placed_by_a_level(v)) continue;
        auto* body = v->scene_object().get_component<engine::BoxCollider>();
        if (!body || body->is_trigger) continue;
        engine::Vec3 s = box_size(*body);
        // Largest by area, with both sides taken from the same truck: 2.5 x 8 (20) beats 3 x 6
        // (18). `vehicle` stays empty if no body was measured.
        if (s.x * s.z > width * length) width = s.x, length = s.z, vehicle = v->scene_object().name;
    }
    for (engine::SceneObject* o : parking_bays(world)) {
        // What a level of its own parks here: its vehicles' and loads' marker spans.
        const engine::SceneObject* root = top_of(*o);
        std::vector<Span> spans;
        for (game::VehicleStart* s : starts) {
            Span sp;
            if (under(s->scene_object(), *root) && s->vehicle && marker_span(s->vehicle->scene_object(), sp))
                spans.push_back(sp);
        }
        // Loads count only where the level's own vehicle gave a span. Without one, `spans` stays
        // empty and the bay is held to the truck below.
        if (!spans.empty()) {
            for (engine::RigidBody* rb : world.find_all<engine::RigidBody>(true)) {
                Span sp;
                const engine::SceneObject& load = rb->scene_object();
                // Vehicles are left out here because the starts above already added the level's
                // own.
                if (under(load, *root) && !load.get_component<vehicle::VehicleController>() && marker_span(load, sp))
                    spans.push_back(sp);
            }
        }
        for (engine::BoxCollider* b : o->get_components<engine::BoxCollider>()) {
            if (!b->is_trigger) continue;
            engine::Vec3 s = box_size(*b);
            char msg[200];
            if (!spans.empty()) {
                // One fitting span is enough, either way round, but the bay must be strictly
                // larger. Markers spanning 2 x 3.6 fit a 4 x 2.5 bay turned sideways.
                if (std::any_of(spans.begin(), spans.end(), [&](const Span& sp) {
                        return (s.x > sp.width && s.z > sp.length) || (s.z > sp.width && s.x > sp.length);
                    }))
                    continue;
                // Names the first span, which is a placed vehicle's because the starts are
                // gathered before the loads.
                std::snprintf(msg, sizeof msg, "bay %.1f x %.1f m holds the markers of nothing its level parks (\"%s\" spans %.1f x %.1f m)",
                              static_cast<double>(s.x), static_cast<double>(s.z), spans[0].name.c_str(),
                              static_cast<double>(spans[0].width), static_cast<double>(spans[0].length));
                out.push_back(object_fault(file, ids, *o, "BoxCollider.size", msg));
                continue;
            }
            // Unlike the markers, the truck is not tried sideways: a 9 x 3 bay fails a 2.5 x 8
            // truck. An equal size passes, and with no truck measured there is nothing to compare.
            if (vehicle.empty() || (s.x >= width && s.z >= length)) continue;
            std::snprintf(msg, sizeof msg, "bay %.1f x %.1f m is smaller than the vehicle \"%s\" (%.1f x %.1f m)",
                          static_cast<double>(s.x), static_cast<double>(s.z), vehicle.c_str(),
                          static_cast<double>(width), static_cast<double>(length));
            out.push_back(object_fault(file, ids, *o, "BoxCollider.size", msg));
        }
    }
    return out;
}

}  // namespace tools
