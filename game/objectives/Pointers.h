#pragma once
// A stage parking goal like `Player_controller`, except that firing leaves `flag1`
// alone (its `walkers` reaction runs only when the scene sets `flag1`) and requests
// "TART" before showing the cargo loading. It is not fed by `ParkingPointer` zones.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/ui/ui.h"

namespace vehicle {
class VehicleController;
}

namespace game {

class Game_Controller;
template <class Goal>
struct ParkingGoal;

class Pointers : public engine::Behaviour {
    friend struct ParkingGoal<Pointers>;

public:
    engine::Ref<engine::Image> Parking_Outer;
    int count = 7;
    bool flag1 = false;
    engine::Ref<engine::SceneObject> camera;
    bool WFL = false, WFR = false, WRR = false, WRL = false;

private:
    engine::Ref<vehicle::VehicleController> vehicle;

public:
    engine::Ref<Game_Controller> gc;
    engine::Ref<engine::SceneObject> goNext;

private:
    bool once = false;

public:
    static void describe(engine::Schema<Pointers>& s);
    void start() override;
    void update() override;
    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;
    void on_collision_enter(const engine::Collision& c) override;

    void TART();
    bool armed() const { return once; }

private:
    void set_marker(const std::string& tag, bool inside);
    void gamefaildelay();
    void levelcomplete();
    engine::Sequence Wait();
};

}  // namespace game
