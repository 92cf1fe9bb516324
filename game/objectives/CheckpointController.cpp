/*
 * Moves a route forward by hanging one callback on the current checkpoint. Passing it calls
 * `CheckpointActivated`, which raises the index, skips empty entries and hands the next checkpoint
 * to `SetCurrentCheckpoint`. The callback is keyed by `this`, so a release removes this
 * controller's own listener.
 */
#include "game/objectives/CheckpointController.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace game {

void CheckpointController::start() {
    if (CheckpointsList.empty()) return;
    for (auto& c : CheckpointsList)
        if (Checkpoint* cp = c.get()) cp->scene_object().set_active(false);
    CheckpointId = 0;
    make_current_from_id();
}

void CheckpointController::make_current_from_id() {
    const int n = static_cast<int>(CheckpointsList.size());
    // With entries {A, empty, B}, passing A gives index 1, which is logged and skipped, and B at
    // index 2 becomes current.
    while (CheckpointId < n && !CheckpointsList[static_cast<size_t>(CheckpointId)]) {
        world()->log().error("CheckpointController on '" + scene_object().name + "': CheckpointsList entry " +
                             std::to_string(CheckpointId) + " is empty; skipped");
        ++CheckpointId;
    }
    if (CheckpointId < n) SetCurrentCheckpoint(CheckpointsList[static_cast<size_t>(CheckpointId)].get());
    else release_current();  // only empty entries were left: the route is finished
}

void CheckpointController::release_current() {
    // `CurrentCheckpoint` is left set, so `Current()` still gives the last checkpoint after the
    // route ends.
    if (Checkpoint* cur = CurrentCheckpoint.get()) {
        cur->scene_object().set_active(false);
        cur->CheckpointActivated.remove(this);
    }
}

void CheckpointController::SetCurrentCheckpoint(Checkpoint* checkpoint) {
    // Must come before the assignment, while `CurrentCheckpoint` still names the old one.
    // Activation comes last, so a checkpoint listed twice in a row still ends up shown.
    release_current();
    CurrentCheckpoint = checkpoint;
    if (!checkpoint) return;
    // The callback holds a Ref rather than `this`, so it does nothing once the controller is gone.
    engine::Ref<CheckpointController> self(this);
    checkpoint->CheckpointActivated.add(this, [self] {
        if (CheckpointController* c = self.get()) c->CheckpointActivated();
    });
    checkpoint->scene_object().set_active(true);
}

void CheckpointController::CheckpointActivated() {
    CheckpointId += 1;
    if (CheckpointId < static_cast<int>(CheckpointsList.size())) make_current_from_id();
    else release_current();
}

void CheckpointController::delay() {
    world()->log().info("invoke called");
    release_current();
}

void CheckpointController::on_destroy() {
    if (Checkpoint* cur = CurrentCheckpoint.get()) cur->CheckpointActivated.remove(this);
}

void CheckpointController::describe(engine::Schema<CheckpointController>& s) {
    s.field("CheckpointsList", &CheckpointController::CheckpointsList)
        .method("delay", &CheckpointController::delay);
}

}  // namespace game
