#pragma once
// Fills a user-interface image over `waitTime` seconds while `coolingDown` is true.
// Nothing here sets `coolingDown` or empties the image. A `waitTime` of 0 or less fills
// it at once; `cooldown` not set: one error.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/ui/ui.h"
#include "game/presentation/Faults.h"

namespace game {

class Cooldown : public engine::Behaviour {
public:
    engine::Ref<engine::Image> cooldown;
    bool coolingDown = false;
    float waitTime = 30.0f;

    void update() override;
    static void describe(engine::Schema<Cooldown>& s) {
        s.field("cooldown", &Cooldown::cooldown).field("coolingDown", &Cooldown::coolingDown).field("waitTime", &Cooldown::waitTime);
    }

private:
    FaultOnce missing_image_;
};

}  // namespace game
