/*
 * Instantiates two scene templates in one loop, pairing each reference with its field name so that
 * an error can say which one is unset.
 */
#include "game/menu/MenuLiveScene.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/presentation/Faults.h"

namespace game {

void MenuLiveScene::CreateCopies() {
    for (auto [ref, field] : {std::pair{&env, "env"}, std::pair{&truck, "truck"}}) {
        auto* tmpl = ref->get();
        if (!tmpl) {
            report_fault(*this, "MenuLiveScene", std::string(field) + " is not set");
            // A missing `env` does not stop `truck` from being copied.
            continue;
        }
        if (auto* copy = world()->instantiate(*tmpl)) copy->set_active(true);
    }
}

void MenuLiveScene::describe(engine::Schema<MenuLiveScene>& s) {
    s.field("env", &MenuLiveScene::env).field("truck", &MenuLiveScene::truck).method("CreateCopies", &MenuLiveScene::CreateCopies);
}

}  // namespace game
