// Physics step cost in a level-sized world: one truck driving a circle through zones,
// 300 static colliders, 60 triggers, 30 dynamic props.
//
//   BM_OurStep   World's physics step: mirroring, the vehicle, Bullet, write-back, trigger
//                and contact detection and event dispatch to behaviours.
//   BM_BareBullet  the same bodies in a hand-made Bullet world, stepSimulation only
//                (the vehicle as a Bullet action; marker objects posed after each step).
//
// Both run the same warm-up first, so they measure the same phase of the drive. Run:
//   bench_physics --benchmark_repetitions=15 --benchmark_report_aggregates_only=true

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "bare_bullet.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_backend.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "vehicle/VehicleController.h"
#include "vehicle/truck.h"

using namespace engine;

namespace {

// Times single physics steps over one generated level, through the engine's World and through a
// plain Bullet world. Each benchmark calls make_layout, builds its world from the result, runs
// kWarmup steps untimed and then times the steps that follow. make_our_world creates scene objects
// with components; make_bare_world creates the Bullet objects directly and takes the truck's
// tuning from a default VehicleController. Masses, the ground and the drive inputs are written out
// on both sides, so a change to one builder needs the same change in the other, or the two figures
// stop being comparable.
constexpr float kDt = 1.0f / 60;
constexpr int kWarmup = 240;  // 4 s: props settle, the truck is under way

struct Box {
    // pos is the centre and size the full extents, so the Bullet side has to halve size.
    Vec3 pos, size;
    float yaw;
};

struct Layout {
    std::vector<Box> statics, triggers, props;
};

// A fixed pseudo-random level.
Layout make_layout() {
    uint32_t s = 12345;
    auto rnd = [&s](float lo, float hi) {
        s = s * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly. With s >> 8 at 8388608
        // the fraction is 0.5, and rnd(1, 6) gives 3.5.
        return lo + (hi - lo) * float(s >> 8) / float(1u << 24);
    };
    auto ring = [&](float r0, float r1) {
        float a = rnd(0, 6.2831853f), r = rnd(r0, r1);
        return Vec3(std::cos(a) * r, 0, std::sin(a) * r + 20);
    };
    Layout l;
    for (int i = 0; i < 300; ++i) {
        Vec3 p = ring(45, 180);
        Vec3 size(rnd(1, 6), rnd(1, 4), rnd(1, 6));
        // Raising the centre by half the height rests the wall on y = 0, the top of the ground
        // box, which is 1 thick and centred at -0.5.
        l.statics.push_back({p + Vec3(0, size.y / 2, 0), size, rnd(0, 90)});
    }
    for (int i = 0; i < 60; ++i) {
        // Half of the zones on the truck's circle, half elsewhere.
        Vec3 p = i % 2 ? ring(14, 26) : ring(45, 150);
        l.triggers.push_back({p + Vec3(0, 1, 0), Vec3(rnd(3, 8), 2, rnd(3, 8)), rnd(0, 90)});
    }
    for (int i = 0; i < 30; ++i) l.props.push_back({ring(12, 30) + Vec3(0, 0.5f, 0), Vec3(1), rnd(0, 90)});
    return l;
}

class CountEvents : public Behaviour {
public:
    int n = 0;
    void on_trigger_enter(Collider&) override { ++n; }
    void on_trigger_stay(Collider&) override { ++n; }
    void on_trigger_exit(Collider&) override { ++n; }
    void on_collision_enter(const Collision&) override { ++n; }
};

// Constant throttle and steering keep the truck turning. make_bare_world repeats the 0.35 and
// bare_step the 30 as literals, so they have to change together.
void drive(vehicle::VehicleController& vc) {
    vc.top_speed = 30;
    vc.throttle_input = 1;
    vc.steer_input = 0.35f;
}

std::unique_ptr<World> make_our_world(const Layout& l) {
    auto w = std::make_unique<World>();
    SceneObject& ground = w->create_object("Ground");
    ground.transform().set_position({0, -0.5f, 0});
    ground.add_component<BoxCollider>().size = Vec3(500, 1, 500);
    for (const Box& b : l.statics) {
        SceneObject& o = w->create_object("Wall");
        o.transform().set_position(b.pos);
        o.transform().set_euler_angles({0, b.yaw, 0});
        o.add_component<BoxCollider>().size = b.size;
    }
    for (const Box& b : l.triggers) {
        SceneObject& o = w->create_object("Zone");
        o.transform().set_position(b.pos);
        o.transform().set_euler_angles({0, b.yaw, 0});
        auto& c = o.add_component<BoxCollider>();
        c.size = b.size;
        c.is_trigger = true;
        o.add_component<CountEvents>();
    }
    for (const Box& b : l.props) {
        SceneObject& o = w->create_object("Prop");
        o.transform().set_position(b.pos);
        o.transform().set_euler_angles({0, b.yaw, 0});
        o.add_component<BoxCollider>().size = b.size;
        o.add_component<RigidBody>().mass = 50;
    }
    SceneObject& truck = vehicle::build_truck(*w, {});
    truck.add_component<CountEvents>();
    drive(*truck.get_component<vehicle::VehicleController>());
    return w;
}

void BM_OurStep(benchmark::State& state) {
    Layout l = make_layout();
    auto w = make_our_world(l);
    PhysicsWorld& p = *w->physics();
    for (int i = 0; i < kWarmup; ++i) p.step(*w, kDt);
    for (auto _ : state) p.step(*w, kDt);
}

// ---- the same bodies in plain Bullet ----

struct Bare : bench::BareWorld {
    // Bullet holds raw pointers to these and frees none of them, so they are owned here. Members
    // are destroyed in reverse order: the vehicle goes before its raycaster, and the objects
    // before the shapes they use.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::unique_ptr<btVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    btRigidBody* chassis = nullptr;
    std::vector<std::pair<btCollisionObject*, btTransform>> markers;

