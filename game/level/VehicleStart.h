#pragma once
// Where a level puts a vehicle that the level controller does not place itself (the
// cargo plane, the forklift, a truck standing by): when the level's root comes out, the
// vehicle is moved to this object's position and heading and stopped there. A vehicle
// that is switched off in this level is left where it is.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "vehicle/VehicleController.h"

namespace game {

class VehicleStart : public engine::Behaviour {
public:
    /// The vehicle to place.
    engine::Ref<vehicle::VehicleController> vehicle;

    static void describe(engine::Schema<VehicleStart>& s);
    void start() override;
};

}  // namespace game
