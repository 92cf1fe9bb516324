#include "app/autopilot_recovery.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// How far each try goes, metres, and how long it may take before giving up on it.
constexpr float kEscapeMetres = 2.5f;
constexpr float kEscapeSeconds = 4.0f;
constexpr float kEscapeKmh = 5.0f;
// A spot found blocked: as wide as the vehicle, this deep; the oldest are dropped.
constexpr float kBlockedDepth = 1.0f;
constexpr size_t kMaxBlocked = 6;
// Within this of the body, what held the vehicle is taken for something already known.
constexpr float kTouchMetres = 0.15f;
// Seconds a fresh plan has at least to gain headway.
constexpr float kPlanGrace = 2.5f;

bool clear_along(const planning::Pose& p, int dir, float metres, const std::vector<planning::Box2>& obstacles,
                 const planning::VehicleShape& shape) {
    glm::vec2 f = planning::forward_of(p.heading) * (metres * static_cast<float>(dir));
    for (float k : {0.5f, 1.0f}) {
        planning::Pose q{p.x + f.x * k, p.z + f.y * k, p.heading};
        planning::Box2 fp = shape.footprint(q, 0.05f);
        for (const planning::Box2& b : obstacles)
            if (fp.overlaps(b)) return false;
    }
    return true;
}

}  // namespace

void Recovery::reset() {
    best_distance_ = 1e30f;
    best_plan_left_ = 1e30f;
    idle_for_ = 0;
    graced_ = false;
    run_credits_ = kRunCredits;
    active_ = false;
    stopping_ = false;
    tries_ = 0;
    blocked_.clear();
}

bool Recovery::watch(float distance, float plan_left, float dt) {
    bool gained = distance < best_distance_ - headway;
    if (plan_left >= 0) {
        // A new plan (longer than what was left of the last) starts its own count.
        if (plan_left > best_plan_left_ + 2 * headway) best_plan_left_ = plan_left;
        gained = gained || plan_left < best_plan_left_ - headway;
    }
    if (gained) {
        if (distance < best_distance_ - headway) run_credits_ = kRunCredits;
        best_distance_ = std::min(best_distance_, distance);
        if (plan_left >= 0) best_plan_left_ = std::min(best_plan_left_, plan_left);
        idle_for_ = 0;
        graced_ = false;
        return false;
    }
    idle_for_ += dt;
    return idle_for_ > patience;
}

void Recovery::new_plan() {
    if (graced_) return;
    graced_ = true;
    idle_for_ = std::min(idle_for_, patience - kPlanGrace);
}

void Recovery::replanned_after_run() {
    if (run_credits_ <= 0) return;
    --run_credits_;
    idle_for_ = 0;
    best_plan_left_ = -1;  // the next watch takes the fresh plan's length as its start
}

void Recovery::start(const planning::Pose& now, int pushing, const std::vector<planning::Box2>& obstacles,
                     const planning::VehicleShape& shape, bool shape_is_close) {
    ++tries_;
    // Against something the plan knows of (a gate post, a pocket wall) the next plan keeps
    // clear of it anyway; a spot marked blocked there would close the gap itself.
    const planning::Box2 touching = shape.footprint(now, kTouchMetres);
    const bool known = shape_is_close && std::any_of(obstacles.begin(), obstacles.end(), [&](const planning::Box2& b) {
        return touching.overlaps(b);
    });
    if (pushing != 0 && !known) {
        // Whatever held the vehicle sits just beyond the bumper it pushed with.
        glm::vec2 f = planning::forward_of(now.heading) * static_cast<float>(pushing);
        float reach = (pushing > 0 ? shape.front : shape.rear) + kBlockedDepth / 2;
        planning::Box2 b{glm::vec2(now.x, now.z) + f * reach, {shape.half_width, kBlockedDepth / 2}, now.heading};
        if (blocked_.size() >= kMaxBlocked) blocked_.erase(blocked_.begin());
        blocked_.push_back(b);
    }
    float metres = kEscapeMetres + static_cast<float>(std::min(tries_ - 1, 3));
    int away = pushing > 0 ? -1 : pushing < 0 ? 1 : -1;
    if (!clear_along(now, away, metres, obstacles, shape) && clear_along(now, -away, metres, obstacles, shape))
        away = -away;
    dir_ = away;
    // Straight out first; then with the wheel turned, one way and then the other.
    static constexpr float kSteer[] = {0.0f, 0.7f, -0.7f};
    steer_ = kSteer[(tries_ - 1) % 3];
    travel_ = metres;
    elapsed_ = 0;
    from_ = now;
    active_ = true;
    stopping_ = false;
    idle_for_ = 0;
    best_distance_ = 1e30f;
    best_plan_left_ = 1e30f;
}

bool Recovery::drive(const planning::Pose& now, float forward_kmh, float dt, planning::DriveInputs& out) {
    out = {};
    if (!active_) return false;
    elapsed_ += dt;
    float moved = std::hypot(now.x - from_.x, now.z - from_.z);
    if (!stopping_ && (moved >= travel_ || elapsed_ > kEscapeSeconds)) stopping_ = true;
    if (stopping_) {
        // Come to rest before the next plan: forward throttle stops a reversing vehicle.
        if (forward_kmh > 0.5f) out.brake = 1;
        else if (forward_kmh < -0.5f) out.throttle = 0.6f;
        else active_ = false;
        return active_;
    }
    float v = forward_kmh * static_cast<float>(dir_);
    if (v < -0.6f) {
        // Still rolling the way it was pushing.
        if (dir_ > 0) out.throttle = 0.6f;
        else out.brake = 1;
        return true;
    }
    out.steer = steer_;
    float push = v < kEscapeKmh ? std::clamp((kEscapeKmh - v) / 4.0f, 0.4f, 1.0f) : 0.0f;
    // At a standstill the brake drives backwards.
    if (dir_ > 0) out.throttle = push;
    else out.brake = push;
    return true;
}

}  // namespace app
