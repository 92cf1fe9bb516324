#pragma once
// A trigger volume that reveals `myobj` when the vehicle ("Player") drives into it. It
// never hides it again. `myobj` not set: nothing happens.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace engine {
class Collider;
}

namespace game {

class plsnetrigger : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> myobj;

    void on_trigger_enter(engine::Collider& other) override;
    static void describe(engine::Schema<plsnetrigger>& s) { s.field("myobj", &plsnetrigger::myobj); }
};

}  // namespace game
