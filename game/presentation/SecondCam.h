#pragma once
// Shows `objects` (a reversing view) while the vehicle drives backwards and hides them
// otherwise; it sets their active flags every frame. `vehicle` not set: one error, and
// the objects are left as they are.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "game/presentation/Faults.h"

namespace vehicle {
class VehicleController;
}

namespace game {

class SecondCam : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::SceneObject>> objects;
    engine::Ref<vehicle::VehicleController> vehicle;

    void ReversePressed();
    void ReverseReleased();

    void update() override;
    static void describe(engine::Schema<SecondCam>& s);

private:
    void show(bool on);
    FaultOnce missing_vehicle_;
};

}  // namespace game
