#include "engine/physics/physics_world.h"

namespace engine {

namespace {
// Placeholder until the Bullet backend lands: no bodies move, no events.
class NullPhysics final : public PhysicsWorld {
public:
    void step(World&, float) override {}
    std::optional<SphereCastHit> sphere_cast(World&, Vec3, float, Vec3, float, bool) override { return std::nullopt; }
    void ignore_collision(Collider&, Collider&, bool) override {}
    void forget(const Object&) override {}
};
}  // namespace

std::unique_ptr<PhysicsWorld> make_physics_world() { return std::make_unique<NullPhysics>(); }

}  // namespace engine
