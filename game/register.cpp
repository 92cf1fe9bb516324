/*
 * Runs the registration groups in a fixed order: engine components, then vehicle types, then the
 * game's own groups, ending with presentation.
 */
#include "game/register.h"

#include "engine/scene/engine_types.h"
#include "vehicle/register.h"

namespace game {

void register_types() {
    engine::register_engine_types();
    vehicle::register_vehicle_types();
    register_shell_types();
    register_menu_types();
    register_showcase_types();
    register_level_types();
    register_objectives_types();
    register_checkpoint_types();
    register_presentation_types();
}

}  // namespace game
