#pragma once
// Makes the physics ignore every contact between the object's collider and each listed
// collider, from the scene start on. Empty entries are reported and skipped; without a
// collider on the object nothing happens.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/physics/collider.h"

namespace game {

class IgnoreCollisions : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Collider>> ignoreCollisionWith;

    void start() override;
    static void describe(engine::Schema<IgnoreCollisions>& s) {
        s.field("ignoreCollisionWith", &IgnoreCollisions::ignoreCollisionWith);
    }
};

}  // namespace game
