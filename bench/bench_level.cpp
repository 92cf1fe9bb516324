// The real game, headless: the heaviest level of the gameplay scene, frame by frame
// (behaviours, UI, physics, events), beside bare Bullet stepping the same bodies with the
// vehicles' recorded wheel commands and the poses the game gave its kinematic objects
// replayed step by step.
//
//   bench_level --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// The game side plays back a recording of the autopilot's run (its gamepad inputs frame
// by frame), so neither side pays for the autopilot's planning; a second row times the
// autopilot driving live. The replayed game and bare Bullet start at the same moment of
// the same run (kWarmup frames after the level loaded) and cover the same kFrames
// frames. The heaviest level is the one whose Bullet world holds the most objects at
// that moment. The ratios are printed after the runs.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/runner.h"
#include "bare_bullet.h"
#include "engine/physics/rigid_body.h"
#include "engine/store/store.h"
#include "figures.h"
#include "level_runs.h"
#include "vehicle/VehicleController.h"

using namespace engine;

namespace {

using bench::kFrames;
using bench::kWarmup;
using Wheels = std::array<vehicle::VehicleController::WheelCommand, 4>;

struct Car {
    const vehicle::VehicleController* controller;
    const btRigidBody* chassis;
};

std::vector<Car> cars_of(World& w) {
    std::vector<Car> out;
    BulletPhysics* bp = bullet_physics(w);
    for (auto* vc : w.live<vehicle::VehicleController>())
        if (RigidBody* rb = vc->body())
            if (btRigidBody* b = bp->find_body(*rb)) out.push_back({vc, b});
    return out;
}

bool moves_itself(const btCollisionObject& o) {
    const btRigidBody* b = btRigidBody::upcast(&o);
    return b && !b->isStaticOrKinematicObject();
}

// What the game told Bullet before each step: wheel commands, and the poses of objects
// Bullet does not move itself (kinematic bodies, triggers carried by bodies).
class Recorder final : public BulletStepHook {
public:
    struct Pose {
        const btCollisionObject* object;
        btTransform pose;
    };
    struct Step {
        std::vector<Wheels> wheels;
        std::vector<Pose> poses;
    };
    std::vector<Step> steps;

    Recorder(BulletPhysics& p, std::vector<Car> cars) : physics_(&p), cars_(std::move(cars)) {
        for (const btCollisionObject* o : objects())
            if (!moves_itself(*o)) last_[o] = o->getWorldTransform();
        p.add_hook(this);
    }
    ~Recorder() override {
        if (physics_) physics_->remove_hook(this);
    }
    void before_step(float) override {
        Step s;
        for (const Car& c : cars_) s.wheels.push_back(c.controller->wheel_commands());
        for (const btCollisionObject* o : objects()) {
            if (moves_itself(*o)) continue;
            const btTransform& t = o->getWorldTransform();
            auto it = last_.find(o);
            if (it != last_.end() && it->second == t) continue;
            last_[o] = t;
            s.poses.push_back({o, t});
        }
        steps.push_back(std::move(s));
    }
    void after_step(float) override {}
    void body_destroyed(btRigidBody*) override {}
    void backend_destroyed() override { physics_ = nullptr; }

private:
    std::vector<const btCollisionObject*> objects() const {
        const btCollisionObjectArray& a = physics_->dynamics().getCollisionObjectArray();
        std::vector<const btCollisionObject*> out;
        for (int i = 0; i < a.size(); ++i) out.push_back(a[i]);
        return out;
    }
    BulletPhysics* physics_;
    std::vector<Car> cars_;
    std::unordered_map<const btCollisionObject*, btTransform> last_;
};

// A plain Bullet world holding copies of the game's collision objects and shapes (the
// game frees a shape with its object) and one vehicle per car.
struct Bare : bench::BareWorld {
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::unordered_map<const btCollisionObject*, btCollisionObject*> copy_of;
    struct Vehicle {
        std::unique_ptr<bench::SolidRays> rays;
        std::unique_ptr<btRaycastVehicle> v;
    };
    std::vector<Vehicle> vehicles;

    Bare(btDiscreteDynamicsWorld& game, const std::vector<Car>& cars) {
        world.setGravity(game.getGravity());
        world.getSolverInfo() = game.getSolverInfo();
        const btCollisionObjectArray& a = game.getCollisionObjectArray();
        for (int i = 0; i < a.size(); ++i) copy(*a[i]);
        for (const Car& c : cars) {
            auto* chassis = static_cast<btRigidBody*>(copy_of.at(c.chassis));
            const RigidBody* rb = c.controller->body();
            Vehicle v;
            v.rays = std::make_unique<bench::SolidRays>(world, chassis);
            v.v = bench::make_vehicle(*c.controller, rb->mass, rb->center_of_mass, *chassis, *v.rays);
            vehicles.push_back(std::move(v));
        }
    }
    ~Bare() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }

