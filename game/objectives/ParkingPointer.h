#pragma once
// A marker zone that judges nothing itself: wheel markers staying inside it set their
// flag on the `Player_controller` above them (on the marker's object or its nearest
// ancestor with one); leaving clears that flag and the goal's `flag1`.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace game {

class ParkingPointer : public engine::Behaviour {
public:
    static void describe(engine::Schema<ParkingPointer>&) {}
    void on_trigger_stay(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;
};

}  // namespace game
