#pragma once
// A trigger volume that halts every "soldiers"-tagged object walking into it: its
// animator and its walker are disabled, and nothing here enables them again.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace engine {
class Collider;
}

namespace game {

class soldier_stoper : public engine::Behaviour {
public:
    void on_trigger_enter(engine::Collider& other) override;
    static void describe(engine::Schema<soldier_stoper>&) {}
};

}  // namespace game
