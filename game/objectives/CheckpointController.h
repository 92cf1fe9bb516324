#pragma once
// One route of checkpoints passed in a fixed order. Only the current checkpoint is
// active and listened to; passing it hides it and shows the next. After the last one
// the route is finished and nothing is listened to; completing the level is left to
// the other objectives.
//
// An empty entry in `CheckpointsList` is logged as an error naming the controller and
// the index, and the route goes on with the entry after it.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "game/objectives/Checkpoint.h"

namespace game {

class CheckpointController : public engine::Behaviour {
public:
    /// The route, in the order it must be passed.
    std::vector<engine::Ref<Checkpoint>> CheckpointsList;

    /// The checkpoint now shown (the last one once finished); null before the start.
    Checkpoint* Current() const { return CurrentCheckpoint.get(); }
    /// Index of the current checkpoint; the list's length once finished.
    int Id() const { return CheckpointId; }

    void start() override;
    void on_destroy() override;
    static void describe(engine::Schema<CheckpointController>& s);

private:
    void SetCurrentCheckpoint(Checkpoint* checkpoint);
    void CheckpointActivated();
    /// Stops the route early. Nothing in the game calls it; scene events may, by name.
    void delay();
    /// Makes entry CheckpointId current, stepping over empty entries.
    void make_current_from_id();
    void release_current();

    engine::Ref<Checkpoint> CurrentCheckpoint;
    int CheckpointId = 0;
};

}  // namespace game
