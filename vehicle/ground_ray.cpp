#include "vehicle/ground_ray.h"

#include <algorithm>
#include <cmath>

namespace vehicle {

namespace {

/// Entry of the ray from + t * (to - from), t in [0, best), into a box of half extents
/// `half` posed at `pose`; writes the hit and returns true when it is nearer than best.
bool ray_box(const btTransform& pose, const btVector3& half, const btVector3& from, const btVector3& to,
             btScalar& best, btVector3& normal) {
    const btTransform inv = pose.inverse();
    const btVector3 a = inv * from, b = inv * to, d = b - a;
    btScalar t0 = 0, t1 = best;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < btScalar(1e-12)) {
            if (a[i] < -half[i] || a[i] > half[i]) return false;
            continue;
        }
        btScalar n = (-half[i] - a[i]) / d[i], f = (half[i] - a[i]) / d[i];
        btScalar s = -1;  // the face entered: the low one unless the ray runs down the axis
        if (n > f) {
            std::swap(n, f);
            s = 1;
        }
        if (n > t0) {
            t0 = n;
            axis = i;
            side = s;
        }
        t1 = std::min(t1, f);
        if (t0 > t1) return false;
    }
    if (axis < 0) return false;  // starts inside the box: not ground below the wheel
    best = t0;
    btVector3 local(0, 0, 0);
    local[axis] = side;
    normal = pose.getBasis() * local;
    return true;
}

/// Bullet's triangle ray test (or its convex cast) for one shape that is not a box.
bool ray_other(const btCollisionObject* object, const btCollisionShape* shape, const btTransform& pose,
               const btVector3& from, const btVector3& to, btScalar& best, btVector3& normal) {
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_closestHitFraction = best;
    btCollisionObjectWrapper wrap(nullptr, shape, object, pose, -1, -1);
    btCollisionWorld::rayTestSingleInternal(btTransform(btQuaternion::getIdentity(), from),
                                            btTransform(btQuaternion::getIdentity(), to), &wrap, cb);
    if (!cb.hasHit() || cb.m_closestHitFraction >= best) return false;
    best = cb.m_closestHitFraction;
    normal = cb.m_hitNormalWorld;
    return true;
}

bool ray_shape(const btCollisionObject* object, const btCollisionShape* shape, const btTransform& pose,
               const btVector3& from, const btVector3& to, btScalar& best, btVector3& normal) {
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE)
        return ray_box(pose, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), from, to, best, normal);
    if (shape->isCompound()) {
        const auto* c = static_cast<const btCompoundShape*>(shape);
        bool any = false;
        for (int i = 0; i < c->getNumChildShapes(); ++i)
            any |= ray_shape(object, c->getChildShape(i), pose * c->getChildTransform(i), from, to, best, normal);
        return any;
    }
    return ray_other(object, shape, pose, from, to, best, normal);
}

/// Tests each object whose bounds the ray crosses as the broadphase finds it, with
/// nothing to allocate: a wheel's ray runs four times a step per vehicle. The first of
/// equally near hits wins.
struct Nearest final : btBroadphaseRayCallback {
    const btVector3 from, to;
    const btCollisionObject* self;
    int mask;
    btScalar best = 1;
    std::optional<GroundHit> hit;
    Nearest(const btVector3& f, const btVector3& t, const btCollisionObject* s, int m) : from(f), to(t), self(s), mask(m) {
        btVector3 dir = to - from;
        const btScalar len = dir.length();
        if (len > 0) dir /= len;
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = len;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self || !o->hasContactResponse()) return true;
        const btBroadphaseProxy* own = o->getBroadphaseHandle();
        if (!own || (own->m_collisionFilterGroup & mask) == 0) return true;
        btVector3 normal;
        if (ray_shape(o, o->getCollisionShape(), o->getWorldTransform(), from, to, best, normal))
            hit = GroundHit{from.lerp(to, best), normal.normalized(), best, o};
        return true;
    }
};

}  // namespace

std::optional<GroundHit> cast_ground_ray(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
                                         const btCollisionObject* self, int mask) {
    Nearest nearest(from, to, self, mask);
    const_cast<btCollisionWorld&>(world).getBroadphase()->rayTest(from, to, nearest);
    return nearest.hit;
}

}  // namespace vehicle
