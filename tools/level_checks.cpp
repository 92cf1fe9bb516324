#include "tools/level_checks.h"

#include "tools/level_support.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/objectives/FirstPoint.h"
#include "game/objectives/MyParking.h"
#include "game/objectives/Player_controller.h"
#include "game/objectives/Player_controllerFinal.h"
#include "game/objectives/Pointers.h"
#include "vehicle/VehicleController.h"

namespace tools {

namespace {

engine::Vec3 box_size(const engine::BoxCollider& b) { return glm::abs(b.size * b.transform().lossy_scale()); }

template <class Goal>
void collect(engine::World& w, std::vector<engine::SceneObject*>& out) {
    for (Goal* g : w.find_all<Goal>(true)) out.push_back(&g->scene_object());
}

}  // namespace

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
    // The largest body among the vehicles the levels drive (width across, length along).
    // Those are the ones of the highest drive priority: the others stand by while one of
    // them is out.
    const auto vehicles = world.find_all<vehicle::VehicleController>(true);
    int top = 0;
    for (const vehicle::VehicleController* v : vehicles) top = std::max(top, v->drive_priority);
    float width = 0, length = 0;
    std::string vehicle;
    for (vehicle::VehicleController* v : vehicles) {
        if (v->drive_priority < top) continue;
        auto* body = v->scene_object().get_component<engine::BoxCollider>();
        if (!body || body->is_trigger) continue;
        engine::Vec3 s = box_size(*body);
        if (s.x * s.z > width * length) width = s.x, length = s.z, vehicle = v->scene_object().name;
    }
    if (vehicle.empty()) return out;
    for (engine::SceneObject* o : parking_bays(world)) {
        for (engine::BoxCollider* b : o->get_components<engine::BoxCollider>()) {
            if (!b->is_trigger) continue;
            engine::Vec3 s = box_size(*b);
            if (s.x >= width && s.z >= length) continue;
            char msg[200];
            std::snprintf(msg, sizeof msg, "bay %.1f x %.1f m is smaller than the vehicle \"%s\" (%.1f x %.1f m)",
                          static_cast<double>(s.x), static_cast<double>(s.z), vehicle.c_str(),
                          static_cast<double>(width), static_cast<double>(length));
            out.push_back(object_fault(file, ids, *o, "BoxCollider.size", msg));
        }
    }
    return out;
}

}  // namespace tools
