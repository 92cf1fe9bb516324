#pragma once
// An engine's running sound: a looped clip on an AudioSource whose volume and pitch
// follow the vehicle's engine power (after spooling, so a turbine winds up audibly).
// The effects volume the player set (a stored step 0..10 under `volume_key`) scales it;
// with no stored step it plays at full effects volume.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/media/audio.h"

namespace vehicle {

class VehicleController;

class EngineSound : public engine::Behaviour {
public:
    engine::Ref<VehicleController> vehicle;
    engine::Ref<engine::AudioSource> source;
    float idle_volume = 0.2f, full_volume = 0.8f;
    float idle_pitch = 0.8f, full_pitch = 1.5f;
    /// Store key of the effects volume step (0..10).
    std::string volume_key = "SoundVol";

    void on_enable() override;
    void update() override;
    void on_disable() override;
    static void describe(engine::Schema<EngineSound>& s);

private:
    void follow();
};

}  // namespace vehicle
