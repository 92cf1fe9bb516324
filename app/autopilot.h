#pragma once
// The autopilot: drives the player's vehicle with the inputs a player has (throttle,
// brake, steering, handbrake). The runner calls update() once a frame, before the world
// steps, so the inputs written here are what the vehicle reads in that frame's physics.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/autopilot_recovery.h"
#include "app/planning/follower.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"

namespace engine {
class World;
}  // namespace engine

namespace app {

/// The inputs of one vehicle and what the autopilot reads of it.
struct VehicleInputs {
    engine::SceneObject* object = nullptr;
    float* throttle = nullptr;  // 0..1
    float* brake = nullptr;     // 0..1; at a standstill it drives backwards
    float* steer = nullptr;     // -1..1, + right
    float* handbrake = nullptr; // 0..1
    float speed_kmh = 0;
    /// Signed speed along the vehicle's forward axis (km/h).
    float forward_kmh = 0;
    /// Full steering lock, degrees (the planner's turning circle).
    float max_steer_degrees = 32;
    /// Axle places along the vehicle from its origin (m); a zero wheelbase means "measure
    /// it from the wheel markers". The axle that does not steer is the one the path is
    /// followed with.
    float front_axle = 0, rear_axle = 0;
    bool rear_steer = false;
    /// Drives the level's road to a far bay first; machines with a yard of their own
    /// (the plane, the forklift) plan straight to it.
    bool follows_roads = true;
    /// False for a vehicle with no reverse (the plane): plans only go forward.
    bool can_reverse = true;
    /// Seconds the drive takes to answer the throttle (a turbine spooling up); 0 for an
    /// engine that answers at once.
    float spool_seconds = 0;
    /// The game holds the vehicle still (before the level starts): inputs do nothing yet.
    bool held = false;
    /// The forks, when the vehicle has a mast: +1 raises, -1 lowers; height in m; the
    /// carriage's place ahead of the origin (m).
    float* lift = nullptr;
    float fork_height = 0;
    float fork_z = 0;
};

/// Whether `o` is a vehicle of the vehicle package (false when it is not linked in).
bool is_vehicle(const engine::SceneObject& o);

/// Finds the vehicle to drive this frame (none: nullopt).
using VehicleFinder = std::function<std::optional<VehicleInputs>(engine::World&)>;

/// The first active vehicle::VehicleController when the vehicle package is linked in;
/// otherwise a finder that never finds one.
VehicleFinder default_vehicle_finder();
/// Whether default_vehicle_finder() can find vehicles in this build.
bool vehicle_package_linked();

/// A place the vehicle is meant to drive to: a live trigger that is not one to avoid
/// (tags "Fail", "Fail2", "Human", "obstacles"), not the vehicle's own, not one for
/// people only and not carried by another moving body. The autopilot and the HUD's
/// guidance agree on it.
bool is_drive_target(const engine::Collider& c, const engine::SceneObject& vehicle);
/// A place that counts the moment the vehicle enters it (a checkpoint, a volume that
/// shows the next step, the gate on the way to a destination): driven through along its
/// short axis, never stopped in.
bool fires_on_entry(const engine::Collider& c);
/// The vehicle's wheel markers (descendants tagged "WFL", "WFR", "WRL", "WRR", in the
/// order met), at the centre of their collider when they have one.
void wheel_marker_points(const engine::SceneObject& vehicle, std::vector<engine::Vec3>& out, std::vector<std::string>* tags = nullptr);

class Autopilot {
public:
    virtual ~Autopilot() = default;
    /// Called once a frame before the world steps. Writes the vehicle's inputs.
    virtual void update(engine::World& world, double frame_seconds) = 0;
    /// One short line for the runner's progress output.
    virtual std::string status() const = 0;
    /// A new level run begins: counts start again.
    virtual void new_level() {}
    /// Changes between driving forward and backward since the level began.
    virtual int direction_changes() const { return 0; }
};

/// A first autopilot: drives toward the centre of the nearest live trigger zone it has
/// not reached, stops once all four wheel markers (descendants tagged "WFL", "WFR",
/// "WRL", "WRR"; the origin for a vehicle without them) are inside, and then takes the
/// next. A zone counts as reached once it has been parked in below `settle_speed_kmh`
/// for `settle_seconds`. Zones the
/// vehicle must avoid (tags "Fail", "Fail2", "Human", "obstacles") and the vehicle's own
/// triggers (wheel markers) are never targets. When it stops making headway (against a
/// wall, off its plan, shunting in one spot), or pushes against something that does not
/// give, it gets clear, stops and plans again from where it is; stopped off its plan to
/// change direction, it plans again from there.
class ZoneAutopilot : public Autopilot {
public:
    explicit ZoneAutopilot(VehicleFinder finder = default_vehicle_finder());
    ~ZoneAutopilot() override;

