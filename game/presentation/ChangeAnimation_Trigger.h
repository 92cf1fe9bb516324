#pragma once
// A trigger volume that swaps the idle, move or jump clip of a character walking into
// it for a random variation. Its collider is made a trigger when the scene starts; no
// collider on the object: one error.

#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace engine {
class Collider;
}

namespace game {

enum class AnimationToChange { Idle = 0, Move = 1, Jump = 2 };
std::vector<std::pair<AnimationToChange, const char*>> enum_names(AnimationToChange);

class ChangeAnimation_Trigger : public engine::Behaviour {
public:
    AnimationToChange animationToChange = AnimationToChange::Idle;

    void start() override;
    void on_trigger_enter(engine::Collider& other) override;
    static void describe(engine::Schema<ChangeAnimation_Trigger>& s) {
        s.field("animationToChange", &ChangeAnimation_Trigger::animationToChange);
    }
};

}  // namespace game
