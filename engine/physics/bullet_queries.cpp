// Queries against the mirrored world: rays, sphere casts, and pairs told to ignore
// each other.

#include "engine/physics/bullet_backend_impl.h"

namespace engine::bullet_detail {

namespace {
// Keeps the nearest hit as Bullet's own callback does, and also remembers which child of a
// compound was struck, so that sphere_cast can name the part of a body through entry_of.
struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
    using ClosestConvexResultCallback::ClosestConvexResultCallback;
    int child = -1;
    // Bullet's default also asks whether the proxy's mask accepts the cast. Here the cast's mask
    // alone decides, so a collider's own filter mask cannot hide it from a sweep.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return (proxy->m_collisionFilterGroup & m_collisionFilterMask) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
        // A sphere that starts inside a collider does not report it (fraction 0), so a
        // cast from inside an object's own collider sees past it.
        if (r.m_hitFraction <= btScalar(1e-6)) return m_closestHitFraction;
        // Bullet passes the compound child index in m_triangleIndex. An object with a simple shape
        // may bring no shape info, and then -1 stands for no child.
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
    }
};
}  // namespace

std::optional<SphereCastHit> Backend::sphere_cast(World& w, Vec3 origin, float radius, Vec3 direction,
                                                  float max_distance, bool hit_triggers) {
    float len = glm::length(direction);
    // Written as negated comparisons so that a NaN length or distance is refused along with zero
    // and negative ones.
    if (!(len > 1e-6f) || !(max_distance > 0) || !std::isfinite(max_distance)) return std::nullopt;
    // A query from an event handler skips the sync and sees the world as it was last mirrored;
    // outside a dispatch, moves made since the step are picked up first.
    if (dispatch_depth_ == 0) sync(w, w.physics_step, true);
    Vec3 dir = direction / len;
    // A zero or negative radius is swept as a very small sphere.
    btSphereShape sphere(std::max(radius, 1e-3f));
    btTransform from(btQuaternion::getIdentity(), to_bt(origin));
    btTransform to(btQuaternion::getIdentity(), to_bt(origin + dir * max_distance));
    SweepCallback cb(from.getOrigin(), to.getOrigin());
    cb.m_collisionFilterGroup = bullet_group::Dynamic;
    cb.m_collisionFilterMask = bullet_group::Solids | (hit_triggers ? bullet_group::Triggers : 0);
    world_->convexSweepTest(&sphere, from, to, cb);
    if (!cb.hasHit()) return std::nullopt;
    ColliderEntry* e = entry_of(cb.m_hitCollisionObject, cb.child);
    SphereCastHit hit;
    hit.point = to_vec(cb.m_hitPointWorld);
    // The fraction is how far the sphere's centre travelled, not the distance to the touched
    // point: 0.25 of a 40 unit cast gives 10.
    hit.distance = cb.m_closestHitFraction * max_distance;
    hit.collider = e ? e->ref.get() : nullptr;
    return hit;
}

std::optional<SphereCastHit> Backend::ray_cast(World& w, Vec3 origin, Vec3 direction, float max_distance,
                                               bool hit_triggers) {
    std::optional<SphereCastHit> hit;
    RayFilter filter;
    filter.hit_triggers = hit_triggers;
    const Ray ray{origin, direction, max_distance};
    // A batch of one, so single rays share the checks, sync and filtering of ray_casts.
    ray_casts(w, std::span(&ray, 1), filter, std::span(&hit, 1));
    return hit;
}

namespace {
// The nearest hit the filter lets through. One turned down leaves the nearest so far as
// it was, so Bullet goes on looking past it, and a compound body's part is named by the
// child index Bullet passes with its hit.
struct FilteredRayCallback final : btCollisionWorld::ClosestRayResultCallback {
    FilteredRayCallback(const btVector3& from, const btVector3& to, const BulletPhysics& physics, const RayFilter& filter)
        : ClosestRayResultCallback(from, to), physics(physics), filter(filter) {}
    const BulletPhysics& physics;
    const RayFilter& filter;
    Collider* collider = nullptr;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = physics.collider_of(r.m_collisionObject, child);
        // A filter needs a collider to judge, so with one set a hit on an unknown object is turned
        // down; without one it is kept with a null collider.
        if (filter.accept && (!c || !filter.accept(*c))) return m_closestHitFraction;
        // Bullet reports only hits nearer than the closest so far, so the last one accepted here
        // belongs to the final hit point.
        collider = c;
        return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
    }
};
}  // namespace