    // Runs while the world in the base and the members still exist, so the world lets go of
    // everything before it is freed.
    ~Bare() {
        if (vehicle) world.removeAction(vehicle.get());
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    btBoxShape* box(Vec3 size) {
        // Bullet's box takes half extents: a size of (2.3, 0.9, 6.2) becomes (1.15, 0.45, 3.1).
        shapes.push_back(std::make_unique<btBoxShape>(to_bt(size * 0.5f)));
        return static_cast<btBoxShape*>(shapes.back().get());
    }
    static btTransform pose(Vec3 p, float yaw) {
        return btTransform(btQuaternion(btVector3(0, 1, 0), glm::radians(yaw)), to_bt(p));
    }
    void add_static(Vec3 p, float yaw, Vec3 size, bool trigger) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(box(size));
        o->setWorldTransform(pose(p, yaw));
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        // Overlaps are still found but push nothing, so bodies pass through the zone.
        if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        o->setCollisionFlags(flags);
        if (trigger)
            world.addCollisionObject(o.get(), bullet_group::ZoneTrigger,
                                     bullet_group::Dynamic | bullet_group::Kinematic | bullet_group::BodyTrigger);
        else
            world.addCollisionObject(o.get(), bullet_group::Static, bullet_group::Dynamic | bullet_group::BodyTrigger);
        objects.push_back(std::move(o));
    }
    btRigidBody* add_body(btCollisionShape* shape, float mass, const btTransform& t) {
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(mass, inertia);
        // The body takes its starting pose from the motion state and keeps the pointer, so the
        // state has to live as long as the body does.
        motions.push_back(std::make_unique<btDefaultMotionState>(t));
        auto b = std::make_unique<btRigidBody>(mass, motions.back().get(), shape, inertia);
        btRigidBody* raw = b.get();
        world.addRigidBody(raw, bullet_group::Dynamic, bullet_group::Solids | bullet_group::Triggers);
        objects.push_back(std::move(b));
        return raw;
    }
};

std::unique_ptr<Bare> make_bare_world(const Layout& l) {
    auto b = std::make_unique<Bare>();
    b->add_static({0, -0.5f, 0}, 0, Vec3(500, 1, 500), false);
    for (const Box& s : l.statics) b->add_static(s.pos, s.yaw, s.size, false);
    for (const Box& t : l.triggers) b->add_static(t.pos, t.yaw, t.size, true);
    for (const Box& p : l.props) {
        auto* c = new btCompoundShape(false, 1);
        c->addChildShape(btTransform::getIdentity(), b->box(p.size));
        b->shapes.emplace_back(c);
        b->add_body(c, 50, Bare::pose(p.pos, p.yaw));
    }
    // The truck: the same parts, mass, tuning and inputs as vehicle::build_truck.
    vehicle::VehicleController t;  // defaults only; never attached to a world
    // Bullet puts a body's origin at its centre of mass, so parts are shifted by -com and the body
    // by +com. The first box sits at y = 0.55 + 0.1 = 0.65 in the body, the body at 1.2 - 0.1 =
    // 1.1, and the box ends up at 1.75, as if com were zero.
    const Vec3 com(0, -0.1f, 0.1f);
    auto* chassis = new btCompoundShape(false, 2);
    chassis->addChildShape(btTransform(btQuaternion::getIdentity(), to_bt(Vec3(0, 0.55f, -0.2f) - com)),
                           b->box({2.3f, 0.9f, 6.2f}));
    chassis->addChildShape(btTransform(btQuaternion::getIdentity(), to_bt(Vec3(0, 1.45f, 2.0f) - com)),
                           b->box({2.2f, 1.0f, 1.7f}));
    b->shapes.emplace_back(chassis);
    b->chassis = b->add_body(chassis, 4000, btTransform(btQuaternion::getIdentity(), to_bt(Vec3(0, 1.2f, 0) + com)));
    b->chassis->setActivationState(DISABLE_DEACTIVATION);
    // Bullet scales the angular velocity by pow(1 - damping, dt) in a step. This value, about
    // 0.39, makes that factor exactly 1 / (1 + 0.5 * kDt), about 0.992 per step.
    b->chassis->setDamping(0, 1 - std::pow(1 / (1 + 0.5f * kDt), 1 / kDt));
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = t.suspension_stiffness;
    tuning.m_suspensionCompression = t.suspension_compression;
    tuning.m_suspensionDamping = t.suspension_damping;
    tuning.m_maxSuspensionTravelCm = t.suspension_travel * 100;
    tuning.m_frictionSlip = t.friction_slip;
    // A cap per wheel: 4000 kg weighs 39,240 N, so one wheel may push with up to four times that,
    // 156,960 N.
    tuning.m_maxSuspensionForce = 4000 * 9.81f * 4;
    b->raycaster = std::make_unique<bench::SolidRays>(b->world, b->chassis);
    b->vehicle = std::make_unique<btRaycastVehicle>(tuning, b->chassis, b->raycaster.get());
    b->vehicle->setCoordinateSystem(0, 1, 2);
    const float x = t.track_half_width;
    // The order matters: indices 0 and 1 are the front pair, which i < 2 marks as front wheels and
    // the two setSteeringValue calls turn.
    const Vec3 points[4] = {{-x, 0, t.front_axle}, {x, 0, t.front_axle}, {-x, 0, t.rear_axle}, {x, 0, t.rear_axle}};
    for (int i = 0; i < 4; ++i) {
        b->vehicle->addWheel(to_bt(points[i] - com), btVector3(0, -1, 0), btVector3(-1, 0, 0), t.suspension_rest_length,
                             t.wheel_radius, tuning, i < 2);
        // The tuning passed to addWheel has no roll influence, so it is set on each wheel
        // afterwards.
        b->vehicle->getWheelInfo(i).m_rollInfluence = t.roll_influence;
        b->vehicle->applyEngineForce(t.engine_force / 4, i);
    }
    b->vehicle->setSteeringValue(glm::radians(0.35f * t.max_steer_angle), 0);
    b->vehicle->setSteeringValue(glm::radians(0.35f * t.max_steer_angle), 1);
    b->world.addAction(b->vehicle.get());
    // Wheel markers: trigger objects that follow the chassis.
    for (int i = 0; i < 4; ++i) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(b->box(Vec3(0.3f)));
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        btTransform local(btQuaternion::getIdentity(), to_bt(points[i] + Vec3(0, -0.3f, 0) - com));
        o->setWorldTransform(b->chassis->getWorldTransform() * local);
        b->world.addCollisionObject(o.get(), bullet_group::BodyTrigger, bullet_group::Solids | bullet_group::Triggers);
        // A borrowed pointer: moving the unique_ptr into objects leaves the object at the same
        // address.
        b->markers.emplace_back(o.get(), local);
        b->objects.push_back(std::move(o));
    }
    return b;
}

