#pragma once
// Plain Bullet pieces for the baselines: wheel rays that see solids only, as the game's
// do, and a raycast vehicle laid out and tuned as the game builds one.

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>

#include "engine/physics/bullet_backend.h"
#include "vehicle/VehicleController.h"

namespace bench {

/// A dynamics world with Bullet's default parts, as the game's backend makes it. Pairs
/// with an object that takes no contact response (a trigger) get no narrow phase, as in
/// the game: Bullet would build contact manifolds for them that nothing solves, and the
/// game answers its triggers by tests of its own.
struct BareWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    BareWorld() { dispatcher.setNearCallback(solids_only); }

    static void solids_only(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
        auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (a->hasContactResponse() && b->hasContactResponse()) btCollisionDispatcher::defaultNearCallback(pair, d, info);
    }
};

class SolidRays final : public btVehicleRaycaster {
public:
    SolidRays(btDynamicsWorld& w, const btCollisionObject* self) : w_(w), self_(self) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        cb.m_collisionFilterGroup = engine::bullet_group::Dynamic;
        cb.m_collisionFilterMask = engine::bullet_group::Solids;
        w_.rayTest(from, to, cb);
        if (!cb.hasHit() || cb.m_collisionObject == self_) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        return const_cast<btCollisionObject*>(cb.m_collisionObject);
    }

private:
    btDynamicsWorld& w_;
    const btCollisionObject* self_;
};

/// A vehicle on `chassis` with vc's wheels and tuning; `com` is the body's centre of mass.
inline std::unique_ptr<btRaycastVehicle> make_vehicle(const vehicle::VehicleController& vc, float mass,
                                                      engine::Vec3 com, btRigidBody& chassis,
                                                      btVehicleRaycaster& rays) {
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = vc.suspension_stiffness;
    tuning.m_suspensionCompression = vc.suspension_compression;
    tuning.m_suspensionDamping = vc.suspension_damping;
    tuning.m_maxSuspensionTravelCm = std::max(1.0f, vc.suspension_travel * 100);
    tuning.m_frictionSlip = vc.friction_slip;
    tuning.m_maxSuspensionForce = std::max(1.0f, mass) * 9.81f * 4;
    auto v = std::make_unique<btRaycastVehicle>(tuning, &chassis, &rays);
    v->setCoordinateSystem(0, 1, 2);
    const float x = vc.track_half_width, y = vc.axle_height;
    const engine::Vec3 points[4] = {{-x, y, vc.front_axle}, {x, y, vc.front_axle}, {-x, y, vc.rear_axle}, {x, y, vc.rear_axle}};
    for (int i = 0; i < 4; ++i) {
        btWheelInfo& w = v->addWheel(engine::to_bt(points[i] - com), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                     vc.suspension_rest_length, vc.wheel_radius, tuning, i < 2);
        w.m_rollInfluence = vc.roll_influence;
        w.m_wheelsDampingRelaxation = vc.suspension_damping;
        w.m_wheelsDampingCompression = vc.suspension_compression;
    }
    v->resetSuspension();
    return v;
}

}  // namespace bench
