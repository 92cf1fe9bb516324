#include "vehicle/VehicleController.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/physics/bullet_backend.h"
#include "vehicle/ground_ray.h"

namespace vehicle {

using engine::Vec3;

namespace {

constexpr float kMsToKmh = 3.6f;
/// Below this speed (km/h) the vehicle counts as standing.
constexpr float kStandingKmh = 0.5f;
/// Below this forward speed (km/h) the brake pedal drives backwards instead: only once
/// the vehicle stands, so a driver braking to a stop never gets reverse drive while
/// still creeping forward (and then forward drive while creeping back).
constexpr float kReverseBelowKmh = kStandingKmh;
/// Below this speed along the ground (m/s) wheels locked by the handbrake grip like
/// static friction (see VehicleSim::hold_on_locked_wheels).
constexpr float kHoldBelowMs = 0.3f;

// Wheel rays see solids only: a ray ending in a trigger zone must not read as "no ground",
// and the vehicle's own chassis never counts as ground. Boxes are met exactly (see
// ground_ray.h), so a vehicle at rest rests.
class SolidRaycaster final : public btVehicleRaycaster {
public:
    SolidRaycaster(btDynamicsWorld& world, const btCollisionObject* self) : world_(world), self_(self) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        std::optional<GroundHit> hit = cast_ground_ray(world_, from, to, self_, engine::bullet_group::Solids);
        if (!hit) return nullptr;
        result.m_hitPointInWorld = hit->point;
        result.m_hitNormalInWorld = hit->normal;
        result.m_distFraction = hit->fraction;
        return const_cast<btCollisionObject*>(hit->object);
    }

private:
    btDynamicsWorld& world_;
    const btCollisionObject* self_;
};

/// The tunables that shape the wheels; a change rebuilds them.
struct WheelLayout {
    float wheel_radius, wheel_width, track_half_width, axle_height, front_axle, rear_axle, rest_length, travel;
    float stiffness, damping, compression, friction_slip, roll_influence, mass, front_track;
    Vec3 com;
    bool operator==(const WheelLayout&) const = default;
};

WheelLayout layout_of(const VehicleController& vc, const engine::RigidBody& rb) {
    return {vc.wheel_radius,       vc.wheel_width,          vc.track_half_width,       vc.axle_height,
            vc.front_axle,         vc.rear_axle,            vc.suspension_rest_length, vc.suspension_travel,
            vc.suspension_stiffness, vc.suspension_damping, vc.suspension_compression, vc.friction_slip,
            vc.roll_influence,     rb.mass,                 vc.front_track_half_width, rb.center_of_mass};
}

}  // namespace

/// The physics side of a vehicle controller: a Bullet raycast vehicle on the chassis body,
/// fed before every physics step.
class VehicleSim final : public engine::BulletStepHook {
public:
    VehicleSim(VehicleController& vc, engine::BulletPhysics& physics) : vc_(vc), physics_(&physics) {
        physics.add_hook(this);
    }
    ~VehicleSim() override {
        drop_vehicle();
        if (physics_) physics_->remove_hook(this);
    }

    void before_step(float dt) override;
    void after_step(float) override {
        int on_ground = 0;
        if (vehicle_)
            for (int i = 0; i < vehicle_->getNumWheels(); ++i)
                if (vehicle_->getWheelInfo(i).m_raycastInfo.m_isInContact) ++on_ground;
        vc_.wheels_on_ground_ = on_ground;
        vc_.refresh_readouts();
    }
    void body_destroyed(btRigidBody* body) override {
        if (body == chassis_) drop_vehicle();
    }
    void backend_destroyed() override {
        drop_vehicle();
        physics_ = nullptr;
    }
    /// Places the wheel visuals at their wheels.
    void pose_visuals();

private:
    void drop_vehicle() {
        vehicle_.reset();
        raycaster_.reset();
        chassis_ = nullptr;
    }
    void build(btRigidBody& chassis, const engine::RigidBody& rb);
    void hold_on_locked_wheels(btRigidBody& chassis, float handbrake, float dt);

