#pragma once
// The fuel stop: when all four wheel markers are inside, the vehicle is frozen; in the
// fuel levels (selected level 2, 7 or 14) `fuelBar` then fills in 2 s, and once it is
// full the vehicle is released, `goNext` shown, and 0.5 s later both are hidden.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/ui/ui.h"

namespace vehicle {
class VehicleController;
}

namespace game {

class FirstPoint : public engine::Behaviour {
    bool wfl = false, wfr = false, wbl = false, wbr = false;
    bool once = false;
    engine::Ref<vehicle::VehicleController> vehicle;

public:
    /// Fill amount 0..1: the fuel shown to the player.
    engine::Ref<engine::Image> fuelBar;
    /// Shown while the bar fills.
    engine::Ref<engine::SceneObject> F_base;
    engine::Ref<engine::SceneObject> goNext;

    static void describe(engine::Schema<FirstPoint>& s);
    void start() override;
    void update() override;
    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;

    void Delay();
    bool armed() const { return once; }

private:
    void set_marker(const std::string& tag, bool inside);
    engine::Sequence Wait();
};

}  // namespace game
