#pragma once
// An example army truck built in code: body, chassis collider, cab, four wheel markers
// ("WFL", "WFR", "WRL", "WRR" trigger boxes at the wheels) and a VehicleController.
// The same layout is content/prefabs/truck.json.

#include "engine/core/math.h"

namespace engine {
class World;
class SceneObject;
}  // namespace engine

namespace vehicle {

struct TruckOptions {
    engine::Vec3 position{0, 1.2f, 0};
    /// Heading in degrees about +Y (0 faces +Z).
    float heading = 0;
    const char* name = "Truck";
    /// Object tag of the truck root.
    const char* tag = "Player";
};

/// Builds the truck; returns its root (tagged options.tag, with RigidBody and
/// VehicleController).
engine::SceneObject& build_truck(engine::World& world, const TruckOptions& options = {});

}  // namespace vehicle
