#pragma once
// Hides a help hint 3 s after the hint (the behaviour) starts, and again 3 s after each
// later showing (a skipped cut scene shows it once more when its timeline ends).

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace game {

class helpoff : public engine::Behaviour {
public:
    /// The hint to hide.
    engine::Ref<engine::SceneObject> self;

    static void describe(engine::Schema<helpoff>& s);
    void start() override;
    void on_enable() override;

private:
    engine::Sequence HideLater();
    bool started_ = false;
};

}  // namespace game
