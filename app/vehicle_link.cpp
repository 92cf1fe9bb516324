/*
 * Joins the program to the vehicle package through free functions whose bodies are chosen at
 * compile time by FIELDHAUL_HAVE_VEHICLE. With the package, they find the driven vehicle, or a
 * component on an object or its ancestors, and copy its state into plain structs or hand out
 * pointers to its inputs. Without it, the same functions answer false, null, none or an empty
 * name, so callers need no conditional code. Nothing is cached here: every query looks the vehicle
 * up again.
 */
#include "app/vehicle_link.h"

#include <algorithm>
#include <cmath>

#include "app/autopilot.h"
#include "engine/core/world.h"

#if FIELDHAUL_HAVE_VEHICLE
#include "vehicle/DrivingControls.h"
#include "vehicle/ForkliftMast.h"
#include "vehicle/VehicleController.h"
#include "vehicle/register.h"
#endif

namespace app {

#if FIELDHAUL_HAVE_VEHICLE

bool register_vehicle_package() {
    vehicle::register_vehicle_types();
    return true;
}

bool vehicle_package_linked() { return true; }

VehicleFinder default_vehicle_finder() {
    return [](engine::World& w) -> std::optional<VehicleInputs> {
        auto* vc = vehicle::driven_vehicle(w);
        if (!vc || !vc->enabled()) return std::nullopt;
        VehicleInputs in;
        in.object = &vc->scene_object();
        // The four inputs are addresses of the controller's own fields, so writing through them
        // drives the vehicle. They hold only while the controller lives, whereas the speeds below
        // are copies from the moment of the call.
        in.throttle = &vc->throttle_input;
        in.brake = &vc->brake_input;
        in.steer = &vc->steer_input;
        in.handbrake = &vc->handbrake_input;
        in.speed_kmh = vc->speed();
        in.forward_kmh = vc->forward_speed();
        in.max_steer_degrees = vc->max_steer_angle;
        in.front_axle = vc->front_axle;
        in.rear_axle = vc->rear_axle;
        in.rear_steer = vc->steer_axle == 1;
        in.can_reverse = vc->reverse_top_speed > 0;
        in.spool_seconds = std::max(0.0f, vc->spool_time);
        in.held = vc->held;
        // The plane and the forklift have their apron and yard to themselves.
        in.follows_roads = vc->steer_axle == 0 && vc->spool_time <= 0;
        // Only an enabled mast on the vehicle's own object counts; otherwise the lift and fork
        // fields keep their defaults.
        if (auto* mast = vc->scene_object().get_component<vehicle::ForkliftMast>(); mast && mast->enabled()) {
            in.lift = &mast->lift_input;
            in.fork_height = mast->height();
            if (engine::SceneObject* f = mast->forks.get()) in.fork_z = f->transform().local_position().z;
        }
        return in;
    };
}

bool is_vehicle(const engine::SceneObject& o) { return o.get_component<vehicle::VehicleController>() != nullptr; }

std::optional<VehicleReadout> vehicle_readout_of(const engine::SceneObject& o) {
    auto* vc = o.get_component_in_parent<vehicle::VehicleController>();
    if (!vc || !vc->enabled()) return std::nullopt;
    VehicleReadout r;
    // The greater of engine load and pedal, each limited to 0..1. The pedal counts by size, so
    // load 0.3 with throttle -0.8 in reverse gives 0.8.
    r.load = std::max(std::clamp(vc->engine_load(), 0.0f, 1.0f), std::clamp(std::abs(vc->throttle_input), 0.0f, 1.0f));
    r.speed_kmh = vc->speed();
    r.wheels_on_ground = vc->wheels_on_ground();
    r.track_half_width = std::max(vc->track_half_width, vc->front_track_half_width);
    r.front_axle = vc->front_axle;
    r.rear_axle = vc->rear_axle;
    return r;
}

std::string driven_vehicle_name(engine::World& w) {
    auto* vc = vehicle::driven_vehicle(w);
    // Enabled is not asked here, while driven_vehicle_object gives null for a disabled controller.
    return vc ? vc->scene_object().name : std::string();
}

engine::SceneObject* driven_vehicle_object(engine::World& w) {
    auto* vc = vehicle::driven_vehicle(w);
    return vc && vc->enabled() ? &vc->scene_object() : nullptr;
}

engine::Behaviour* steering_wheel_under(engine::SceneObject& o) {
    auto* w = o.get_component_in_parent<vehicle::SteeringWheel>();
    return w && w->shown() && w->enabled() ? w : nullptr;
}

void steering_wheel_begin(engine::Behaviour& wheel, engine::Vec2 p, engine::Vec2 centre) {
    // The caller holds a plain Behaviour, so the cast finds the wheel again; any other type makes
    // the call do nothing.
    if (auto* w = dynamic_cast<vehicle::SteeringWheel*>(&wheel)) w->begin_drag(p, centre);
}

void steering_wheel_drag(engine::Behaviour& wheel, engine::Vec2 p) {
    if (auto* w = dynamic_cast<vehicle::SteeringWheel*>(&wheel)) w->drag_to(p);
}

void steering_wheel_end(engine::Behaviour& wheel) {
    if (auto* w = dynamic_cast<vehicle::SteeringWheel*>(&wheel)) w->end_drag();
}

#else

bool register_vehicle_package() { return false; }

std::optional<VehicleReadout> vehicle_readout_of(const engine::SceneObject&) { return std::nullopt; }
std::string driven_vehicle_name(engine::World&) { return {}; }
engine::SceneObject* driven_vehicle_object(engine::World&) { return nullptr; }

engine::Behaviour* steering_wheel_under(engine::SceneObject&) { return nullptr; }
void steering_wheel_begin(engine::Behaviour&, engine::Vec2, engine::Vec2) {}
void steering_wheel_drag(engine::Behaviour&, engine::Vec2) {}
void steering_wheel_end(engine::Behaviour&) {}

bool vehicle_package_linked() { return false; }

bool is_vehicle(const engine::SceneObject&) { return false; }

VehicleFinder default_vehicle_finder() {
    // The finder stays callable and finds nothing, so callers need not test for an empty function.
    return [](engine::World&) -> std::optional<VehicleInputs> { return std::nullopt; };
}

#endif

}  // namespace app
