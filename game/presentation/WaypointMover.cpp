/*
 * Moves an object along a list of waypoints. start() picks the first target. Each update() looks
 * for obstacles, follows a waypoint that moves, and ends early when the walker is blocked,
 * suspended, waiting or finished; otherwise it calls arrive() if the target is reached, then moves
 * and rolls. arrive() chooses the next waypoint and sets targetPosition, which move() follows in
 * the way followingType asks. The methods share currentWaypoint (-1 once a path has ended),
 * previousWaypoint, direction and targetPosition, and the direction and return methods change
 * these from outside.
 */
#include "game/presentation/WaypointMover.h"

#include <cmath>
#include <limits>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace game {

using engine::Vec2;
using engine::Vec3;

std::vector<std::pair<FollowType, const char*>> enum_names(FollowType) {
    return {{FollowType::Simple, "Simple"},
            {FollowType::Facing, "Facing"},
            {FollowType::SmoothFacing, "SmoothFacing"},
            {FollowType::SmoothDamping, "SmoothDamping"},
            {FollowType::Simple2D, "Simple2D"},
            {FollowType::Facing2D, "Facing2D"},
            {FollowType::SmoothFacing2D, "SmoothFacing2D"},
            {FollowType::Teleport, "Teleport"},
            {FollowType::InvertedFacing, "InvertedFacing"}};
}

std::vector<std::pair<LoopType, const char*>> enum_names(LoopType) {
    return {{LoopType::Once, "Once"}, {LoopType::Cycled, "Cycled"}, {LoopType::PingPong, "PingPong"},
            {LoopType::SeveralTimes, "SeveralTimes"}};
}

namespace {

// Radius of the obstacle sweep, and also how far behind the object the sweep starts.
constexpr float kSweepRadius = 0.5f;

bool is_2d(FollowType t) {
    return t == FollowType::Simple2D || t == FollowType::Facing2D || t == FollowType::SmoothFacing2D;
}

/// True when `c` sits on `self` or one of its descendants.
bool belongs_to(const engine::Collider* c, const engine::SceneObject& self) {
    if (!c) return false;
    for (const engine::SceneObject* o = &c->scene_object(); o; o = o->parent())
        if (o == &self) return true;
    return false;
}

// Steps past one end to the other end and does not take a remainder: with 5 waypoints, 5 gives 0
// and -1 gives 4, but so does -2.
int wrap_index(int index, int count) {
    if (index < 0) return count - 1;
    if (index > count - 1) return 0;
    return index;
}

}  // namespace

// Gives the ignored axes the walker's own coordinates, so they add nothing to distance or
// movement. The result fits the walker's position at the time of the call and is not updated when
// it moves.
Vec3 WaypointMover::IgnorePositionByAxis(Vec3 p) const {
    Vec3 own = transform().position();
    if (ignorePositionAtAxis.x) p.x = own.x;
    if (ignorePositionAtAxis.y) p.y = own.y;
    if (ignorePositionAtAxis.z) p.z = own.z;
    return p;
}

// Looks up a waypoint and returns null when there is none. Only the last bad index is remembered,
// so one that fails every frame is logged once, while two that alternate are logged each time.
Waypoint* WaypointMover::waypoint_at(int index, const char* step) {
    WaypointsHolder* h = waypointsHolder.get();
    if (!h) return nullptr;
    if (Waypoint* w = h->at(index)) return w;
    if (reported_index_ != index) {
        reported_index_ = index;
        world()->log().error("WaypointMover on '" + scene_object().name + "': waypointsHolder '" +
                             h->scene_object().name + "' has no waypoint at index " + std::to_string(index) +
                             " (" + step + "); step skipped");
    }
    return nullptr;
}

