#pragma once
// A camera switch on the showcase route: when the truck ("Truck") enters, the camera
// `pre` gives way to `post` (in this frame's delayed calls); the trigger named exactly
// "Cube (5)" also restarts the loop through `GoAgain` at once.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace engine {
class Collider;
}

namespace game {

class MenuPark;

class MenuCam : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> pre;
    engine::Ref<engine::SceneObject> post;
    engine::Ref<MenuPark> GoAgain;

    void on_trigger_enter(engine::Collider& other) override;
    static void describe(engine::Schema<MenuCam>& s);

private:
    void Delay();
};

}  // namespace game
