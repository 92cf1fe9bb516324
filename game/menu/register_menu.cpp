/*
 * Registers the main menu controller under its own class name.
 */
#include "engine/core/schema.h"
#include "game/menu/Main_Menu_Controller.h"
#include "game/register.h"

namespace game {

void register_menu_types() { engine::register_type<Main_Menu_Controller>("Main_Menu_Controller"); }

}  // namespace game