void WaypointMover::start() {
    if (!waypointsHolder) {
        world()->log().warning("No WaypointsHolder attached to " + scene_object().name);
        // first_run_done_ stays false here, which makes update() call start() again once a holder
        // is set.
        return;
    }
    // first run: the steps below happen once, at the first frame with a holder
    if (auto* body = scene_object().get_component<engine::RigidBody>()) body->freeze_rotation = true;
    first_run_done_ = true;
    // Kept as the base speed, because blocked_this_frame() overwrites movementSpeed with scaled
    // values.
    initialMovementSpeed = movementSpeed;

    WaypointsHolder& h = *waypointsHolder;
    int index = 0;
    if (StartFromNearestWaypoint) {
        Vec3 own = transform().position();
        float best = std::numeric_limits<float>::max();
        for (int i = 0; i < h.count(); ++i)
            if (Waypoint* w = h.at(i)) {
                // Measured without the ignored axes, as the distance for arrival is. On a tie the
                // lower index wins.
                float d = glm::distance(own, IgnorePositionByAxis(w->transform().position()));
                if (d < best) best = d, index = i;
            }
    }
    currentWaypoint = index;
    if (h.count() == 0) {
        // There is nothing to aim at yet, so update() does it in the first frame in which the
        // holder has waypoints.
        needs_aim_ = true;
        return;
    }
    Waypoint* w = waypoint_at(index, "first target");
    if (!w) {
        // With its own position as the target the walker counts as arrived, given an activation
        // distance above 0, and arrive() goes on to the next index.
        targetPosition = transform().position();
        return;
    }
    // The jump comes before the target is filtered, because the filter reads the walker's own
    // coordinates, which the jump changes.
    if (MoveOnWayImmediately) transform().set_position(w->transform().position());
    targetPosition = IgnorePositionByAxis(w->transform().position());
}

// Sweeps a sphere ahead and tells whether the walker must stop this frame. It also sets
// movementSpeed: back to the base speed when the way is clear, scaled by distance when
// smoothCollisionPreventing is on. The divisions need preventCollisionDistance above 0, which
// update() checks before the call.
bool WaypointMover::blocked_this_frame() {
    engine::PhysicsWorld* physics = world()->physics();
    std::optional<engine::SphereCastHit> hit;
    // The sphere starts one radius behind the object: a cast ignores what its sphere
    // overlaps at the start, and an obstacle already within reach ahead must count.
    const Vec3 pos = transform().position();
    const Vec3 forward = transform().forward();
    if (physics)
        hit = physics->sphere_cast(*world(), pos - forward * kSweepRadius, kSweepRadius, forward,
                                   preventCollisionDistance + kSweepRadius);
    if (hit && belongs_to(hit->collider, scene_object())) hit.reset();
    if (!hit) {
        movementSpeed = initialMovementSpeed;
        return false;
    }
    if (!smoothCollisionPreventing) return true;
    float distance = glm::distance(pos, hit->point);
    // With a base speed of 2, a prevent distance of 4 and an obstacle 3 away, the speed is 1.5.
    // The stop limit is 2 / 4 = 0.5, so the walker halts once the obstacle is nearer than 1 unit.
    movementSpeed = initialMovementSpeed * distance / preventCollisionDistance;
    return movementSpeed < initialMovementSpeed / preventCollisionDistance;
}