    VehicleController& vc_;
    engine::BulletPhysics* physics_;
    btRigidBody* chassis_ = nullptr;
    std::unique_ptr<SolidRaycaster> raycaster_;
    std::unique_ptr<btRaycastVehicle> vehicle_;
    WheelLayout layout_{};
};

void VehicleSim::build(btRigidBody& chassis, const engine::RigidBody& rb) {
    drop_vehicle();
    chassis_ = &chassis;
    layout_ = layout_of(vc_, rb);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = vc_.suspension_stiffness;
    tuning.m_suspensionCompression = vc_.suspension_compression;
    tuning.m_suspensionDamping = vc_.suspension_damping;
    tuning.m_maxSuspensionTravelCm = std::max(1.0f, vc_.suspension_travel * 100);
    tuning.m_frictionSlip = vc_.friction_slip;
    // Bullet's default cap (6 kN) cannot carry a truck.
    tuning.m_maxSuspensionForce = std::max(1.0f, rb.mass) * 9.81f * 4;
    raycaster_ = std::make_unique<SolidRaycaster>(physics_->dynamics(), &chassis);
    vehicle_ = std::make_unique<btRaycastVehicle>(tuning, &chassis, raycaster_.get());
    vehicle_->setCoordinateSystem(0, 1, 2);  // right +X, up +Y, forward +Z
    // Connection points in the body's mass frame.
    const Vec3 com = rb.center_of_mass;
    const btVector3 down(0, -1, 0), axle(-1, 0, 0);
    const float x = vc_.track_half_width, y = vc_.axle_height;
    const float xf = vc_.front_track_half_width > 0 ? vc_.front_track_half_width : x;
    const Vec3 points[4] = {{-xf, y, vc_.front_axle}, {xf, y, vc_.front_axle}, {-x, y, vc_.rear_axle}, {x, y, vc_.rear_axle}};
    for (int i = 0; i < 4; ++i) {
        btWheelInfo& w = vehicle_->addWheel(engine::to_bt(points[i] - com), down, axle, vc_.suspension_rest_length,
                                            vc_.wheel_radius, tuning, i < 2);
        w.m_rollInfluence = vc_.roll_influence;
        w.m_wheelsDampingRelaxation = vc_.suspension_damping;
        w.m_wheelsDampingCompression = vc_.suspension_compression;
    }
    vehicle_->resetSuspension();
    // Not added to the world as an action: we update it ourselves just before each step
    // (see before_step), so its suspension and tyre impulses act within that step and
    // the velocity read after the step is the truck's real one.
}

