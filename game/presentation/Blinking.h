#pragma once
// The indicator blink: a sequence per side that shows the indicator for 0.5 s, hides it
// for 0.5 s and starts itself again, until it is stopped by name ("BlinkLeft",
// "BlinkRight"). Waits count game time. An indicator not set is not acted on. When the
// indicators are the indicator lights' own objects, the blink shows and hides the lights
// and MyLights.BothRelease leaves them hidden.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace game {

class Blinking : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> indicatorL;
    engine::Ref<engine::SceneObject> indicatorR;

    static void describe(engine::Schema<Blinking>& s);

private:
    engine::Sequence BlinkLeft();
    engine::Sequence BlinkRight();
    engine::Sequence blink(engine::Ref<engine::SceneObject> Blinking::*indicator, const char* name);
};

}  // namespace game
