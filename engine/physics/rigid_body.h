#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/schema.h"

namespace engine {

/// A dynamic or kinematic body. Behaviours write these fields; the physics world reads
/// them before each step and writes the pose and velocities back after it.
class RigidBody final : public Component {
public:
    float mass = 1.0f;
    float drag = 0.0f;
    float angular_drag = 0.05f;
    bool use_gravity = true;
    /// True holds the body where it is (velocities zeroed); false lets physics move it
    /// again from rest.
    bool is_kinematic = false;
    bool freeze_rotation = false;
    /// Centre of mass offset, local space (trucks sit low).
    Vec3 center_of_mass{0};
    Vec3 velocity{0};
    Vec3 angular_velocity{0};

    /// Impulse in the body's local frame, applied at the next physics step.
    void add_relative_impulse(Vec3 local_impulse) { pending_relative_impulses.push_back(local_impulse); }
    void add_impulse(Vec3 world_impulse) { pending_impulses.push_back(world_impulse); }
    void add_force(Vec3 world_force) { pending_forces.push_back(world_force); }

    /// Velocity in km/h.
    float speed_kmh() const { return glm::length(velocity) * 3.6f; }

    static void describe(Schema<RigidBody>& s) {
        s.field("mass", &RigidBody::mass).field("drag", &RigidBody::drag).field("angular_drag", &RigidBody::angular_drag)
            .field("use_gravity", &RigidBody::use_gravity).field("is_kinematic", &RigidBody::is_kinematic)
            .field("freeze_rotation", &RigidBody::freeze_rotation).field("center_of_mass", &RigidBody::center_of_mass);
    }

    // Read and cleared by the physics world.
    std::vector<Vec3> pending_relative_impulses;
    std::vector<Vec3> pending_impulses;
    std::vector<Vec3> pending_forces;
};

}  // namespace engine
