#pragma once
// What the failure volumes share: an object the goal's `fails` accepts entering or
// touching it fails the level 1.5 s later (its "GameFail" method), every time.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/physics/collider.h"
#include "game/objectives/GoalReports.h"

namespace game {

/// Base of a failure volume `Self`, which supplies `static bool fails(const engine::SceneObject&)`
/// and `kWhy`, the reason the fail panel gives.
template <class Self>
class FailOnContact : public engine::Behaviour {
public:
    static void describe(engine::Schema<Self>& s) { s.method("GameFail", &FailOnContact::GameFail); }
    void on_trigger_enter(engine::Collider& other) override { test(&other.scene_object()); }
    void on_collision_enter(const engine::Collision& c) override { test(c.object.get()); }

private:
    void test(const engine::SceneObject* o) {
        if (o && Self::fails(*o)) invoke("GameFail", 1.5f);
    }
    void GameFail() { report_failure(*this, Self::kWhy); }
};

}  // namespace game
