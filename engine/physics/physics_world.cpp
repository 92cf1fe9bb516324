/*
 * Gives a backend without its own batch cast a plain one: a slot is cleared, then its ray is cast
 * through ray_cast, and cast again from behind a hit that the filter turns down.
 */
#include "engine/physics/physics_world.h"

#include <cassert>

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace engine {

void PhysicsWorld::ray_casts(World& world, std::span<const Ray> rays, const RayFilter& filter,
                             std::span<std::optional<SphereCastHit>> hits) {
    assert(rays.size() == hits.size() && "ray_casts: one hit slot per ray");
    for (size_t i = 0; i < rays.size() && i < hits.size(); ++i) {
        const Ray& r = rays[i];
        hits[i].reset();
        float len = glm::length(r.direction);
        // Written as negations so that a NaN length or distance is skipped too; the slot then
        // stays empty.
        if (!(len > 1e-6f) || !(r.max_distance > 0)) continue;
        Vec3 dir = r.direction / len;
        // Past each hit turned down by a little, a bounded number of times.
        float travelled = 0;
        for (int k = 0; k < 16 && travelled < r.max_distance; ++k) {
            auto hit = ray_cast(world, r.origin + dir * travelled, dir, r.max_distance - travelled, filter.hit_triggers);
            if (!hit) break;
            const Collider* c = hit->collider;
            const RigidBody* body = c ? c->attached_rigidbody() : nullptr;
            bool fixed = !filter.fixed_only || (c && (!body || body->is_kinematic));
            if (c && fixed && (!filter.accept || filter.accept(*c))) {
                // ray_cast measures from the moved start. A hit at 2 turned down moves it to 2.05,
                // so one 3 further on is reported at 5.05.
                hit->distance += travelled;
                hits[i] = hit;
                break;
            }
            travelled += hit->distance + 0.05f;
        }
    }
}

}  // namespace engine
