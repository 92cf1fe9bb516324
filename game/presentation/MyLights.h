#pragma once
// Brake lights and turn indicators of the player's vehicle.
//
// Every frame: the brake lights go out once the brake input is below 0.5 and the speed
// below 5; while the on-screen steering wheel is shown, turning it starts the matching
// indicator (once per turn: the wheel must come back exactly to centre before another
// starts) and centring it stops both. The brake button's press and release bindings
// call BrakePress and BrakeRelease.
//
// A light is lit when its object is active and its lens flare's brightness is 0.15.
// Lights, flares and the blinker not set are not acted on; `vehicle` or `angle` not set
// logs one error and the steps that read them are skipped.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/media/media.h"
#include "game/presentation/Faults.h"

namespace vehicle {
class SteeringWheel;
class VehicleController;
}  // namespace vehicle

namespace game {

class Blinking;

class MyLights : public engine::Behaviour {
public:
    static constexpr float kLit = 0.15f;

    engine::Ref<engine::Light> B_Light_L;
    engine::Ref<engine::Light> B_Light_R;
    engine::Ref<engine::Light> I_Light_L;
    engine::Ref<engine::Light> I_Light_R;
    /// Source of the steering input.
    engine::Ref<vehicle::SteeringWheel> angle;
    /// Source of the brake input, speed and travel direction.
    engine::Ref<vehicle::VehicleController> vehicle;
    engine::Ref<Blinking> bl;

    void LeftPress();
    void RightPress();
    void BothRelease();
    /// Lights the brake lights, only while driving forward.
    void BrakePress();
    void BrakeRelease();

    /// The indicators may start (the wheel was centred since the last start).
    bool Once() const { return once; }

    void start() override;
    void update() override;
    static void describe(engine::Schema<MyLights>& s);

private:
    bool once = false;
    FaultOnce missing_vehicle_, missing_wheel_;
};

}  // namespace game
