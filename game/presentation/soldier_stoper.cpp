/*
 * Halts an object tagged "soldiers" on entry. Animator and WaypointMover are looked up separately,
 * so an object with just one of them still has that one disabled.
 */
#include "game/presentation/soldier_stoper.h"

#include "engine/media/media.h"
#include "engine/physics/collider.h"
#include "game/presentation/WaypointMover.h"

namespace game {

void soldier_stoper::on_trigger_enter(engine::Collider& other) {
    engine::SceneObject& o = other.scene_object();
    if (o.tag != "soldiers") return;
    if (auto* a = o.get_component<engine::Animator>()) a->enabled = false;
    if (auto* m = o.get_component<WaypointMover>()) m->set_enabled(false);
}

}  // namespace game
