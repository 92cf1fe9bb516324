#pragma once
// Words for the HUD's objective line, set when this object comes out: on a level's
// vehicle start, for what every step of that vehicle's level counts (the whole aircraft,
// a pallet's corners), and on a step that counts something else (the forklift's own
// wheels at its charging point) for that step. Set once, where the level knows its
// vehicle, so a run without a window reads the same line as one with.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/ui/ui.h"
#include "vehicle/VehicleController.h"

namespace game {

class ObjectiveLine : public engine::Behaviour {
public:
    /// The objective line.
    engine::Ref<engine::Text> line;
    /// What it reads from now on.
    std::string words;
    /// When given, only while this vehicle is out (a level shared with another vehicle
    /// keeps its own line).
    engine::Ref<vehicle::VehicleController> vehicle;

    static void describe(engine::Schema<ObjectiveLine>& s);
    void on_enable() override;
};

}  // namespace game
