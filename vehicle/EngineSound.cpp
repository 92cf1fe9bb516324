/*
 * Keeps a looped clip's volume and pitch in step with a vehicle's engine power, reading the power
 * and the player's volume step afresh on each update. Without a source nothing happens; without a
 * vehicle the clip idles.
 */
#include "vehicle/EngineSound.h"

#include <algorithm>

#include "engine/core/world.h"
#include "vehicle/VehicleController.h"

namespace vehicle {

void EngineSound::on_enable() {
    // Volume and pitch are set before play(), so the clip starts at the current power's sound.
    follow();
    if (engine::AudioSource* s = source.get(); s && !s->is_playing()) {
        s->loop = true;
        s->play();
    }
}

void EngineSound::update() { follow(); }

void EngineSound::on_disable() {
    if (engine::AudioSource* s = source.get()) s->stop();
}

void EngineSound::follow() {
    engine::AudioSource* s = source.get();
    if (!s) return;
    const VehicleController* v = vehicle.get();
    const float power = v ? std::clamp(v->engine_power(), 0.0f, 1.0f) : 0.0f;
    engine::Store& st = world()->store();
    const float effects = volume_key.empty() || !st.has_key(volume_key)
                              ? 1.0f
                              : std::clamp(static_cast<float>(st.get_int(volume_key, 10)) / 10.0f, 0.0f, 1.0f);
    // With the default range, power 0.5 and a stored step of 5 give 0.5 * (0.2 + 0.6 * 0.5) =
    // 0.25. The step leaves the pitch alone: 1.15.
    s->set_volume(effects * (idle_volume + (full_volume - idle_volume) * power));
    s->pitch = idle_pitch + (full_pitch - idle_pitch) * power;
}

void EngineSound::describe(engine::Schema<EngineSound>& s) {
    s.field("vehicle", &EngineSound::vehicle)
        .field("source", &EngineSound::source)
        .field("idle_volume", &EngineSound::idle_volume)
        .field("full_volume", &EngineSound::full_volume)
        .field("idle_pitch", &EngineSound::idle_pitch)
        .field("full_pitch", &EngineSound::full_pitch)
        .field("volume_key", &EngineSound::volume_key);
}

}  // namespace vehicle
