#include "game/register.h"

namespace game {

void register_objectives_types() {}

}  // namespace game
