#pragma once
// Scrolls `mymat`'s main texture along v (0.01 of its height per second) and, as a
// trigger volume, caps a vehicle inside it at 5 and gives it 30 when it leaves (the
// speed it had before is not remembered). Colliders whose object has no vehicle
// controller are ignored. `mymat` not set: one error, no scrolling.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/media/media.h"
#include "game/presentation/Faults.h"

namespace engine {
class Collider;
}

namespace game {

class Example : public engine::Behaviour {
public:
    engine::MaterialRef mymat;

    float scroll_speed() const { return scrollSpeed; }

    void update() override;
    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;
    static void describe(engine::Schema<Example>& s) { s.field("mymat", &Example::mymat); }

private:
    float scrollSpeed = 0.01f;
    FaultOnce missing_material_;
};

}  // namespace game