void VehicleSim::before_step(float dt) {
    engine::RigidBody* rb = vc_.body();
    btRigidBody* chassis = rb ? physics_->find_body(*rb) : nullptr;
    if (!chassis) {
        drop_vehicle();
        return;
    }
    if (chassis != chassis_ || !(layout_of(vc_, *rb) == layout_)) build(*chassis, *rb);
    if (chassis->isStaticOrKinematicObject()) {
        for (int i = 0; i < 4; ++i) {
            vehicle_->applyEngineForce(0, i);
            vehicle_->setBrake(0, i);
        }
        vc_.wheel_commands_ = {};
        return;
    }
    // A driven vehicle never sleeps: a throttle press must find it awake.
    if (chassis->getActivationState() != DISABLE_DEACTIVATION) chassis->forceActivationState(DISABLE_DEACTIVATION);

    const bool active = vc_.enabled() && !vc_.held;
    const float throttle = active ? std::clamp(vc_.throttle_input, 0.0f, 1.0f) : 0.0f;
    const float brake = active ? std::clamp(vc_.brake_input, 0.0f, 1.0f) : 0.0f;
    const float steer = active ? std::clamp(vc_.steer_input, -1.0f, 1.0f) : 0.0f;
    const float handbrake = vc_.held ? 1.0f : active ? std::clamp(vc_.handbrake_input, 0.0f, 1.0f) : 0.0f;

    const btVector3 fwd_axis = chassis->getWorldTransform().getBasis().getColumn(2);
    const float fwd = float(chassis->getLinearVelocity().dot(fwd_axis)) * kMsToKmh;  // km/h, signed

    // Drive force fades out over the last stretch below the cap.
    auto fade = [](float speed, float cap) {
        if (cap <= 0) return 0.0f;
        return std::clamp((cap - speed) / std::max(2.0f, 0.1f * cap), 0.0f, 1.0f);
    };
    // What the pedals ask of the engine (+ forward, - reverse) and of the brakes.
    float demand = 0;
    float braking = 0;   // N per wheel
    if (throttle > 0 && brake > 0) {
        braking = brake * vc_.brake_force;
    } else if (throttle > 0) {
        if (fwd < -kReverseBelowKmh) braking = throttle * vc_.brake_force;
        else demand = throttle;
    } else if (brake > 0) {
        if (fwd > kReverseBelowKmh) braking = brake * vc_.brake_force;
        else demand = -brake;
    }
    // Turbine engines take their time: the power setting runs toward the demand. A
    // change of direction first winds the engine down.
    float& power = vc_.power_;
    float& power_sign = vc_.power_sign_;
    if (demand != 0 && (power == 0 || (demand > 0) == (power_sign > 0))) power_sign = demand > 0 ? 1.0f : -1.0f;
    const float target_power = demand != 0 && (demand > 0) == (power_sign > 0) ? std::fabs(demand) : 0.0f;
    power = vc_.spool_time > 0 ? engine::move_towards(power, target_power, dt / vc_.spool_time) : target_power;
    float drive = 0;     // N in all, + forward
    const bool reversing = power_sign < 0 && demand < 0;
    if (power > 0) {
        if (power_sign > 0) {
            drive = power * vc_.engine_force * fade(fwd, vc_.top_speed);
        } else {
            float cap = std::min(vc_.reverse_top_speed, vc_.top_speed);
            drive = -power * vc_.engine_force * vc_.reverse_power * fade(-fwd, cap);
        }
    }
    // Over the cap (it may just have been lowered): brake down to it.
    const float cap = fwd >= 0 ? vc_.top_speed : std::min(vc_.reverse_top_speed, vc_.top_speed);
    const float over = std::fabs(fwd) - std::max(0.0f, cap);
    if (over > 0.5f) braking = std::max(braking, vc_.brake_force * std::clamp(over / 5.0f, 0.2f, 1.0f));
    if (drive == 0) braking = std::max(braking, vc_.rolling_resistance / 4);

    const int driven_count = vc_.drive == 0 || vc_.drive == 1 ? 2 : 4;
    for (int i = 0; i < 4; ++i) {
        const bool front = i < 2;
        const bool driven = vc_.drive == 2 || (vc_.drive == 1) == front;
        float force = driven ? drive / driven_count : 0.0f;
        float wheel_brake = braking;
        if (!front && handbrake > 0) {
            wheel_brake = std::max(wheel_brake, handbrake * vc_.handbrake_force);
            force = 0;
        }
        // Bullet's brake is the largest impulse per step the wheel may take.
        const float impulse = force != 0 ? 0.0f : wheel_brake * dt;
        vehicle_->applyEngineForce(force, i);
        vehicle_->setBrake(impulse, i);
        vc_.wheel_commands_[static_cast<size_t>(i)] = {force, impulse, 0.0f};
    }

    // Steering: less lock at speed, turned at a finite rate.
    const float speed_frac = std::clamp(std::fabs(fwd) / 100.0f, 0.0f, 1.0f);
    const float lock = vc_.max_steer_angle * (1 + (vc_.high_speed_steer - 1) * speed_frac);
    const float target = steer * lock;
    vc_.steer_angle_ = engine::move_towards(vc_.steer_angle_, target, vc_.steer_speed * dt);
    const bool rear = vc_.steer_axle == 1;
    const float angle = glm::radians(rear ? -vc_.steer_angle_ : vc_.steer_angle_);
    for (int i = 0; i < 4; ++i) {
        const float a = (i < 2) != rear ? angle : 0.0f;
        vehicle_->setSteeringValue(btScalar(a), i);
        vc_.wheel_commands_[static_cast<size_t>(i)].steering = a;
    }

    vc_.reversing_ = reversing;
    vc_.engine_load_ = vc_.engine_force > 0 ? std::min(1.0f, std::fabs(drive) / vc_.engine_force) : 0.0f;
    vehicle_->updateVehicle(dt);
    hold_on_locked_wheels(*chassis, handbrake, dt);
}

