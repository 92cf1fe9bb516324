#include "app/planning/follower.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace app::planning {

namespace {

float dist(const Pose& a, const Pose& b) { return std::hypot(a.x - b.x, a.z - b.z); }

float heading_gap(float a, float b) { return std::abs(std::remainder(a - b, 6.2831853f)); }

// Where a run ends before a change of direction: how near counts as there, and how far
// off the plan's pose (position, heading) the next run may start before planning again.
constexpr float kCuspReach = 0.4f;
// The plan's last stop may come a little short of it (the goal keeps a margin inside).
constexpr float kLastStopSlack = 0.9f;
constexpr float kDriftMetres = 0.35f;
constexpr float kDriftRadians = 0.09f;  // about 5 degrees
// A run this short proves nothing about drift (and planning again would start the same).
constexpr float kDriftMinRun = 1.0f;

}  // namespace

void PathFollower::set_plan(Plan plan) {
    plan_ = std::move(plan);
    run_ = 0;
    nearest_ = 0;
    off_path_ = 0;
    finished_ = false;
    steer_frames_ = 0;
    drifted_ = false;
    if (active()) run_from_ = plan_.path.front().pose;
}

int PathFollower::direction() const {
    if (!active()) return 0;
    return plan_.path[std::min(run_ + 1, plan_.path.size() - 1)].direction;
}

float PathFollower::left() const {
    if (!active()) return 0;
    return static_cast<float>(plan_.path.size() - 1 - std::min(nearest_, plan_.path.size() - 1));
}

size_t PathFollower::run_end(size_t start) const {
    const auto& p = plan_.path;
    size_t e = start;
    while (e + 1 < p.size() && p[e + 1].direction == p[std::min(start + 1, p.size() - 1)].direction) ++e;
    return e;
}

DriveInputs PathFollower::drive(const Pose& now, float forward_kmh, const FollowSettings& s) {
    DriveInputs in;
    if (!active()) return in;
    const auto& p = plan_.path;
    size_t end = run_end(run_);
    int dir = p[std::min(run_ + 1, p.size() - 1)].direction;

    // Nearest pose of this run, never going back along it.
    float best = 1e30f;
    for (size_t i = nearest_; i <= end && i < nearest_ + 30; ++i) {
        float d = dist(now, p[i].pose);
        if (d < best) best = d, nearest_ = i;
    }
    off_path_ = best;
    float to_end = dist(now, p[end].pose);
    // A change of direction is reached closely, or the next run starts from elsewhere
    // than planned.
    bool last = end + 1 >= p.size();
    // A short last run (a metre or two to finish parking) is driven, not given up at once.
    float slack = last ? std::min(kLastStopSlack, 0.3f * dist(run_from_, p[end].pose)) : kCuspReach;
    bool at_end = nearest_ >= end || (to_end < std::max(slack, 0.15f) && nearest_ + 3 >= end);

    if (at_end && !s.stop_at_end && end + 1 >= p.size() && dir > 0) {
        // A point on the way: carry on at speed, the next plan takes over.
        finished_ = true;
        return in;
    }
    if (at_end) {
        // Stop before the next run (or for good at the plan's end).
        if (forward_kmh > 0.6f) {
            in.brake = 1;
        } else if (forward_kmh < -0.6f) {
            in.throttle = 0.6f;  // pushing forward stops a reversing vehicle
        } else if (end + 1 >= p.size()) {
            finished_ = true;
            in.handbrake = 1;
        } else {
            drifted_ = dist(now, run_from_) > kDriftMinRun &&
                       (to_end > kDriftMetres || heading_gap(now.heading, p[end].pose.heading) > kDriftRadians);
            run_from_ = now;
            run_ = end;
            nearest_ = end;
            // Turn the wheels before setting off: a short run starts on its curve.
            steer_frames_ = 24;
        }
        return in;
    }

    // Pure pursuit toward a pose a lookahead ahead along the run.
    // Pure pursuit cuts inside a curve by about lookahead^2 / (2 radius): on the plan's
    // full-lock arcs a long look ahead would swing the body into what the plan kept
    // clear of, so it looks nearer where the plan turns hard.
    float bend = 0;
    for (size_t i = nearest_; i < end && i < nearest_ + 5; ++i)
        bend = std::max(bend, heading_gap(p[i + 1].pose.heading, p[i].pose.heading) / std::max(0.2f, dist(p[i + 1].pose, p[i].pose)));
    float full = std::tan(s.max_steer_degrees * 0.0174533f) / s.wheelbase;
    float ld = s.lookahead * (1.0f - 0.5f * std::clamp(bend / full, 0.0f, 1.0f));
    if (dir < 0) ld *= 0.7f;
    size_t t = nearest_;
    while (t < end && dist(now, p[t].pose) < ld) ++t;
    glm::vec2 f = forward_of(now.heading), right = forward_of(now.heading + 1.5707963f);
    glm::vec2 axle = glm::vec2(now.x, now.z) + f * s.fixed_axle;
    glm::vec2 aim = glm::vec2(p[t].pose.x, p[t].pose.z) + forward_of(p[t].pose.heading) * s.fixed_axle;
    glm::vec2 to = aim - axle;
    float lx = glm::dot(to, right), lz = glm::dot(to, f);
    float l2 = std::max(0.25f, lx * lx + lz * lz);
    float curvature = 2.0f * lx / l2;
    float delta = std::atan(curvature * s.wheelbase) * 57.29578f;
    // Backing up, the wheel turns the way the tail should go: the same sign.
    in.steer = std::clamp(delta / s.max_steer_degrees, -1.0f, 1.0f);
    if (steer_frames_ > 0 && std::abs(forward_kmh) < 1.0f) {
        --steer_frames_;
        in.handbrake = 1;
        return in;
    }
    steer_frames_ = 0;

    // Path left in this run: the poses are a metre apart.
    float remaining = std::max(static_cast<float>(end - nearest_), to_end);
    if (!s.stop_at_end && end + 1 >= p.size()) remaining += 15;  // no stop at a point on the way
    float want = dir > 0 ? std::min(s.cruise_kmh, 3.0f + remaining * 1.3f) : std::min(s.reverse_kmh, 2.5f + remaining);
    if (std::abs(in.steer) > 0.7f) want = std::min(want, dir > 0 ? 10.0f : 5.0f);
    // Slow through a squeeze and the few metres before it: a wandering wheel then
    // moves the body less for every metre driven.
    for (size_t i = nearest_; i <= end && i < nearest_ + 10; ++i)
        if (p[i].tight) want = std::min(want, s.tight_kmh);
    float v = forward_kmh * static_cast<float>(dir);  // speed in the run's direction
    if (v < -0.6f) {
        // Still rolling the other way: stop first (forward throttle stops a reversing truck).
        if (dir > 0) in.throttle = 0.6f;
        else in.brake = 1;
        in.steer = 0;
        return in;
    }
    float push = std::clamp((want - v) / 6.0f, 0.0f, 1.0f);
    float hold = std::clamp((v - want - 1.5f) / 6.0f, 0.0f, 1.0f);
    if (dir > 0) {
        in.throttle = push > 0 ? std::max(s.min_push, push) : 0;
        in.brake = hold;
    } else {
        // At a standstill the brake drives backwards; forward throttle slows the reverse.
        in.brake = push > 0 ? std::max(s.min_push + 0.1f, push) : 0;
        in.throttle = hold;
    }
    return in;
}

}  // namespace app::planning
