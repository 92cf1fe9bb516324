/*
 * Assembles a drivable truck in a world: a root object carrying the chassis box, rigid body and
 * VehicleController, with the cab and four wheel markers as children. The controller is added
 * before the markers because their positions are computed from its axle and suspension fields.
 */
#include "vehicle/truck.h"

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "vehicle/VehicleController.h"

namespace vehicle {

using engine::Vec3;

engine::SceneObject& build_truck(engine::World& world, const TruckOptions& options) {
    engine::SceneObject& root = world.create_object(options.name);
    root.tag = options.tag;
    root.transform().set_position(options.position);
    root.transform().set_euler_angles({0, options.heading, 0});

    // Chassis and load bed, then the cab over the front axle.
    auto& chassis = root.add_component<engine::BoxCollider>();
    // Taking size as full edge lengths, the chassis spans y 0.1 to 1.0 and the cab 0.95 to 1.95,
    // so they overlap by 0.05 and leave no gap.
    chassis.center = Vec3(0, 0.55f, -0.2f);
    chassis.size = Vec3(2.3f, 0.9f, 6.2f);
    engine::SceneObject& cab = world.create_object("Cab", &root);
    cab.transform().set_local_position({0, 1.45f, 2.0f});
    cab.add_component<engine::BoxCollider>().size = Vec3(2.2f, 1.0f, 1.7f);

    auto& rb = root.add_component<engine::RigidBody>();
    rb.mass = 4000;
    rb.angular_drag = 0.5f;
    // Low centre of mass: a truck that corners without tipping.
    rb.center_of_mass = Vec3(0, -0.1f, 0.1f);

    auto& vc = root.add_component<VehicleController>();
    // Set separately from rb.mass, so change both together.
    vc.mass = 4000;

    // Wheel markers: small triggers at the wheel centres, one per wheel.
    struct Marker {
        const char* tag;
        float x, z;
    };
    const Marker markers[] = {{"WFL", -vc.track_half_width, vc.front_axle},
                              {"WFR", vc.track_half_width, vc.front_axle},
                              {"WRL", -vc.track_half_width, vc.rear_axle},
                              {"WRR", vc.track_half_width, vc.rear_axle}};
    // Read once from the controller's current values; changing its suspension or axle fields later
    // does not move the markers.
    const float wheel_centre_y = vc.axle_height - vc.suspension_rest_length + 0.05f;
    for (const Marker& m : markers) {
        engine::SceneObject& marker = world.create_object(m.tag, &root);
        marker.tag = m.tag;
        marker.transform().set_local_position({m.x, wheel_centre_y, m.z});
        auto& c = marker.add_component<engine::BoxCollider>();
        // As triggers the boxes detect overlap without pushing against the ground.
        c.is_trigger = true;
        c.size = Vec3(0.3f);
    }
    return root;
}

}  // namespace vehicle
