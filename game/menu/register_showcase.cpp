#include "game/register.h"

namespace game {

void register_showcase_types() {}

}  // namespace game
