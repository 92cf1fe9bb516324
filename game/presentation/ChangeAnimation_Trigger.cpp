/*
 * Turns an overlap with another collider into one call on that object's CharacterActions, which
 * draws a new clip name for the configured kind of movement. Only the stored name changes here;
 * the clip shows the next time CharacterActions plays that kind.
 */
#include "game/presentation/ChangeAnimation_Trigger.h"

#include "engine/physics/collider.h"
#include "game/presentation/CharacterActions.h"
#include "game/presentation/Faults.h"

namespace game {

std::vector<std::pair<AnimationToChange, const char*>> enum_names(AnimationToChange) {
    return {{AnimationToChange::Idle, "Idle"}, {AnimationToChange::Move, "Move"}, {AnimationToChange::Jump, "Jump"}};
}

void ChangeAnimation_Trigger::start() {
    if (auto* c = scene_object().get_component<engine::Collider>()) {
        if (!c->is_trigger) c->is_trigger = true;
    } else {
        report_fault(*this, "ChangeAnimation_Trigger", "no collider on the object");
    }
}

void ChangeAnimation_Trigger::on_trigger_enter(engine::Collider& other) {
    auto* actions = other.scene_object().get_component<CharacterActions>();
    // Objects without CharacterActions may enter too and are ignored.
    if (!actions) return;
    switch (animationToChange) {
        case AnimationToChange::Idle: actions->RandomizeIdle(); break;
        case AnimationToChange::Move: actions->RandomizeMove(); break;
        case AnimationToChange::Jump: actions->RandomizeJump(); break;
    }
}

}  // namespace game
