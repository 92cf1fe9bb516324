#pragma once
// Kept for scenes that carry it: no state, reacts to nothing.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace game {

class parkinganim : public engine::Behaviour {
public:
    static void describe(engine::Schema<parkinganim>&) {}
};

}  // namespace game
