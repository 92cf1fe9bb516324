#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "engine/core/math.h"

namespace engine {

class World;
class Collider;

struct SphereCastHit {
    Vec3 point{0};
    float distance = 0;
    Collider* collider = nullptr;
};

struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};
    float max_distance = 0;
};

/// What a ray meets; what it does not meet it passes through to whatever lies behind.
struct RayFilter {
    bool hit_triggers = false;
    /// Only what does not move of itself: the ground, scenery and kinematic bodies (no
    /// loose bodies, no vehicles the physics drives).
    bool fixed_only = false;
    /// When set, also only the colliders it accepts. Asked only of colliders the ray
    /// meets, nearest first is not promised.
    std::function<bool(const Collider&)> accept;
};

/// The physics backend. It mirrors the world's colliders and bodies into the physics
/// library before each step, writes poses back after it, and reports trigger and
/// contact events through World::dispatch_*.
class PhysicsWorld {
public:
    virtual ~PhysicsWorld() = default;
    /// One fixed step of `dt` seconds of game time.
    virtual void step(World& world, float dt) = 0;
    /// Nearest hit of a sphere swept from `origin` along `direction`.
    virtual std::optional<SphereCastHit> sphere_cast(World& world, Vec3 origin, float radius, Vec3 direction,
                                                     float max_distance, bool hit_triggers = false) = 0;
    /// Nearest hit of a ray (a wheel's view of the ground: no collision margins).
    virtual std::optional<SphereCastHit> ray_cast(World& world, Vec3 origin, Vec3 direction, float max_distance,
                                                  bool hit_triggers = false) {
        return sphere_cast(world, origin, 1e-3f, direction, max_distance, hit_triggers);
    }
    /// Nearest hit of each ray that `filter` lets through (`hits[i]` for `rays[i]`; the
    /// spans are the same size). The scene is mirrored once for them all. This default
    /// casts again past each hit turned down.
    virtual void ray_casts(World& world, std::span<const Ray> rays, const RayFilter& filter,
                           std::span<std::optional<SphereCastHit>> hits);
    /// Stops contacts and events between two colliders.
    virtual void ignore_collision(Collider& a, Collider& b, bool ignore = true) = 0;
    /// Called when a collider or body is about to be removed.
    virtual void forget(const class Object& o) = 0;
    /// Called by the world for every component it registers. A backend that has heard
    /// this once relies on it and stops scanning the world for new colliders.
    virtual void on_component_added(class Component&) {}
    /// Called by the world for every object that became active in hierarchy (inside a
    /// loading batch too), so a backend may leave inactive objects unvisited.
    virtual void on_object_activated(class SceneObject&) {}
    Vec3 gravity{0, -9.81f, 0};
};

/// The Bullet backend (engine/physics/bullet_world.cpp).
std::unique_ptr<PhysicsWorld> make_physics_world();

}  // namespace engine