void WaypointMover::update() {
    WaypointsHolder* h = waypointsHolder.get();
    if (!h) {
        inMove = false;
        return;
    }
    if (!first_run_done_) {
        // The holder was set after the walker started: run the first-run steps now.
        start();
        if (!first_run_done_) return;
    }
    const int count = h->count();
    if (count == 0) {
        inMove = false;
        return;
    }
    if (needs_aim_) {
        needs_aim_ = false;
        if (Waypoint* w = waypoint_at(currentWaypoint, "first target"))
            targetPosition = IgnorePositionByAxis(w->transform().position());
    }

    const float dt = delta_time();
    const float now = time();

    bool blocked = false;
    if (preventCollisionDistance > 0) blocked = blocked_this_frame();

    // Comes before the early return below, so a waiting or suspended walker still turns toward a
    // waypoint that moves.
    if (dynamicWaypointsUpdate && currentWaypoint >= 0) {
        if (Waypoint* w = waypoint_at(currentWaypoint, "moving waypoint")) {
            Vec3 p = w->transform().position();
            if (targetPosition != p) {
                targetPosition = p;
                // The turn uses the waypoint's real position and the filter follows it, so ignored
                // axes still count for the facing.
                transform().look_at(p);
                targetPosition = IgnorePositionByAxis(targetPosition);
            }
        }
    }

    // A finished path leaves currentWaypoint at -1, which holds the walker here until something
    // sets the index again.
    if (blocked || suspended || currentWaypoint < 0 || now <= delayTillTime) {
        inMove = false;
        return;
    }
    inMove = true;

    float d = glm::distance(transform().position(), targetPosition);
    if (d >= waypointActivationDistance) {
        onWaypoint = false;
        Waypoint* prev = h->at(previousWaypoint);
        // The exit message goes out at most once per arrival: arrive() sets the flag, and it is
        // cleared before sending. The walker must still be within the activation distance of the
        // waypoint it is leaving.
        if (prev && !prev->callExitFunction.empty() && callExitFunction &&
            glm::distance(transform().position(), prev->transform().position()) < waypointActivationDistance) {
            callExitFunction = false;
            send_message(scene_object(), prev->callExitFunction);
        }
    } else {
        arrive(count);
    }

    // A message sent on arrival may have removed the holder.
    if (!waypointsHolder) return;
    // Also runs in the frame of an arrival, so the walker takes one more step even if the waypoint
    // set a delay; the wait begins with the next update().
    move(targetPosition, dt);
    // The 2D types steer by turning about z, and roll() would overwrite that heading.
    if (currentWaypoint >= 0 && !is_2d(followingType)) roll();
}

// Handles reaching currentWaypoint in a fixed order: apply its settings, step the index, then aim
// at the next waypoint. The caller has made sure that a holder is set and that count is above 0.
void WaypointMover::arrive(int count) {
    WaypointsHolder& h = *waypointsHolder;
    if (Waypoint* w = waypoint_at(currentWaypoint, "arrival")) {
        if (w->delay > 0) delayTillTime = time() + w->delay;
        // Copy what we need first: the message may change the waypoint.
        std::string message = w->callFunction;
        float speed = w->newMoverSpeed;
        if (!message.empty()) send_message(scene_object(), message);
        if (speed > 0) initialMovementSpeed = speed;
    }

    onWaypoint = true;
    // Remembered before the step, since the exit message and roll() need the waypoint just
    // reached.
    previousWaypoint = currentWaypoint;
    currentWaypoint += direction;

    if (currentWaypoint < 0 || currentWaypoint > count - 1) {
        // The index is now one past an end. Going forward from the last of 4 waypoints it is 4:
        // Once ends the path with -1, Cycled goes to 0, and SeveralTimes goes to 0 while
        // loopNumber is below numberOfLoops, then ends. PingPong goes back to 3 and flips
        // direction, so the end waypoint is the target once more before the walk returns.
        switch (loopingType) {
            case LoopType::Once: currentWaypoint = -1; break;
            case LoopType::Cycled: currentWaypoint = currentWaypoint > count - 1 ? 0 : count - 1; break;
            case LoopType::PingPong:
                currentWaypoint -= direction;
                direction = -direction;
                break;
            case LoopType::SeveralTimes:
                if (loopNumber < numberOfLoops) {
                    loopNumber += 1;
                    currentWaypoint = 0;
                } else {
                    currentWaypoint = -1;
                }
                break;
        }
    }

    // A finished path skips this and keeps its last targetPosition.
    if (currentWaypoint >= 0) {
        if (Waypoint* next = h.at(currentWaypoint)) {
            targetPosition = IgnorePositionByAxis(next->transform().position());
        } else {
            currentWaypoint -= direction;
            world()->log().warning("Waypoint is missed in " + h.scene_object().name);
        }
    }
    callExitFunction = true;
}

