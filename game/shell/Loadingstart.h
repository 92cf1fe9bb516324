#pragma once
// Loads `SceneName` 0.2 s and one frame after it starts, with percentage and fill.

#include "game/shell/SceneLoader.h"

namespace game {

class Loadingstart : public SceneLoader {
public:
    Loadingstart() : SceneLoader("Loadingstart", 0.0f, true) {}
    static void describe(engine::Schema<Loadingstart>& s);
};

}  // namespace game
