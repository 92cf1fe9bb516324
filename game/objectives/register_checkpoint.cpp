#include "game/register.h"

namespace game {

void register_checkpoint_types() {}

}  // namespace game
