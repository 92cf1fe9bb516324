/*
 * Checks whatever enters or hits the ground for the cargo tag and, on a match, queues `GameFail`,
 * which reports the failure when the delay ends.
 */
#include "game/objectives/Ground.h"

#include "engine/physics/collider.h"
#include "game/objectives/GoalReports.h"

namespace game {

void Ground::describe(engine::Schema<Ground>& s) { s.method("GameFail", &Ground::GameFail); }

void Ground::test(const engine::SceneObject* o) {
    if (o && o->tag == "Cargo") invoke("GameFail", 1.5f);
}

void Ground::on_trigger_enter(engine::Collider& other) { test(&other.scene_object()); }
void Ground::on_collision_enter(const engine::Collision& c) { test(c.object.get()); }
void Ground::GameFail() { report_failure(*this); }

}  // namespace game
