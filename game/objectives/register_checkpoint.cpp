/*
 * Makes the checkpoint behaviours known to the engine under strings equal to their class names.
 */
#include "engine/core/schema.h"
#include "game/objectives/Checkpoint.h"
#include "game/objectives/CheckpointController.h"
#include "game/register.h"

namespace game {

void register_checkpoint_types() {
    engine::register_type<Checkpoint>("Checkpoint");
    engine::register_type<CheckpointController>("CheckpointController");
}

}  // namespace game