// Advances the object by one frame. Several types first turn it and then step s * dt along the
// axis it faces, so with gradual turning the path curves toward the target; Simple goes straight
// there, and Teleport ignores speed and time.
void WaypointMover::move(Vec3 target, float dt) {
    engine::Transform& t = transform();
    const float s = movementSpeed;
    const float k = damping;
    Vec3 pos = t.position();
    switch (followingType) {
        case FollowType::Simple: t.set_position(engine::move_towards(pos, target, s * dt)); break;
        case FollowType::Facing:
            t.look_at(target);
            t.translate(t.forward() * (s * dt));
            break;
        case FollowType::SmoothFacing: {
            Vec3 along = target - pos;
            // A direction of almost no length gives nothing to look along, so the walker keeps its
            // rotation.
            if (glm::length(along) > 1e-6f)
                t.set_rotation(engine::slerp(t.rotation(), engine::look_rotation(along), k * dt));
            t.translate(t.forward() * (s * dt));
            break;
        }
        case FollowType::SmoothDamping:
            // velocity outlives the call because the damping needs last frame's value to go on
            // smoothly.
            t.set_position(engine::smooth_damp(pos, target, velocity, movementSpeed, dt));
            break;
        case FollowType::Simple2D:
            SmoothLookAt2D(t, Vec2(target.x, target.y), k);
            t.translate(t.right() * (s * dt));
            break;
        case FollowType::Facing2D:
        case FollowType::SmoothFacing2D: {
            Vec3 to = target - pos;
            Vec3 right = t.right();
            float a = engine::angle_between(to, right);
            // Differences of 3 degrees or less are left alone, so the heading does not twitch
            // around the target.
            if (a > 3) {
                // The side the target is on: counter-clockwise (seen down -z) is positive.
                float signed_a = glm::cross(right, to).z < 0 ? -a : a;
                Vec3 e = t.euler_angles();
                // With the target 40 degrees to the clockwise side, Facing2D turns the full -40 at
                // once, while SmoothFacing2D with damping 3 and a frame of 0.1 s turns 0.3 of it,
                // -12.
                if (followingType == FollowType::Facing2D) e.z += signed_a;
                else e.z = engine::lerp(e.z, e.z + signed_a, k * dt);
                t.set_euler_angles(e);
            }
            t.translate(t.right() * (s * dt));
            break;
        }
        case FollowType::Teleport: t.set_position(target); break;
        case FollowType::InvertedFacing:
            t.look_at(target);
            // look_at() points the front at the target; the half turn puts the back there, so the
            // step goes along minus forward.
            t.rotate(engine::kUp, 180.0f);
            t.translate(-t.forward() * (s * dt));
            break;
    }
}

// Blends the roll angle from the previous to the current waypoint by the share of the way covered.
// With angles 0 and 20, waypoints 10 apart and 4 still to go, f is 0.6 and the roll 12 degrees.
// Two waypoints in the same place would divide by zero, so f is 0 and the previous angle holds.
void WaypointMover::roll() {
    WaypointsHolder& h = *waypointsHolder;
    Waypoint* prev = h.at(previousWaypoint);
    Waypoint* cur = h.at(currentWaypoint);
    if (!prev || !cur) return;
    float D = glm::distance(prev->transform().position(), cur->transform().position());
    float f = D == 0 ? 0.0f : engine::clamp01(1.0f - glm::distance(transform().position(), targetPosition) / D);
    Vec3 e = transform().local_euler_angles();
    e.z = engine::lerp(prev->angle, cur->angle, f);
    transform().set_local_euler_angles(e);
}