void bare_step(Bare& b) {
    // With zero substeps Bullet advances by exactly kDt in one step, with no time accumulated or
    // interpolated between calls.
    b.world.stepSimulation(kDt, 0, kDt);
    // Crude top speed: no drive above 30 km/h, as the game's controller does.
    float kmh = float(b.chassis->getLinearVelocity().length()) * 3.6f;
    // Set after the step, so it acts in the next one. At 8 m/s (28.8 km/h) each wheel gets 3000;
    // at 9 m/s (32.4 km/h) it gets 0.
    for (int i = 0; i < 4; ++i) b.vehicle->applyEngineForce(kmh < 30 ? 3000.0f : 0.0f, i);
    for (auto& [o, local] : b.markers) {
        o->setWorldTransform(b.chassis->getWorldTransform() * local);
        // Writing the pose by hand does not move the object's box in the broadphase, so it is
        // refreshed here.
        b.world.updateSingleAabb(o);
    }
}

void BM_BareBullet(benchmark::State& state) {
    Layout l = make_layout();
    auto b = make_bare_world(l);
    for (int i = 0; i < kWarmup; ++i) bare_step(*b);
    for (auto _ : state) bare_step(*b);
}

// A fixed count holds both benchmarks to the same 600 steps, 10 s of driving. Left to the library,
// the faster one would run longer and cover a different stretch.
BENCHMARK(BM_OurStep)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_BareBullet)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
