#pragma once
// The loading zone: when all four wheel markers are inside, the vehicle is frozen, the
// level controller shows the cargo being loaded, and 2.2 s later the vehicle is released,
// `goNext` is shown and, 0.5 s after that, hidden together with the zone. A soldier
// walking into the zone ends it the same way, without touching the vehicle.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace vehicle {
class VehicleController;
}

namespace game {

class Game_Controller;

class MyParking : public engine::Behaviour {
    bool wfl = false, wfr = false, wbl = false, wbr = false;
    /// Armed from the scene start until the zone fires.
    bool once = false;
    engine::Ref<vehicle::VehicleController> vehicle;

public:
    /// Replaced by the level controller found when the scene starts.
    engine::Ref<Game_Controller> gc;
    engine::Ref<engine::SceneObject> goNext;

    static void describe(engine::Schema<MyParking>& s);
    void start() override;
    void update() override;
    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;

    bool armed() const { return once; }

private:
    void Delay();
    void Delay1();
    engine::Sequence Wait();
    void set_marker(const std::string& tag, bool inside);
};

}  // namespace game