void Backend::ray_casts(World& w, std::span<const Ray> rays, const RayFilter& filter,
                        std::span<std::optional<SphereCastHit>> hits) {
    assert(rays.size() == hits.size() && "ray_casts: one hit slot per ray");
    // One sync serves the whole batch, and an empty batch costs none.
    if (dispatch_depth_ == 0 && !rays.empty()) sync(w, w.physics_step, true);
    // Kinematic bodies count as fixed; fixed_only leaves out just the Dynamic group.
    const int mask = (filter.fixed_only ? bullet_group::Static | bullet_group::Kinematic : bullet_group::Solids) |
                     (filter.hit_triggers ? bullet_group::Triggers : 0);
    for (size_t i = 0; i < rays.size() && i < hits.size(); ++i) {
        const Ray& r = rays[i];
        // Cleared before the checks, so a refused ray or a miss cannot keep a hit from the
        // caller's earlier use of the slot.
        hits[i].reset();
        float len = glm::length(r.direction);
        if (!(len > 1e-6f) || !(r.max_distance > 0) || !std::isfinite(r.max_distance)) continue;
        // The direction is normalised first: (0, 0, 4) with max_distance 10 ends 10 units along z,
        // not 40.
        btVector3 from = to_bt(r.origin), to = to_bt(r.origin + r.direction / len * r.max_distance);
        FilteredRayCallback cb(from, to, *this, filter);
        // Unlike the sweep, rays keep Bullet's two-way test, so an object's own mask must also
        // accept the Dynamic group.
        cb.m_collisionFilterGroup = bullet_group::Dynamic;
        cb.m_collisionFilterMask = mask;
        world_->rayTest(from, to, cb);
        if (!cb.hasHit()) continue;
        hits[i] = SphereCastHit{to_vec(cb.m_hitPointWorld), cb.m_closestHitFraction * r.max_distance, cb.collider};
    }
}

void Backend::ignore_collision(Collider& a, Collider& b, bool ignore) {
    ColliderEntry* ea = ensure_collider(a);
    ColliderEntry* eb = ensure_collider(b);
    if (!ea || !eb || ea == eb) return;
    // The smaller id goes in the high half, as in ignored(), so argument order does not matter:
    // ids 7 and 3 both ways give (3 << 32) | 7.
    uint64_t key = pair_key(std::min(ea->id, eb->id), std::max(ea->id, eb->id));
    if (ignore) ignored_.insert(key);
    else ignored_.erase(key);
    auto drop_t = [key](const PairRecord& p) { return p.key == key; };
    prev_triggers_.erase(std::remove_if(prev_triggers_.begin(), prev_triggers_.end(), drop_t), prev_triggers_.end());
    auto drop_c = [key](const ContactRecord& p) { return p.key == key; };
    // With the old record gone, a pair still touching when the ignore is lifted counts as a new
    // contact.
    prev_contacts_.erase(std::remove_if(prev_contacts_.begin(), prev_contacts_.end(), drop_c), prev_contacts_.end());
    // Existing contact points would otherwise persist: drop the cached pair state.
    auto clean = [this](ColliderEntry* e) {
        // A solid part of a body has no object of its own, so its body's Bullet object stands in.
        // With neither in the world there is nothing to clear.
        btCollisionObject* o = e->object && e->in_world ? e->object.get()
                               : e->body && e->body->in_world ? static_cast<btCollisionObject*>(e->body->body.get())
                                                             : nullptr;
        if (o && o->getBroadphaseHandle())
            broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), dispatcher_.get());
    };
    clean(ea);
    clean(eb);
    // The cached overlap answers of these two no longer hold.
    for (ColliderEntry* e : {ea, eb}) {
        // Stamped at step 10, the entry still counts as moved in step 11, which makes
        // find_trigger_pairs test it afresh.
        e->moved_step = step_no_;
        if (e->body) e->body->moved_step = step_no_;
    }
}

}  // namespace engine::bullet_detail
