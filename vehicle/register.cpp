#include "vehicle/register.h"

#include "engine/core/schema.h"
#include "vehicle/ChaseCamera.h"
#include "vehicle/DrivingControls.h"
#include "vehicle/VehicleController.h"

namespace vehicle {

void register_vehicle_types() {
    engine::register_type<VehicleController>("VehicleController");
    engine::register_type<ChaseCamera>("ChaseCamera");
    engine::register_type<DrivingControls>("DrivingControls");
    engine::register_type<SteeringWheel>("SteeringWheel");
}

}  // namespace vehicle