    void step(const Recorder::Step& s, float dt) {
        for (const Recorder::Pose& p : s.poses) {
            auto it = copy_of.find(p.object);
            if (it == copy_of.end()) continue;  // made after the copy
            it->second->setWorldTransform(p.pose);
            world.updateSingleAabb(it->second);
        }
        for (size_t c = 0; c < vehicles.size() && c < s.wheels.size(); ++c) {
            btRaycastVehicle& v = *vehicles[c].v;
            for (int i = 0; i < 4; ++i) {
                const auto& w = s.wheels[c][static_cast<size_t>(i)];
                v.applyEngineForce(w.engine_force, i);
                v.setBrake(w.brake, i);
                if (i < 2) v.setSteeringValue(w.steering, i);
            }
            v.updateVehicle(dt);  // as the game does: just before the step
        }
        world.stepSimulation(dt, 0, dt);
    }

private:
    // The kinds of shape the game makes: boxes, spheres, capsules and compounds of them,
    // the height field and the roads' triangles.
    btCollisionShape* copy(const btCollisionShape& src) {
        std::unique_ptr<btCollisionShape> out;
        switch (src.getShapeType()) {
            case BOX_SHAPE_PROXYTYPE:
                out = std::make_unique<btBoxShape>(static_cast<const btBoxShape&>(src).getHalfExtentsWithMargin());
                break;
            case SPHERE_SHAPE_PROXYTYPE:
                out = std::make_unique<btSphereShape>(static_cast<const btSphereShape&>(src).getRadius());
                break;
            case CAPSULE_SHAPE_PROXYTYPE: {
                auto& c = static_cast<const btCapsuleShape&>(src);
                const float r = c.getRadius(), h = 2 * c.getHalfHeight();
                if (c.getUpAxis() == 0) out = std::make_unique<btCapsuleShapeX>(r, h);
                else if (c.getUpAxis() == 2) out = std::make_unique<btCapsuleShapeZ>(r, h);
                else out = std::make_unique<btCapsuleShape>(r, h);
                break;
            }
            case COMPOUND_SHAPE_PROXYTYPE: {
                auto& c = static_cast<const btCompoundShape&>(src);
                auto compound = std::make_unique<btCompoundShape>(false, c.getNumChildShapes());
                for (int i = 0; i < c.getNumChildShapes(); ++i)
                    compound->addChildShape(c.getChildTransform(i), copy(*c.getChildShape(i)));
                out = std::move(compound);
                break;
            }
            case TERRAIN_SHAPE_PROXYTYPE:
            case TRIANGLE_MESH_SHAPE_PROXYTYPE:
                // The static ground and roads: read-only in a step, so the copy shares
                // the game's own (its world outlives this one).
                return const_cast<btCollisionShape*>(&src);
            default:
                std::fprintf(stderr, "bare world: shape type %d not copied\n", src.getShapeType());
                std::abort();
        }
        out->setLocalScaling(src.getLocalScaling());
        out->setMargin(src.getMargin());
        shapes.push_back(std::move(out));
        return shapes.back().get();
    }

    void copy(const btCollisionObject& src) {
        const btBroadphaseProxy* h = src.getBroadphaseHandle();
        const int group = h ? h->m_collisionFilterGroup : 1, mask = h ? h->m_collisionFilterMask : -1;
        std::unique_ptr<btCollisionObject> o;
        if (const btRigidBody* b = btRigidBody::upcast(&src)) {
            const float mass = b->getInvMass() > 0 ? 1 / b->getInvMass() : 0;
            btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, copy(*b->getCollisionShape()), b->getLocalInertia());
            ci.m_startWorldTransform = b->getWorldTransform();
            ci.m_linearDamping = b->getLinearDamping();
            ci.m_angularDamping = b->getAngularDamping();
            ci.m_friction = b->getFriction();
            ci.m_rollingFriction = b->getRollingFriction();
            ci.m_restitution = b->getRestitution();
            ci.m_linearSleepingThreshold = b->getLinearSleepingThreshold();
            ci.m_angularSleepingThreshold = b->getAngularSleepingThreshold();
            auto nb = std::make_unique<btRigidBody>(ci);
            nb->setCollisionFlags(b->getCollisionFlags());
            nb->setLinearVelocity(b->getLinearVelocity());
            nb->setAngularVelocity(b->getAngularVelocity());
            nb->setLinearFactor(b->getLinearFactor());
            nb->setAngularFactor(b->getAngularFactor());
            world.addRigidBody(nb.get(), group, mask);
            nb->setGravity(b->getGravity());
            nb->forceActivationState(b->getActivationState());
            nb->setDeactivationTime(b->getDeactivationTime());
            o = std::move(nb);
        } else {
            o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(copy(*src.getCollisionShape()));
            o->setWorldTransform(src.getWorldTransform());
            o->setCollisionFlags(src.getCollisionFlags());
            o->setFriction(src.getFriction());
            o->setRestitution(src.getRestitution());
            world.addCollisionObject(o.get(), group, mask);
        }
        copy_of[&src] = o.get();
        objects.push_back(std::move(o));
    }
};

void BM_LevelHeadlessFrame(benchmark::State& state) {
    auto run = bench::start_heaviest_replayed();
    for (int i = 0; i < kWarmup; ++i) run->frame();
    bench::timed(state, "frame", [&] { run->frame(); });
}

