#pragma once
// The ground: cargo ("Cargo") entering or touching it fails the level 1.5 s later,
// every time.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace game {

class Ground : public engine::Behaviour {
public:
    static void describe(engine::Schema<Ground>& s);
    void on_trigger_enter(engine::Collider& other) override;
    void on_collision_enter(const engine::Collision& c) override;

private:
    void test(const engine::SceneObject* o);
    void GameFail();
};

}  // namespace game