    float cruise_kmh = 30;
    float approach_kmh = 8;
    /// Full steering lock at this heading error, degrees.
    float full_lock_degrees = 35;
    float settle_speed_kmh = 2;
    float settle_seconds = 0.5f;

    /// Plan a way into each zone (hybrid A* with reversing) and follow it; aiming at the
    /// zone's centre is the fallback when no plan is found.
    bool plan_manoeuvres = true;

    void update(engine::World& world, double frame_seconds) override;
    std::string status() const override;
    void new_level() override;
    int direction_changes() const override { return direction_changes_; }

    /// The current target (null when none).
    engine::Collider* target() const { return target_.get(); }
    int zones_reached() const { return reached_count_; }
    /// Times it has had to get clear since the level began.
    int recoveries() const { return recoveries_; }

    /// True when `p` (world) lies inside the collider's volume (boxes exactly, spheres
    /// and capsules by radius).
    static bool contains(const engine::Collider& c, engine::Vec3 p);
    /// Centre of the collider's volume in world space.
    static engine::Vec3 centre_of(const engine::Collider& c);

private:
    bool is_candidate(const engine::Collider& c, const engine::SceneObject& vehicle) const;
    bool was_reached(const engine::Collider& c) const;
    void pick_target(engine::World& world, const engine::SceneObject& vehicle);
    /// Follows (and when needed makes) a plan to `target`; false: no plan, aim instead.
    bool drive_plan(engine::World& world, const VehicleInputs& v, engine::Collider& target, float dt,
                    planning::DriveInputs& out);
    void count_direction(float forward_kmh);
    /// A point on the level's road before a far bay that lies off it (none: plan straight in).
    std::optional<planning::Goal> road_stage(engine::World& world, const planning::Pose& now,
                                             const planning::Box2& bay) const;

    VehicleFinder finder_;
    engine::Ref<engine::Collider> target_;
    std::vector<engine::Ref<engine::Collider>> reached_;
    int reached_count_ = 0;
    float inside_for_ = 0;
    float last_distance_ = 0;
    // Getting unstuck.
    Recovery recovery_;
    int pushing_ = 0;  // the way the inputs last drove: +1 forward, -1 back
    // The way the inputs pushed while the vehicle stood still (held by something), and
    // how long ago that was.
    bool pushed_ = false;  // last frame's inputs pushed (not braking, not idle)
    int shoved_ = 0;
    float shoving_for_ = 0, since_shove_ = 1e9f;
    int recoveries_ = 0;
    enum class Mode { Idle, Park, Plan, Aim, Clear } mode_ = Mode::Idle;
    bool have_vehicle_ = false;
    // Planning.
    planning::PathFollower follower_;
    engine::Ref<engine::Collider> planned_for_;
    float replan_in_ = 0;
    bool staging_ = false;
    bool passing_ = false;  // the plan drives through a place that counts on entry
    float still_for_ = 0;
    int direction_ = 0;
    int direction_changes_ = 0;
    // Zones that ask for a load (a pallet) rather than the vehicle, in the order met.
    std::vector<engine::Ref<engine::Collider>> load_zones_;
    std::unique_ptr<class PalletJob> pallet_;
    bool on_pallet_job_ = false;
};

}  // namespace app
