#pragma once
// A plain load-by-name for buttons: the named scene replaces the current one.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace game {

class LoadExample : public engine::Behaviour {
public:
    static void describe(engine::Schema<LoadExample>& s);
    /// Loads `name` at the end of this frame; a name not on the scene list is logged.
    void LoadExampleLevel(std::string name);
};

}  // namespace game
