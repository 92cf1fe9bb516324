#include "app/vehicle_link.h"

#include "app/autopilot.h"
#include "engine/core/world.h"

#if FIELDHAUL_HAVE_VEHICLE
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
        auto* vc = w.find_first<vehicle::VehicleController>();
        if (!vc || !vc->enabled()) return std::nullopt;
        VehicleInputs in;
        in.object = &vc->scene_object();
        in.throttle = &vc->throttle_input;
        in.brake = &vc->brake_input;
        in.steer = &vc->steer_input;
        in.handbrake = &vc->handbrake_input;
        in.speed_kmh = vc->speed();
        in.forward_kmh = vc->forward_speed();
        return in;
    };
}

#else

bool register_vehicle_package() { return false; }

bool vehicle_package_linked() { return false; }

VehicleFinder default_vehicle_finder() {
    return [](engine::World&) -> std::optional<VehicleInputs> { return std::nullopt; };
}

#endif

}  // namespace app
