#pragma once
// Loads `SceneName` 3.2 s after it starts (0.2 s, then 3 s), with percentage and fill.

#include "game/shell/SceneLoader.h"

namespace game {

class Loadingstart2 : public SceneLoader {
public:
    Loadingstart2() : SceneLoader("Loadingstart2", 3.0f, true) {}
    static void describe(engine::Schema<Loadingstart2>& s);
};

}  // namespace game
