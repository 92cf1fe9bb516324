#pragma once
// What the program uses of the vehicle package, in one place: the package is linked in
// once it has an implementation (the build probes for it), and runs without it before.

#include <optional>
#include <string>

#include "engine/core/math.h"

namespace engine {
class World;
class SceneObject;
class Behaviour;
}  // namespace engine

namespace app {

/// What the look of a vehicle follows: its engine's work and its motion.
struct VehicleReadout {
    float load = 0;       // 0 idle .. 1 full throttle
    float speed_kmh = 0;
    int wheels_on_ground = 0;
    /// Where its wheels stand, m from its origin: half the widest track, the axles.
    float track_half_width = 0, front_axle = 0, rear_axle = 0;
};
/// The readout of the vehicle `o` belongs to (itself or its nearest ancestor); none
/// when it belongs to none (or the package is not linked in).
std::optional<VehicleReadout> vehicle_readout_of(const engine::SceneObject& o);

/// Registers the vehicle package's types when it is linked in; false otherwise.
bool register_vehicle_package();

/// Name of the vehicle the player drives now ("" when none is out or the package is
/// not linked in).
std::string driven_vehicle_name(engine::World& world);

/// The vehicle the player drives now (null when none, or when the package is not linked in).
engine::SceneObject* driven_vehicle_object(engine::World& world);

/// The steering wheel on `o` or its nearest ancestor, shown; null when none (or when
/// the package is not linked in).
engine::Behaviour* steering_wheel_under(engine::SceneObject& o);
/// Pointer went down on the wheel at `p`, the wheel's centre at `centre` (pixels, y up).
void steering_wheel_begin(engine::Behaviour& wheel, engine::Vec2 p, engine::Vec2 centre);
void steering_wheel_drag(engine::Behaviour& wheel, engine::Vec2 p);
void steering_wheel_end(engine::Behaviour& wheel);

}  // namespace app
