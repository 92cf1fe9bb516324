/*
 * Binds seven component classes to string names through engine::register_type, all in one
 * function. Each string repeats its class name exactly, so renaming a class without its string
 * leaves the two out of step.
 */
#include "vehicle/register.h"

#include "engine/core/schema.h"
#include "vehicle/ChaseCamera.h"
#include "vehicle/DrivingControls.h"
#include "vehicle/EngineSound.h"
#include "vehicle/ForkliftMast.h"
#include "vehicle/VehicleController.h"

namespace vehicle {

void register_vehicle_types() {
    engine::register_type<VehicleController>("VehicleController");
    engine::register_type<ChaseCamera>("ChaseCamera");
    engine::register_type<DrivingControls>("DrivingControls");
    engine::register_type<SteeringWheel>("SteeringWheel");
    engine::register_type<ForkliftMast>("ForkliftMast");
    engine::register_type<ForkControls>("ForkControls");
    engine::register_type<EngineSound>("EngineSound");
}

}  // namespace vehicle
