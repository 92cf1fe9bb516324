#pragma once
// Follows a manoeuvre plan with a player's inputs: pure pursuit on each run of the plan
// (forward or reverse), a full stop at every change of direction, slow near the end.

#include "app/planning/manoeuvre.h"

namespace app::planning {

struct DriveInputs {
    float throttle = 0, brake = 0, steer = 0, handbrake = 0;
};

struct FollowSettings {
    float wheelbase = 3.6f;
    float max_steer_degrees = 32;
    float cruise_kmh = 22;
    float reverse_kmh = 7;
    /// Where the plan passes close to something (a narrow gate, a truck's corner).
    float tight_kmh = 6;
    float lookahead = 4.0f;
    /// Stop at the plan's end; false for a point on the way, which is driven through.
    bool stop_at_end = true;
    /// Place of the axle that does not steer, along the vehicle from its origin: the
    /// point whose path the steering shapes (the rear axle of a truck, the main gear of
    /// the plane, the front axle of the rear-steered forklift).
    float fixed_axle = 0;
    /// Least throttle (or reverse brake) that moves the vehicle off a standstill.
    float min_push = 0.25f;
};

class PathFollower {
public:
    void set_plan(Plan plan);
    void clear() {
        plan_ = {};
        finished_ = false;
    }
    bool active() const { return plan_.found && !plan_.path.empty(); }
    const Plan& plan() const { return plan_; }
    /// The plan's end has been reached (and the vehicle stopped there).
    bool finished() const { return finished_; }

    /// Inputs for this frame; `forward_kmh` is the signed speed along the vehicle's heading.
    DriveInputs drive(const Pose& now, float forward_kmh, const FollowSettings& s);
    /// +1 or -1: the way the current run goes (0 without a plan).
    int direction() const;
    /// Distance from the vehicle to the nearest pose of the current run.
    float off_path() const { return off_path_; }
    /// Metres of the plan still ahead of the vehicle (the poses are a step apart).
    float left() const;
    /// True once after the vehicle stopped to change direction further from the plan's
    /// pose there than a driver would shrug off: the next run, often at full lock
    /// already, would start from the wrong place and swing the body into what the plan
    /// kept clear of. The caller plans again from where the vehicle stands.
    bool take_drift() {
        bool d = drifted_;
        drifted_ = false;
        return d;
    }

private:
    size_t run_end(size_t run_start) const;
    Plan plan_;
    size_t run_ = 0;      // index where the current run starts
    size_t nearest_ = 0;  // nearest pose of the current run so far
    float off_path_ = 0;
    bool finished_ = false;
    int steer_frames_ = 0;  // frames left to turn the wheels at a standstill
    Pose run_from_;         // where the vehicle was when the current run began
    bool drifted_ = false;
};

}  // namespace app::planning
