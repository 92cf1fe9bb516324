#include "game/register.h"

namespace game {

void register_menu_types() {}

}  // namespace game
