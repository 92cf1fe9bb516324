#pragma once
// Manoeuvre planning on the ground plane: a hybrid A* search over poses (x, z, heading)
// whose moves are short arcs at the vehicle's real turning circle, forward and in
// reverse, so that a plan can back into a bay, shunt out of a dead end or thread a gate.
// Poses are in world metres; the heading is the yaw in radians (0 faces +z, positive
// turns toward +x), as the scene's transforms have it.

#include <glm/vec2.hpp>
#include <vector>

namespace app::planning {

struct Pose {
    float x = 0, z = 0, heading = 0;
};

/// Forward direction of a heading on the ground plane (x, z).
glm::vec2 forward_of(float heading);

/// An oriented rectangle on the ground: centre, half extents along its own x and z, yaw.
struct Box2 {
    glm::vec2 centre{0};
    glm::vec2 half{0};
    float yaw = 0;
    bool contains(glm::vec2 p, float margin = 0) const;
    bool overlaps(const Box2& o) const;
};

/// The vehicle as the planner sees it, relative to its origin.
struct VehicleShape {
    float half_width = 1.25f;
    float front = 3.4f;  // origin to front bumper
    float rear = 3.4f;   // origin to rear bumper (positive)
    /// Turning radius of the origin at full lock, metres.
    float turn_radius = 7.0f;
    /// Points that must end inside a parking goal (the wheel markers), relative to the origin.
    std::vector<glm::vec2> markers;
    Box2 footprint(const Pose& p, float clearance) const;
};

/// Turning radius of the origin with the wheels at `steer_degrees`: the axle that does
/// not steer turns about a point wheelbase / tan(steer) beside it; `fixed_axle` is that
/// axle's place along the vehicle from the origin. A little wider than the geometric
/// circle: tyres slip and the lock takes time.
float turn_radius_of(float wheelbase, float fixed_axle, float steer_degrees);

/// Heading difference a - b, wrapped into -pi..pi.
float heading_error(float a, float b);

struct Goal {
    Box2 area;
    /// True: every marker inside (park); false: the origin inside (pass through).
    bool park = true;
    /// How far inside the markers must be.
    float margin = 0.3f;
    /// Above 0: the vehicle must also face `heading`, to within this many radians.
    float heading_tolerance = 0;
    float heading = 0;
};

struct PlanOptions {
    float step = 1.0f;             // arc length of one move, metres
    float cell = 0.5f;             // position grid of the closed set
    int heading_bins = 72;         // heading grid of the closed set
    float clearance = 0.35f;       // kept from every obstacle
    /// Room beyond the clearance that a driver likes to have: each metre driven with less
    /// costs `tight_cost` more, so a plan takes the roomier way where there is one (backs
    /// further before pulling out between two trucks) and squeezes only where it must.
    float extra_room = 0.3f;
    float tight_cost = 3.0f;
    /// And turning there costs this much more per metre at full lock: through a narrow
    /// gate a driver goes straight, lined up before it.
    float tight_steer_cost = 3.0f;
    float reverse_cost = 1.6f;     // a metre backwards costs this much
    float long_reverse = 15.0f;    // backing further than this in one go costs double:
                                   // a driver turns round rather than reverse down a road
    float switch_cost = 8.0f;      // each change of direction
    int first_direction = 0;       // +1 or -1: the first move must go this way (0: either)
    float steer_cost = 0.15f;      // per metre of turning
    int max_expansions = 120000;
    float window = 40.0f;          // search area around start and goal, metres
    bool reverse = true;           // false: forward moves only (no reverse gear)
    /// Leave out obstacles the vehicle touches at the start (a wingtip on a wall): the
    /// way out may pass them.
    bool ignore_touching = false;
    /// For a goal with a heading: end the search with the shortest open curve onto the
    /// goal's exact pose (its centre, facing its heading) once one is found. A small goal
    /// with a tight heading is seldom hit by the grid of short arcs alone.
    bool curve_to_goal = false;
};

struct Waypoint {
    Pose pose;
    int direction = 1;  // +1 forward, -1 reverse, for the move that reaches this pose
    /// Less room here than the clearance plus the extra room: taken slowly.
    bool tight = false;
};

struct Plan {
    bool found = false;
    std::vector<Waypoint> path;  // starts at the start pose
    int direction_changes = 0;
    float length = 0;
    int expansions = 0;
};

/// Searches a collision-free way from `start` to a pose that meets `goal`.
Plan plan_manoeuvre(const Pose& start, const Goal& goal, const std::vector<Box2>& obstacles,
                    const VehicleShape& vehicle, const PlanOptions& options = {});

/// Whether the pose meets the goal (markers or origin inside).
bool meets(const Pose& p, const Goal& goal, const VehicleShape& vehicle);

/// Number of direction changes along a path.
int direction_changes(const std::vector<Waypoint>& path);

}  // namespace app::planning
