#pragma once
// Creates copies of an environment template and a truck template on request (scene
// events). The copies are activated, so the templates may be kept inactive.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace game {

class MenuLiveScene : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> env;
    engine::Ref<engine::SceneObject> truck;

    void CreateCopies();
    static void describe(engine::Schema<MenuLiveScene>& s);
};

}  // namespace game
