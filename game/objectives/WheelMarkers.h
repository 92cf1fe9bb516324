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

/// Sets or clears the flag of the wheel that `tag` names; other tags change nothing.
inline void set_wheel_flag(const std::string& tag, bool inside, bool& front_left, bool& front_right, bool& rear_left,
                           bool& rear_right) {
    switch (wheel_of(tag)) {
        case Wheel::FrontLeft: front_left = inside; break;
        case Wheel::FrontRight: front_right = inside; break;
        case Wheel::RearLeft: rear_left = inside; break;
        case Wheel::RearRight: rear_right = inside; break;
        case Wheel::None: break;
    }
}

/// The vehicle the player drives (vehicle::driven_vehicle); a missing one is reported.
vehicle::VehicleController* find_vehicle(const engine::Behaviour& b);
/// The first active level controller of the scene; a missing one is reported.
Game_Controller* find_level_controller(const engine::Behaviour& b);
/// The live level controller (Game_Controller::Instance); a missing one is reported.
Game_Controller* live_level_controller(const engine::Behaviour& b);
/// Freezes (kinematic) or releases the vehicle's body; no vehicle, no change.
void freeze_vehicle(const engine::Behaviour& b, vehicle::VehicleController* v, bool frozen);
/// The closing steps of a goal: shows `go_next` and starts the goal's "Wait" sequence.
void show_next(engine::Behaviour& b, engine::SceneObject* go_next);
/// Releases the vehicle, then the closing steps (show_next).
void release_and_show_next(engine::Behaviour& b, vehicle::VehicleController* v, engine::SceneObject* go_next);
/// The end of "Wait": hides `go_next` and the goal itself.
void hide_goal(engine::Behaviour& b, engine::SceneObject* go_next);

}  // namespace game
