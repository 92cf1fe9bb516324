#pragma once
// The waypoint walker: moves its object along a WaypointsHolder's path, pausing,
// changing speed, sending arrival and exit messages, rolling between per-point angles,
// looping, and slowing down or stopping when something blocks its way.
//
// Other behaviours enable it to start a walk, disable it to halt one (a disabled walker
// does nothing at all), and read or write `movementSpeed` and `currentWaypoint` (-1 once
// the path is finished; setting a valid index from outside starts it again).
//
// Choices of ours:
// - The blocking sweep (radius 0.5) starts one radius behind the object and reaches one
//   radius further, so an obstacle already within half a unit ahead (which a cast from
//   the object itself would start inside, and so not see) blocks too; distances are
//   still measured from the object. Hits on the walker's own colliders (its object and
//   children) are not obstacles.
// - The 2D follow styles turn about z, so the roll (which writes the local z angle) is
//   skipped for them; otherwise it would undo their turn every frame.
// - `Facing2D` and `SmoothFacing2D` turn by the angle to the target with its sign (the
//   side the target is on), so targets on either side are reached.
// - A path entry that is null where the walker needs it (an empty entry, a removed
//   waypoint at the first aim, or an index set out of range from outside) logs one error
//   naming the walker, the holder and the index, and that step is skipped.
// - A holder that is empty at the first run is aimed at as soon as it gets waypoints.
// - No path drawing while laying out levels.
// - Smooth damping, spherical interpolation and look rotations are the engine's GLM-based
//   helpers (engine/core/math.h); the sweep is the physics world's sphere cast.

#include <string>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/schema.h"
#include "game/presentation/WaypointsHolder.h"

namespace game {

enum class FollowType {
    Simple = 0,
    Facing = 1,
    SmoothFacing = 2,
    SmoothDamping = 3,
    Simple2D = 4,
    Facing2D = 5,
    SmoothFacing2D = 6,
    Teleport = 7,
    InvertedFacing = 8,
};
std::vector<std::pair<FollowType, const char*>> enum_names(FollowType);

enum class LoopType { Once = 0, Cycled = 1, PingPong = 2, SeveralTimes = 3 };
std::vector<std::pair<LoopType, const char*>> enum_names(LoopType);

/// Axes on which the walker keeps its own coordinate.
struct UsedAxis {
    bool x = false;
    bool y = false;
    bool z = false;
    static void describe_fields(engine::RecordFields<UsedAxis>& f) { f("x", &UsedAxis::x)("y", &UsedAxis::y)("z", &UsedAxis::z); }
};

class WaypointMover final : public engine::Behaviour {
public:
    /// Travels with the walker (the rider the menu shows); the walker never touches it.
    engine::Ref<engine::SceneObject> soldier;
    engine::Ref<WaypointsHolder> waypointsHolder;
    FollowType followingType = FollowType::Simple;
    LoopType loopingType = LoopType::Once;
    /// Place the object on its first waypoint when it first runs.
    bool MoveOnWayImmediately = false;
    /// Begin at the nearest waypoint instead of index 0.
    bool StartFromNearestWaypoint = false;
    UsedAxis ignorePositionAtAxis;
    /// Turning and smoothing rate.
    float damping = 3;
    /// Current speed, units per second.
    float movementSpeed = 5;
    /// A waypoint counts as reached nearer than this.
    float waypointActivationDistance = 1;
    /// Passes for SeveralTimes.
    int numberOfLoops = 0;
    /// Look-ahead for blocking; 0 or less: off.
    float preventCollisionDistance = 0;
    /// Slow down in proportion to the obstacle's distance instead of stopping.
    bool smoothCollisionPreventing = false;
    /// Follow waypoints that move.
    bool dynamicWaypointsUpdate = false;
    /// Index of the waypoint being approached; -1 when the path is finished.
    int currentWaypoint = 0;

    bool isMoving() const { return inMove; }
    bool IsOnWaypoint() const { return onWaypoint; }
    void Suspend(bool state) { suspended = state; }
    void Pause() { suspended = true; }
    void Unpause() { suspended = false; }
    /// Sets the base speed; `movementSpeed` stays as it is (blocking restores it).
    void ChangeWaypointMoverSpeed(float newSpeed) { initialMovementSpeed = newSpeed; }
    /// Turns back along the path.
    void ReverseDirection();
    /// Steps the target one waypoint toward the sign of `_direction`; the walking
    /// direction itself stays.
    void SetDirection(int _direction);
    /// Jumps back to the waypoint last reached.
    void ReturnToPreviousWaypoint();
    /// `positionToUpdate` with each flagged axis replaced by the object's own coordinate.
    engine::Vec3 IgnorePositionByAxis(engine::Vec3 positionToUpdate) const;
    /// Turns `objectTransform` about its own z axis toward a 2D point, by the angle times
    /// (dt x smoothingValue, clamped to 0..1).
    void SmoothLookAt2D(engine::Transform& objectTransform, engine::Vec2 targetPosition, float smoothingValue);

    // Read-outs for other code and tests.
    int Direction() const { return direction; }
    int PreviousWaypoint() const { return previousWaypoint; }
    int LoopNumber() const { return loopNumber; }
    float InitialMovementSpeed() const { return initialMovementSpeed; }
    engine::Vec3 TargetPosition() const { return targetPosition; }
    bool IsSuspended() const { return suspended; }

    void start() override;
    void update() override;
    static void describe(engine::Schema<WaypointMover>& s);

private:
    /// The holder's waypoint at `index`, or null (logging one error when the entry is
    /// empty or out of range).
    Waypoint* waypoint_at(int index, const char* step);
    bool blocked_this_frame();
    void arrive(int count);
    void move(engine::Vec3 target, float dt);
    void roll();
    void aim_unfiltered(int count);

    int direction = 1;
    engine::Vec3 velocity{0};
    engine::Vec3 targetPosition{0};
    float delayTillTime = 0;
    int loopNumber = 1;
    bool inMove = false;
    bool suspended = false;
    int previousWaypoint = 0;
    float initialMovementSpeed = 0;
    bool callExitFunction = false;
    bool onWaypoint = false;

    bool first_run_done_ = false;
    bool needs_aim_ = false;
    // The last faulty index reported, so a fault is logged once, not every frame.
    int reported_index_ = -2;
};

}  // namespace game
