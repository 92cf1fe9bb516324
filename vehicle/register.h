#pragma once

namespace vehicle {
/// Registers VehicleController, ChaseCamera, DrivingControls and SteeringWheel under
/// their scene-file names. Safe to call more than once.
void register_vehicle_types();
}  // namespace vehicle
