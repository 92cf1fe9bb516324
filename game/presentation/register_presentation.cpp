#include "engine/core/schema.h"
#include "game/presentation/Waypoint.h"
#include "game/presentation/WaypointMover.h"
#include "game/presentation/WaypointsHolder.h"
#include "game/register.h"

namespace game {

void register_presentation_types() {
    engine::register_type<WaypointsHolder>("WaypointsHolder");
    engine::register_type<Waypoint>("Waypoint");
    engine::register_type<WaypointMover>("WaypointMover");
}

}  // namespace game
