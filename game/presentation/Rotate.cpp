/*
 * Adds the same small turn each frame, whatever the frame time.
 */
#include "game/presentation/Rotate.h"

#include "engine/core/transform.h"

namespace game {

void Rotate::update() { transform().rotate(engine::kRight, 1.0f); }

}  // namespace game