// Bullet's braked wheel only takes out a share (1 / wheels on the ground) of the rolling
// speed it already has, and the step then adds the pull of gravity down a grade again,
// so a truck on the handbrake crept downhill for ever (about 6 cm/s on 16 %). Locked
// wheels of a vehicle that (nearly) stands grip like static friction instead: what is
// left of its speed along the ground and the pull it is about to get are cancelled, as
// far as the locked wheels' brake and grip allow. A grade too steep for them still slides.
void VehicleSim::hold_on_locked_wheels(btRigidBody& chassis, float handbrake, float dt) {
    if (handbrake <= 0 || chassis.getInvMass() <= 0) return;
    btVector3 normal(0, 0, 0);
    float capacity = 0;  // N s this step
    const int first_locked = 2;  // the handbrake holds the rear wheels
    for (int i = first_locked; i < vehicle_->getNumWheels(); ++i) {
        const btWheelInfo& w = vehicle_->getWheelInfo(i);
        if (!w.m_raycastInfo.m_isInContact) continue;
        normal += w.m_raycastInfo.m_contactNormalWS;
        const float grip = vc_.friction_slip * float(w.m_wheelsSuspensionForce);
        capacity += std::min(handbrake * vc_.handbrake_force, grip) * dt;
    }
    if (capacity <= 0 || normal.length2() < 1e-6f) return;
    normal.normalize();
    btVector3 along = chassis.getWorldTransform().getBasis().getColumn(2);
    along -= normal * along.dot(normal);
    if (along.length2() < 1e-6f) return;
    along.normalize();
    const float speed = float(chassis.getLinearVelocity().dot(along));
    if (std::fabs(speed) > kHoldBelowMs) return;
    const float pull = float(chassis.getGravity().dot(along)) * dt;
    const float impulse = std::clamp(-(speed + pull) / float(chassis.getInvMass()), -capacity, capacity);
    chassis.applyCentralImpulse(along * impulse);
}

void VehicleSim::pose_visuals() {
    if (!vehicle_) return;
    engine::Ref<engine::SceneObject>* visuals[4] = {&vc_.wheel_fl, &vc_.wheel_fr, &vc_.wheel_rl, &vc_.wheel_rr};
    // The wheels mostly share a parent: its world pose is worked out once, not per wheel
    // (what set_position and set_rotation would each do again).
    const engine::SceneObject* parent = nullptr;
    engine::Mat4 to_parent(1);
    engine::Quat parent_turn_back(1, 0, 0, 0);
    for (int i = 0; i < vehicle_->getNumWheels(); ++i) {
        engine::SceneObject* o = visuals[i]->get();
        if (!o) continue;
        vehicle_->updateWheelTransform(i, false);
        const btTransform& t = vehicle_->getWheelInfo(i).m_worldTransform;
        const engine::Vec3 at = engine::to_vec(t.getOrigin());
        const engine::Quat turn = engine::to_quat(t.getRotation());
        const engine::SceneObject* p = o->parent();
        if (!p) {
            o->transform().set_local_position(at);
            o->transform().set_local_rotation(turn);
            parent = nullptr;
            continue;
        }
        if (p != parent) {
            parent = p;
            to_parent = glm::inverse(p->transform().world_matrix());
            parent_turn_back = glm::inverse(p->transform().rotation());
        }
        o->transform().set_local_position(engine::Vec3(to_parent * engine::Vec4(at, 1)));
        o->transform().set_local_rotation(parent_turn_back * turn);
        // A wheel that holds another wheel's parent moves that parent with it.
        for (const engine::SceneObject* a = parent; a; a = a->parent())
            if (a == o) parent = nullptr;
    }
}

// ---- VehicleController ------------------------------------------------------------

VehicleController::VehicleController() = default;
VehicleController::~VehicleController() = default;

engine::RigidBody* VehicleController::body() const { return scene_object().get_component<engine::RigidBody>(); }

void VehicleController::set_frozen(bool frozen) {
    if (engine::RigidBody* rb = body()) rb->is_kinematic = frozen;
}

bool VehicleController::frozen() const {
    engine::RigidBody* rb = body();
    return rb && rb->is_kinematic;
}

