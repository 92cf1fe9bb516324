/*
 * Sends trigger entries and collisions through one tag test that queues `GameFail` by name. The
 * null check is for collisions, whose object is held by reference and may be empty.
 */
#include "game/objectives/ForFail.h"

#include "engine/physics/collider.h"
#include "game/objectives/GoalReports.h"

namespace game {

void ForFail::describe(engine::Schema<ForFail>& s) { s.method("GameFail", &ForFail::GameFail); }

void ForFail::test(const engine::SceneObject* o) {
    if (o && (o->tag == "Fail2" || o->tag == "Player")) invoke("GameFail", 1.5f);
}

void ForFail::on_trigger_enter(engine::Collider& other) { test(&other.scene_object()); }
void ForFail::on_collision_enter(const engine::Collision& c) { test(c.object.get()); }
void ForFail::GameFail() { report_failure(*this); }

}  // namespace game
