#pragma once
// The ground: cargo ("Cargo") entering or touching it fails the level 1.5 s later,
// every time.

#include "game/objectives/FailOnContact.h"

namespace game {

class Ground : public FailOnContact<Ground> {
public:
    static bool fails(const engine::SceneObject& o) { return o.tag == "Cargo"; }
    static constexpr const char* kWhy = "The cargo fell to the ground";
};

}  // namespace game
