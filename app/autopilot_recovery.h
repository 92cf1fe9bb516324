#pragma once
// Getting unstuck, as a driver does: a drive that has gained nothing for a few seconds
// (nose on a wall, wheels on a kerb, a plan that the truck cannot follow, shunting to
// and fro in one spot) is given up; the vehicle backs out, or pulls forward, a couple
// of metres clear and comes to a stop, and the caller plans again from where it is.
// Each try in a row goes a little further and turns the wheel the other way, so that
// the next plan starts from a new pose; and the spot it could not pass (something the
// plan did not know of) is remembered as blocked until the goal changes.

#include <vector>

#include "app/planning/follower.h"

namespace app {

class Recovery {
public:
    /// Seconds without headway before the drive counts as stuck.
    float patience = 4.0f;
    /// Headway: this much nearer the goal, or this much of the plan behind, metres.
    float headway = 1.0f;

    /// A new goal: the watch starts over and the tries are forgotten.
    void reset();
    /// Once a frame while driving to the goal. `distance`: to the goal; `plan_left`:
    /// metres of the plan still to drive (negative without one). True when stuck.
    bool watch(float distance, float plan_left, float dt);
    /// A fresh plan was made: the first after headway gets a few seconds to show it works
    /// (later ones in the same stall do not, or planning again and again would hide it).
    void new_plan();
    /// The vehicle drove a run of its plan, stopped off it to change direction, and was
    /// given a fresh plan from there: that run was headway, and the fresh plan's length
    /// starts its own count. A few times only until it gets nearer the goal, so that
    /// shunting to and fro in one spot is still found out.
    void replanned_after_run();

    /// Begins getting clear. `pushing`: the way the vehicle was being driven (+1 forward,
    /// -1 back, 0 unknown); it escapes the other way unless that way is blocked.
    /// `shape_is_close`: the shape hugs the body (a truck's box; not a plane's wingspan
    /// box), so an obstacle within a hand's breadth of it is what held the vehicle.
    void start(const planning::Pose& now, int pushing, const std::vector<planning::Box2>& obstacles,
               const planning::VehicleShape& shape, bool shape_is_close = true);
    bool active() const { return active_; }
    /// Inputs while getting clear; false once clear and stopped (the caller plans again).
    bool drive(const planning::Pose& now, float forward_kmh, float dt, planning::DriveInputs& out);
    /// Tries since the goal was set (or since the last headway).
    int tries() const { return tries_; }
    /// Escape direction of the current try: +1 forward, -1 back.
    int direction() const { return dir_; }
    /// Spots found blocked on the way to this goal, beyond the bumper that pushed (none
    /// when a close shape stands against one of the obstacles it was given).
    const std::vector<planning::Box2>& blocked() const { return blocked_; }
    void forget_blocked() { blocked_.clear(); }

private:
    float best_distance_ = 1e30f;
    float best_plan_left_ = 1e30f;
    float idle_for_ = 0;
    bool graced_ = false;
    // Fresh plans after a driven run that count as headway before the goal gets nearer.
    static constexpr int kRunCredits = 3;
    int run_credits_ = kRunCredits;
    bool active_ = false;
    bool stopping_ = false;
    int dir_ = -1;
    float steer_ = 0;
    float travel_ = 0;
    float elapsed_ = 0;
    planning::Pose from_;
    int tries_ = 0;
    std::vector<planning::Box2> blocked_;
};

}  // namespace app
