#include "game/register.h"

namespace game {

void register_presentation_types() {}

}  // namespace game
