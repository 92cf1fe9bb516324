/*
 * Schedules the scene switch by name, so the string in start() must match the one describe()
 * registers.
 */
#include "game/shell/startdelay.h"

#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"

namespace game {

void startdelay::describe(engine::Schema<startdelay>& s) { s.method("delay", &startdelay::delay); }

void startdelay::start() { invoke("delay", 5.0f); }

void startdelay::delay() { world()->scenes().load_scene("mainmenu"); }

}  // namespace game