VehicleController* driven_vehicle(engine::World& world) {
    VehicleController* best = nullptr;
    for (VehicleController* v : world.live<VehicleController>())
        if (v->enabled() && (!best || v->drive_priority > best->drive_priority)) best = v;
    return best;
}

void VehicleController::clear_inputs() { throttle_input = brake_input = steer_input = handbrake_input = 0; }

void VehicleController::awake() {
    engine::RigidBody* rb = body();
    if (!rb) {
        world()->log().error("VehicleController on \"" + scene_object().name +
                             "\": no RigidBody on the object; the vehicle cannot drive");
        warned_no_body_ = true;
        return;
    }
    if (mass > 0) rb->mass = mass;
    if (engine::BulletPhysics* p = engine::bullet_physics(*world())) sim_ = std::make_unique<VehicleSim>(*this, *p);
}

void VehicleController::refresh_readouts() {
    engine::RigidBody* rb = body();
    Vec3 v = rb ? rb->velocity : Vec3(0);
    speed_kmh_ = glm::length(v) * kMsToKmh;
    forward_kmh_ = glm::dot(v, transform().forward()) * kMsToKmh;
    direction_ = forward_kmh_ > kStandingKmh ? 1 : forward_kmh_ < -kStandingKmh ? -1 : 0;
    if (speed_kmh_ < kStandingKmh) direction_ = 0;
}

void VehicleController::late_update() {
    refresh_readouts();
    if (sim_) sim_->pose_visuals();
}

void VehicleController::on_destroy() { sim_.reset(); }

void VehicleController::describe(engine::Schema<VehicleController>& s) {
    s.field("throttle_input", &VehicleController::throttle_input)
        .field("brake_input", &VehicleController::brake_input)
        .field("steer_input", &VehicleController::steer_input)
        .field("handbrake_input", &VehicleController::handbrake_input)
        .field("top_speed", &VehicleController::top_speed)
        .field("base_top_speed", &VehicleController::base_top_speed)
        .field("reverse_top_speed", &VehicleController::reverse_top_speed)
        .field("mass", &VehicleController::mass)
        .field("engine_force", &VehicleController::engine_force)
        .field("reverse_power", &VehicleController::reverse_power)
        .field("brake_force", &VehicleController::brake_force)
        .field("handbrake_force", &VehicleController::handbrake_force)
        .field("max_steer_angle", &VehicleController::max_steer_angle)
        .field("high_speed_steer", &VehicleController::high_speed_steer)
        .field("steer_speed", &VehicleController::steer_speed)
        .field("wheel_radius", &VehicleController::wheel_radius)
        .field("wheel_width", &VehicleController::wheel_width)
        .field("track_half_width", &VehicleController::track_half_width)
        .field("axle_height", &VehicleController::axle_height)
        .field("front_axle", &VehicleController::front_axle)
        .field("rear_axle", &VehicleController::rear_axle)
        .field("suspension_rest_length", &VehicleController::suspension_rest_length)
        .field("suspension_travel", &VehicleController::suspension_travel)
        .field("suspension_stiffness", &VehicleController::suspension_stiffness)
        .field("suspension_damping", &VehicleController::suspension_damping)
        .field("suspension_compression", &VehicleController::suspension_compression)
        .field("friction_slip", &VehicleController::friction_slip)
        .field("roll_influence", &VehicleController::roll_influence)
        .field("drive", &VehicleController::drive)
        .field("rolling_resistance", &VehicleController::rolling_resistance)
        .field("steer_axle", &VehicleController::steer_axle)
        .field("front_track_half_width", &VehicleController::front_track_half_width)
        .field("spool_time", &VehicleController::spool_time)
        .field("drive_priority", &VehicleController::drive_priority)
        .field("wheel_fl", &VehicleController::wheel_fl)
        .field("wheel_fr", &VehicleController::wheel_fr)
        .field("wheel_rl", &VehicleController::wheel_rl)
        .field("wheel_rr", &VehicleController::wheel_rr)
        .method("restore_top_speed", &VehicleController::restore_top_speed)
        .method("clear_inputs", &VehicleController::clear_inputs);
}

}  // namespace vehicle
