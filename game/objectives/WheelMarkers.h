#pragma once
// The wheel-marker rule: four small colliders at the vehicle's wheels, tagged "WFL",
// "WFR", "WRL" and "WRR". A zone counts the vehicle as parked when all four are inside
// its trigger volume at once.

#include <string>

namespace engine {
class Behaviour;
class SceneObject;
}  // namespace engine

namespace vehicle {
class VehicleController;
}

namespace game {

class Game_Controller;

enum class Wheel { None, FrontLeft, FrontRight, RearLeft, RearRight };

/// The wheel a marker tag names (compared exactly), or None.
inline Wheel wheel_of(const std::string& tag) {
    if (tag == "WFL") return Wheel::FrontLeft;
    if (tag == "WRL") return Wheel::RearLeft;
    if (tag == "WFR") return Wheel::FrontRight;
    if (tag == "WRR") return Wheel::RearRight;
    return Wheel::None;
}

/// The first active vehicle controller of the scene; a missing one is reported.
vehicle::VehicleController* find_vehicle(const engine::Behaviour& b);
/// The first active level controller of the scene; a missing one is reported.
Game_Controller* find_level_controller(const engine::Behaviour& b);
/// The live level controller (Game_Controller::Instance); a missing one is reported.
Game_Controller* live_level_controller(const engine::Behaviour& b);
/// Freezes (kinematic) or releases the vehicle's body; no vehicle, no change.
void freeze_vehicle(const engine::Behaviour& b, vehicle::VehicleController* v, bool frozen);

}  // namespace game
