#pragma once
// The wheels' ground probe: a ray against the solids of a Bullet world that is exact on
// boxes of any size.
//
// Bullet's own ray test meets a convex shape by an iterative cast whose error grows with
// the shape: on a ground box hundreds of metres wide it lands centimetres to decimetres
// off, or misses, from one step to the next, and a vehicle resting on it bounces on its
// springs for ever. Boxes (the ground, kerbs, ramps, walls) are met here by an exact
// slab test; other shapes (height fields, meshes) keep Bullet's triangle tests, which
// are exact.

#include <btBulletCollisionCommon.h>

#include <optional>

namespace vehicle {

struct GroundHit {
    btVector3 point;
    btVector3 normal;   // unit, facing the ray's start
    btScalar fraction;  // 0 at from, 1 at to
    const btCollisionObject* object;
};

/// The nearest solid hit between `from` and `to`, skipping `self`, objects without a
/// contact response and objects whose broadphase group is not in `mask`.
std::optional<GroundHit> cast_ground_ray(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
                                         const btCollisionObject* self, int mask);

}  // namespace vehicle