void BM_LevelHeadlessFrameAutopilot(benchmark::State& state) {
    auto run = bench::start_heaviest_level();
    for (int i = 0; i < kWarmup; ++i) run->frame();
    bench::timed(state, "frame_autopilot", [&] { run->frame(); });
}

void BM_LevelBareBullet(benchmark::State& state) {
    auto run = bench::start_heaviest_replayed();
    for (int i = 0; i < kWarmup; ++i) run->frame();
    World& w = run->world();
    BulletPhysics& bp = *bullet_physics(w);
    std::vector<Car> cars = cars_of(w);
    Bare bare(bp.dynamics(), cars);
    Recorder rec(bp, cars);
    for (int i = 0; i < kFrames; ++i) run->frame();
    const float dt = static_cast<float>(w.physics_step);
    size_t next = 0;
    bench::timed(state, "bare", [&] { bare.step(rec.steps[next++ % rec.steps.size()], dt); },
                 static_cast<double>(kFrames) / static_cast<double>(rec.steps.size()));
}

// Roots that belong to the level and its scenery, not the one-of-a-kind machinery
// (controller, vehicles, camera, HUD, ads, lights and render settings).
bool duplicable(const SceneObject& o) {
    if (!o.active_in_hierarchy()) return false;
    for (auto& c : o.components()) {
        const std::string& t = c->type_name();
        for (const char* single : {"Game_Controller", "VehicleController", "ChaseCamera", "DrivingControls", "AdsManager",
                                   "Canvas", "Camera", "RenderSettings", "Light"})
            if (t == single) return false;
    }
    for (const SceneObject* ch : o.children())
        if (ch->active_in_hierarchy() && !duplicable(*ch)) return false;
    return true;
}

size_t active_objects(World& w) {
    size_t n = 0;
    for (SceneObject* o : w.objects()) n += o->active_in_hierarchy();
    return n;
}

void BM_LevelScaled(benchmark::State& state) {
    const int copies = static_cast<int>(state.range(0));
    auto run = bench::start_heaviest_level();
    World& w = run->world();
    std::vector<SceneObject*> roots;
    for (SceneObject* o : w.objects())
        if (!o->parent() && duplicable(*o)) roots.push_back(o);
    // Copies side by side, far enough apart that nothing of one reaches another.
    for (int k = 1; k < copies; ++k)
        for (SceneObject* r : roots) w.instantiate(*r, r->transform().position() + Vec3(3000.0f * static_cast<float>(k), 0, 0));
    for (int i = 0; i < kWarmup; ++i) run->frame();
    const size_t objects = active_objects(w);
    state.counters["objects"] = static_cast<double>(objects);
    bench::figures()["objects" + std::to_string(copies)] = {static_cast<double>(objects)};
    bench::timed(state, "scaled" + std::to_string(copies), [&] { run->frame(); }, static_cast<double>(objects));
}

BENCHMARK(BM_LevelHeadlessFrame)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);
BENCHMARK(BM_LevelHeadlessFrameAutopilot)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);
BENCHMARK(BM_LevelBareBullet)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);
BENCHMARK(BM_LevelScaled)->Unit(benchmark::kMicrosecond)->Iterations(kFrames)->Arg(1)->Arg(4)->Arg(16);

}  // namespace

int main(int argc, char** argv) {
    bench::heaviest();  // chosen before any timing, and said once
    bench::heaviest_recording();
    if (!bench::run_benchmarks(argc, argv)) return 1;
    std::printf("\nmedians of thread CPU time per frame (scaled: per object and frame)\n");
    bench::ratio("heaviest level: headless frame vs bare Bullet", "frame", "bare", 1.25);
    bench::ratio("the same, the autopilot planning live", "frame_autopilot", "bare", 1.25);
    bench::ratio("per object: 4 x the level's objects vs 1 x", "scaled4", "scaled1", 1.2);
    bench::ratio("per object: 16 x the level's objects vs 1 x", "scaled16", "scaled1", 1.2);
    // The per-object figure shrinks with scale while a frame has fixed costs; what each
    // added object costs, from 1 x to 4 x and from 4 x to 16 x, shows whether anything
    // grows faster than the object count.
    auto frame_at = [](int k) { return bench::median("scaled" + std::to_string(k)) * bench::median("objects" + std::to_string(k)); };
    auto objects_at = [](int k) { return bench::median("objects" + std::to_string(k)); };
    if (frame_at(1) > 0 && frame_at(4) > 0 && frame_at(16) > 0) {
        const double low = (frame_at(4) - frame_at(1)) / (objects_at(4) - objects_at(1));
        const double high = (frame_at(16) - frame_at(4)) / (objects_at(16) - objects_at(4));
        std::printf("%-58s %10.3f us / %10.3f us = %5.2f x   (linear: about 1)\n", "per added object: 4 x to 16 x vs 1 x to 4 x",
                    high * 1e6, low * 1e6, high / low);
    }
    return 0;
}
