#pragma once
// The Bullet side of the physics world, for packages that drive Bullet objects directly
// (the raycast vehicle). It includes Bullet headers: only engine/physics and vehicle/
// may include it; game code never does.

#include <btBulletDynamicsCommon.h>

#include "engine/physics/physics_world.h"

namespace engine {

class RigidBody;

/// Collision groups. Static triggers (zones) do not see static solids; triggers on a
/// body see everything, so a marker under a truck reports the ground as well as zones.
namespace bullet_group {
inline constexpr int Dynamic = 1;       // btBroadphaseProxy::DefaultFilter
inline constexpr int Static = 2;        // StaticFilter
inline constexpr int Kinematic = 4;     // KinematicFilter
inline constexpr int ZoneTrigger = 64;  // trigger without a body
inline constexpr int BodyTrigger = 128; // trigger that is part of a body
inline constexpr int Solids = Dynamic | Static | Kinematic;
inline constexpr int Triggers = ZoneTrigger | BodyTrigger;
}  // namespace bullet_group

/// Told around every Bullet step; register with BulletPhysics::add_hook.
class BulletStepHook {
public:
    virtual ~BulletStepHook() = default;
    /// After the world's objects are mirrored, just before stepSimulation.
    virtual void before_step(float dt) = 0;
    /// After the step and the pose write-back, before events are dispatched.
    virtual void after_step(float dt) = 0;
    /// `body` is about to leave the dynamics world and be deleted.
    virtual void body_destroyed(btRigidBody* body) = 0;
    /// The backend is going away; drop every pointer into it.
    virtual void backend_destroyed() = 0;
};

class BulletPhysics : public PhysicsWorld {
public:
    virtual btDiscreteDynamicsWorld& dynamics() = 0;
    /// The Bullet body mirroring `rb` while it is in the dynamics world, else null.
    virtual btRigidBody* find_body(const RigidBody& rb) const = 0;
    /// The collider behind a collision object (child index for compound bodies), or null.
    virtual Collider* collider_of(const btCollisionObject* obj, int child_index) const = 0;
    /// Hooks run in the order they were added.
    virtual void add_hook(BulletStepHook* hook) = 0;
    virtual void remove_hook(BulletStepHook* hook) = 0;
};

/// The world's Bullet backend, or null (no physics or another backend).
BulletPhysics* bullet_physics(World& w);

inline btVector3 to_bt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 to_vec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion to_bt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat to_quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

}  // namespace engine
