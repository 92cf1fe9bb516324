#pragma once
// On the showcase truck template; it has no effect.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace game {

class MenuTruck : public engine::Behaviour {
public:
    static void describe(engine::Schema<MenuTruck>&) {}
};

}  // namespace game
