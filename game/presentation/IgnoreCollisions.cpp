/*
 * Registers one ignored pair with the physics world for each listed collider, once at scene start,
 * so entries added to the list later have no effect.
 */
#include "game/presentation/IgnoreCollisions.h"

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "game/presentation/Faults.h"

namespace game {

void IgnoreCollisions::start() {
    if (ignoreCollisionWith.empty()) return;
    auto* own = scene_object().get_component<engine::Collider>();
    if (!own) return;
    engine::PhysicsWorld* physics = world()->physics();
    if (!physics) return;
    for (size_t i = 0; i < ignoreCollisionWith.size(); ++i) {
        // An empty entry does not end the loop; its index in the message tells which one to fill
        // in.
        if (auto* other = ignoreCollisionWith[i].get()) physics->ignore_collision(*own, *other);
        else report_fault(*this, "IgnoreCollisions", "ignoreCollisionWith entry " + std::to_string(i) + " is empty");
    }
}

}  // namespace game
