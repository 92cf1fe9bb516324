#pragma once
// Turns its object by 1 degree about its own x axis every frame (per frame, not per
// second).

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace game {

class Rotate : public engine::Behaviour {
public:
    void update() override;
    static void describe(engine::Schema<Rotate>&) {}
};

}  // namespace game
