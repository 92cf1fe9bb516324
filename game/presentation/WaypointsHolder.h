#pragma once
// A walker's path: an ordered list of waypoints, index 0 first.
//
// When created with an empty list it collects the active waypoints on its own object
// and its descendants, depth first, so a designer can just parent the points under it.
// `color` and `colorizeWaypoints` are for laying levels out only; the game never reads
// them.

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/schema.h"
#include "game/presentation/Waypoint.h"

namespace game {

class WaypointsHolder : public engine::Behaviour {
public:
    engine::Color color{0, 1, 0, 0.5f};
    bool colorizeWaypoints = true;
    /// The path. An entry reads null once its waypoint has been removed.
    std::vector<engine::Ref<Waypoint>> waypoints;

    void AddWaypoint(Waypoint* _newWaypoint);
    /// A new child object named `name` at `_position` (world) with a new Waypoint,
    /// appended to the path. Returns the waypoint.
    Waypoint& CreateWaypoint(engine::Vec3 _position, const std::string& name);
    /// Drops entries whose waypoint no longer exists, keeping the order of the rest.
    void Clean();

    /// The waypoint at `index`, or null when out of range or removed.
    Waypoint* at(int index) const;
    int count() const { return static_cast<int>(waypoints.size()); }

    void awake() override;
    static void describe(engine::Schema<WaypointsHolder>& s);
};

}  // namespace game
