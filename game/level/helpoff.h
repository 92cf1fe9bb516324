#pragma once
// Hides a help hint 3 s after the hint (the behaviour) starts.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace game {

class helpoff : public engine::Behaviour {
public:
    /// The hint to hide.
    engine::Ref<engine::SceneObject> self;

    static void describe(engine::Schema<helpoff>& s);
    void start() override;

private:
    engine::Sequence HideLater();
};

}  // namespace game
