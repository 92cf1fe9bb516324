/*
 * Registers the level folder's component classes with the engine, each under a string equal to its
 * class name.
 */
#include "engine/core/schema.h"
#include "game/level/Change_Material.h"
#include "game/level/Game_Controller.h"
#include "game/level/MissionWeather.h"
#include "game/level/ObjectiveLine.h"
#include "game/level/ResultStars.h"
#include "game/level/VehicleStart.h"
#include "game/level/_Gamestart_.h"
#include "game/level/helpoff.h"
#include "game/register.h"

namespace game {

// A new component class in this group needs its header included above and its own line here. Keep
// the strings unchanged when renaming a class if stored data refers to them.
void register_level_types() {
    engine::register_type<Game_Controller>("Game_Controller");
    engine::register_type<helpoff>("helpoff");
    engine::register_type<_Gamestart_>("_Gamestart_");
    engine::register_type<Change_Material>("Change_Material");
    engine::register_type<MissionWeather>("MissionWeather");
    engine::register_type<ResultStars>("ResultStars");
    engine::register_type<VehicleStart>("VehicleStart");
    engine::register_type<ObjectiveLine>("ObjectiveLine");
}

}  // namespace game
