#pragma once
// The final parking goal: all four wheel markers inside freeze the vehicle for good,
// show the goal's soldiers and report the level complete (1.5 s after the next frame,
// and again 3 s after firing; the level controller pays once).

#include <vector>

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

class Player_controllerFinal : public engine::Behaviour {
    friend struct ParkingGoal<Player_controllerFinal>;

public:
    engine::Ref<engine::Image> Parking_Outer;
    engine::Ref<engine::Image> Parking_Outer2;
    int count = 7;
    bool flag1 = false;
    engine::Ref<engine::SceneObject> camera;
    bool WFL = false, WFR = false, WRR = false, WRL = false;
    /// Shown when the goal fires.
    std::vector<engine::Ref<engine::SceneObject>> soldiers;

private:
    engine::Ref<vehicle::VehicleController> vehicle;

public:
    engine::Ref<Game_Controller> gc;

private:
    bool once = false;

public:
    static void describe(engine::Schema<Player_controllerFinal>& s);
    void start() override;
    void update() override;
    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;
    void on_collision_enter(const engine::Collision& c) override;

    void TART();
    bool armed() const { return once; }

private:
    void set_marker(const std::string& tag, bool inside);
    void show_soldiers();
    void gamefaildelay();
    void levelcomplete();
};

}  // namespace game
