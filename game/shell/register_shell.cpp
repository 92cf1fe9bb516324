#include "game/register.h"

namespace game {

void register_shell_types() {}

}  // namespace game