// Turns the object about z until its x axis points at the target. In local space that axis lies at
// angle 0, so atan2 gives the turn still needed. The share is capped at 1 and cannot overshoot: 30
// degrees left, smoothing 3 and a frame of 0.1 s turn it by 9.
void WaypointMover::SmoothLookAt2D(engine::Transform& objectTransform, Vec2 targetPosition, float smoothingValue) {
    Vec3 local =
        objectTransform.inverse_transform_point(Vec3(targetPosition, objectTransform.position().z));
    float angle = glm::degrees(std::atan2(local.y, local.x));
    objectTransform.rotate(engine::kForward, angle * engine::clamp01(delta_time() * smoothingValue));
}

// Wraps the index and aims at that waypoint. The target does not pass through
// IgnorePositionByAxis(), so ignored axes count until the next target is set. Callers rule out an
// empty path first.
void WaypointMover::aim_unfiltered(int count) {
    currentWaypoint = wrap_index(currentWaypoint, count);
    if (Waypoint* w = waypoint_at(currentWaypoint, "direction change")) targetPosition = w->transform().position();
}

// Flips direction for the arrivals that follow and aims at the neighbour on that side: heading for
// 3 while going forward, the walker now heads for 2. After a path that ended going forward, -1
// becomes -2 and wraps to the last waypoint, so the walk resumes.
void WaypointMover::ReverseDirection() {
    WaypointsHolder* h = waypointsHolder.get();
    if (!h || h->count() == 0) return;
    previousWaypoint = currentWaypoint;
    direction = -direction;
    currentWaypoint += direction > 0 ? 1 : -1;
    aim_unfiltered(h->count());
}

// Moves the aim one waypoint forward for a positive argument and one back for 0 or less. The
// direction member keeps its value, so later arrivals step the way they did before.
void WaypointMover::SetDirection(int _direction) {
    WaypointsHolder* h = waypointsHolder.get();
    if (!h || h->count() == 0) return;
    previousWaypoint = currentWaypoint;
    currentWaypoint += _direction > 0 ? 1 : -1;
    aim_unfiltered(h->count());
}

// Puts the walker on the previous waypoint at once and makes it the target, so the next update()
// that is not held back goes through arrive() for it again.
void WaypointMover::ReturnToPreviousWaypoint() {
    currentWaypoint = previousWaypoint;
    if (Waypoint* w = waypoint_at(currentWaypoint, "return to previous")) {
        transform().set_position(w->transform().position());
        targetPosition = w->transform().position();
    }
}

void WaypointMover::describe(engine::Schema<WaypointMover>& s) {
    s.field("soldier", &WaypointMover::soldier)
        .field("waypointsHolder", &WaypointMover::waypointsHolder)
        .field("followingType", &WaypointMover::followingType)
        .field("loopingType", &WaypointMover::loopingType)
        .field("MoveOnWayImmediately", &WaypointMover::MoveOnWayImmediately)
        .field("StartFromNearestWaypoint", &WaypointMover::StartFromNearestWaypoint)
        .field("ignorePositionAtAxis", &WaypointMover::ignorePositionAtAxis)
        .field("damping", &WaypointMover::damping)
        .field("movementSpeed", &WaypointMover::movementSpeed)
        .field("waypointActivationDistance", &WaypointMover::waypointActivationDistance)
        .field("numberOfLoops", &WaypointMover::numberOfLoops)
        .field("preventCollisionDistance", &WaypointMover::preventCollisionDistance)
        .field("smoothCollisionPreventing", &WaypointMover::smoothCollisionPreventing)
        .field("dynamicWaypointsUpdate", &WaypointMover::dynamicWaypointsUpdate)
        .field("currentWaypoint", &WaypointMover::currentWaypoint)
        .method("Pause", &WaypointMover::Pause)
        .method("Unpause", &WaypointMover::Unpause)
        .method("Suspend", &WaypointMover::Suspend)
        .method("ChangeWaypointMoverSpeed", &WaypointMover::ChangeWaypointMoverSpeed)
        .method("ReverseDirection", &WaypointMover::ReverseDirection)
        .method("SetDirection", &WaypointMover::SetDirection)
        .method("ReturnToPreviousWaypoint", &WaypointMover::ReturnToPreviousWaypoint);
}

}  // namespace game
