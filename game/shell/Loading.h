#pragma once
// The menu's loader: "gameplay", 0.2 s and one frame after it starts; it never touches
// its fill image.

#include "game/shell/SceneLoader.h"

namespace game {

class Loading : public SceneLoader {
public:
    Loading() : SceneLoader("Loading", 0.0f, false) { SceneName = "gameplay"; }
    static void describe(engine::Schema<Loading>& s);
};

}  // namespace game
