#pragma once
// The player's vehicle: a raycast vehicle on the RigidBody of this object.
//
// Inputs are plain fields any behaviour (the on-screen controls, the autopilot, a level
// script) may write; the controller reads them every physics step. The on-screen
// controls write only when the player's input changes, so a value written by game code
// (say, a full handbrake at the end of a level) holds until the player touches the
// controls again.
//
// Braking at a standstill (or while already rolling backwards) drives in reverse, as
// players expect from touch driving games; `brake_input` still reads the pedal.
//
// One controller serves every vehicle of the game: trucks steer their front wheels, the
// forklift its rear wheels (`steer_axle`), the cargo plane its nose gear (a narrow front
// track); the plane's engines spool up and down (`spool_time`).
//
// Where several vehicles are out at once, the one driven is the active controller with
// the highest `drive_priority` (see driven_vehicle()); the others stand parked.

#include <array>
#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/physics/rigid_body.h"

namespace vehicle {

class VehicleSim;  // the physics side (vehicle/VehicleController.cpp)

class VehicleController final : public engine::Behaviour {
public:
    // ---- inputs (written by controls, autopilot or game code) ----
    /// 0..1.
    float throttle_input = 0;
    /// 0..1. At a standstill or while reversing it drives backwards.
    float brake_input = 0;
    /// -1 (full left) .. 1 (full right).
    float steer_input = 0;
    /// 0..1; locks the rear wheels.
    float handbrake_input = 0;
    /// Held before the level starts: the inputs are ignored and the handbrake is on, so
    /// nobody drives off while the briefing is up and the clock stands.
    bool held = false;

    // ---- speed limit ----
    /// Current cap, km/h. Game code lowers or raises it (zones, the four-by-four switch).
    float top_speed = 60;
    /// The designed cap, km/h; restore_top_speed() returns the cap to it.
    float base_top_speed = 60;
    /// Cap while reversing, km/h.
    float reverse_top_speed = 20;

    // ---- tuning (scene data) ----
    /// Body mass in kg, written to the RigidBody when the vehicle is built (<= 0 keeps
    /// the body's own mass).
    float mass = 4000;
    /// Drive force at full throttle, N (shared by the driven wheels).
    float engine_force = 12000;
    /// Reverse drive force as a fraction of engine_force.
    float reverse_power = 0.6f;
    /// Service brake force at full brake, N per wheel.
    float brake_force = 5000;
    /// Rear wheel brake force at full handbrake, N per wheel.
    float handbrake_force = 9000;
    /// Steering lock at low speed, degrees.
    float max_steer_angle = 32;
    /// Steering lock left at 100 km/h, as a fraction of max_steer_angle.
    float high_speed_steer = 0.35f;
    /// How fast the wheels turn toward the requested angle, degrees per second.
    float steer_speed = 120;
    float wheel_radius = 0.5f;
    float wheel_width = 0.4f;
    /// Local wheel connection points: x = +-track_half_width, y = axle_height,
    /// z = front_axle (front) and rear_axle (rear).
    float track_half_width = 1.0f;
    float axle_height = 0.0f;
    float front_axle = 1.9f;
    float rear_axle = -1.7f;
    float suspension_rest_length = 0.35f;
    float suspension_travel = 0.3f;
    /// Spring stiffness, per unit of mass (Bullet's convention).
    float suspension_stiffness = 30;
    float suspension_damping = 4.4f;
    float suspension_compression = 2.3f;
    /// Tyre grip (Bullet's friction slip).
    float friction_slip = 1.6f;
    /// 0 = no body roll from cornering forces, 1 = full.
    float roll_influence = 0.08f;
    /// Drive: 0 rear, 1 front, 2 all wheels.
    int drive = 2;
    /// Steered wheels: 0 front, 1 rear (the forklift).
    int steer_axle = 0;
    /// Half the front track, m; 0 uses track_half_width (the plane's nose gear is narrow).
    float front_track_half_width = 0;
    /// Seconds the engine takes from idle to full power and back; 0 answers at once.
    float spool_time = 0;
    /// Which of several active vehicles the player drives: the highest wins, ties go to
    /// the first in scene order.
    int drive_priority = 0;
    /// Rolling resistance and engine braking while coasting, N in all, so a truck
    /// left alone rolls to a stop.
    float rolling_resistance = 1600;

    // ---- optional visuals: their local pose follows each wheel (front left, front
    // right, rear left, rear right) ----
    engine::Ref<engine::SceneObject> wheel_fl, wheel_fr, wheel_rl, wheel_rr;

    VehicleController();
    ~VehicleController() override;

    // ---- read-outs ----
    /// Speed over ground in km/h, never negative.
    float speed() const { return speed_kmh_; }
    /// +1 driving forward, -1 backward, 0 standing (below 0.5 km/h).
    int travel_direction() const { return direction_; }
    /// Signed speed along the vehicle's forward axis, km/h.
    float forward_speed() const { return forward_kmh_; }
    /// True while the vehicle drives backwards on purpose (brake held at a standstill).
    bool reversing() const { return reversing_; }
    /// Wheels touching the ground, 0..4.
    int wheels_on_ground() const { return wheels_on_ground_; }
    /// Engine load 0..1: the share of drive force in use now.
    float engine_load() const { return engine_load_; }
    /// Engine power setting 0..1 after spooling; what the engine sound follows.
    float engine_power() const { return power_; }
    /// Current steering angle, degrees (+ turns right; the rear wheels of a rear-steered
    /// vehicle stand the other way).
    float steer_angle() const { return steer_angle_; }
    /// What the physics was told per wheel (fl, fr, rl, rr) before the last step: drive
    /// force in N, the brake's largest impulse per step, steering in radians. Replays and
    /// benchmarks feed these to a bare vehicle.
    struct WheelCommand {
        float engine_force = 0, brake = 0, steering = 0;
    };
    const std::array<WheelCommand, 4>& wheel_commands() const { return wheel_commands_; }

    /// The physics body the vehicle drives (null when the object has none).
    engine::RigidBody* body() const;
    /// Freezes (kinematic) or releases the body.
    void set_frozen(bool frozen);
    bool frozen() const;
    /// top_speed = base_top_speed.
    void restore_top_speed() { top_speed = base_top_speed; }
    /// Sets every input to 0.
    void clear_inputs();

    void awake() override;
    void late_update() override;
    void on_destroy() override;
    static void describe(engine::Schema<VehicleController>& s);

private:
    friend class VehicleSim;
    void refresh_readouts();
    std::unique_ptr<VehicleSim> sim_;
    bool warned_no_body_ = false;
    float speed_kmh_ = 0;
    float forward_kmh_ = 0;
    int direction_ = 0;
    bool reversing_ = false;
    int wheels_on_ground_ = 0;
    float engine_load_ = 0;
    float power_ = 0;
    float power_sign_ = 1;  // which way the spooled power drives
    float steer_angle_ = 0;
    std::array<WheelCommand, 4> wheel_commands_{};
};

/// The vehicle the player drives: the active, enabled controller with the highest
/// drive_priority (the first in scene order on a tie); null when none is out.
VehicleController* driven_vehicle(engine::World& world);

}  // namespace vehicle
