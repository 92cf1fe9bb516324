/*
 * Switches `myobj` on when a "Player" collider enters; other tags are ignored.
 */
#include "game/presentation/plsnetrigger.h"

#include "engine/physics/collider.h"

namespace game {

void plsnetrigger::on_trigger_enter(engine::Collider& other) {
    if (other.scene_object().tag != "Player") return;
    if (auto* o = myobj.get()) o->set_active(true);
}

}  // namespace game
