#pragma once
// A stage parking goal: all four wheel markers inside (from its own trigger volume or
// from `ParkingPointer` zones below the vehicle) freeze the vehicle and show the cargo
// loading; 2.2 s later the vehicle is released and `goNext` shown, and 0.5 s after that
// the goal and `goNext` are hidden. Soldiers that enter or touch it are removed.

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

class Player_controller : public engine::Behaviour {
    friend struct ParkingGoal<Player_controller>;

public:
    engine::Ref<engine::Image> Parking_Outer;
    int count = 7;
    /// Set for one frame when the goal fires; its reaction runs on the next frame.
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
    static void describe(engine::Schema<Player_controller>& s);
    void start() override;
    void update() override;
    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;
    void on_collision_enter(const engine::Collision& c) override;

    void TART();
    /// Sets or clears the flag of the wheel that `tag` names (ignores other tags).
    void set_marker(const std::string& tag, bool inside);
    bool armed() const { return once; }

private:
    void gamefaildelay();
    void levelcomplete();
    engine::Sequence Wait();
};

}  // namespace game
