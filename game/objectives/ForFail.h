#pragma once
// A failure volume or object: the vehicle ("Player") or an object tagged "Fail2"
// entering or touching it fails the level 1.5 s later, every time.

#include "game/objectives/FailOnContact.h"

namespace game {

class ForFail : public FailOnContact<ForFail> {
public:
    static bool fails(const engine::SceneObject& o) { return o.tag == "Fail2" || o.tag == "Player"; }
    static constexpr const char* kWhy = "You drove into a no-go area";
};

}  // namespace game
