/*
 * Builds and serves a walker's path as an index-ordered list of references. awake() gathers and
 * cleans the list once; a waypoint removed later leaves a null entry, which at() passes on, until
 * Clean() is called.
 */
#include "game/presentation/WaypointsHolder.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace game {

void WaypointsHolder::awake() {
    // A list that already has entries is kept as it is; waypoints on child objects are not added
    // to it.
    if (waypoints.empty())
        for (Waypoint* w : scene_object().get_components_in_children<Waypoint>()) waypoints.emplace_back(w);
    Clean();
}

void WaypointsHolder::AddWaypoint(Waypoint* _newWaypoint) { waypoints.emplace_back(_newWaypoint); }

Waypoint& WaypointsHolder::CreateWaypoint(engine::Vec3 _position, const std::string& name) {
    engine::SceneObject& o = world()->create_object(name, &scene_object());
    o.transform().set_position(_position);
    Waypoint& w = o.add_component<Waypoint>();
    AddWaypoint(&w);
    return w;
}

void WaypointsHolder::Clean() {
    // Erasing shifts later entries down: in [A, null, B], B moves from index 2 to 1, so indices
    // held elsewhere may then mean another waypoint.
    std::erase_if(waypoints, [](const engine::Ref<Waypoint>& w) { return !w; });
}

Waypoint* WaypointsHolder::at(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return waypoints[static_cast<size_t>(index)].get();
}

void WaypointsHolder::describe(engine::Schema<WaypointsHolder>& s) {
    s.field("color", &WaypointsHolder::color)
        .field("colorizeWaypoints", &WaypointsHolder::colorizeWaypoints)
        .field("waypoints", &WaypointsHolder::waypoints)
        .method("Clean", &WaypointsHolder::Clean);
}

}  // namespace game
