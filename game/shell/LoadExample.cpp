/*
 * Lets a scene be loaded by name through a method published in the schema. When load_scene()
 * returns false, an error naming the object and the requested scene is logged.
 */
#include "game/shell/LoadExample.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"

namespace game {

void LoadExample::describe(engine::Schema<LoadExample>& s) {
    s.method("LoadExampleLevel", &LoadExample::LoadExampleLevel);
}

void LoadExample::LoadExampleLevel(std::string name) {
    if (!world()->scenes().load_scene(name))
        world()->log().error("LoadExample on \"" + scene_object().name + "\": LoadExampleLevel(\"" + name +
                             "\") names no scene on the scene list");
}

}  // namespace game
