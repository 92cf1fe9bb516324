#pragma once
// The puffs of particle systems, simulated in game time (a pause freezes them) by the
// style the system names (engine/media/media.h). Pure arithmetic: the renderer draws
// the puffs as soft billboards.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/vehicle_link.h"
#include "engine/core/math.h"

namespace app {

enum class ParticleStyle { Rising, Exhaust, Dust, Burst, Snow, Rain };

/// The style of a name; none for a name that is not one.
std::optional<ParticleStyle> particle_style(const std::string& name);

struct EmitterInput {
    ParticleStyle style = ParticleStyle::Rising;
    engine::Vec3 origin{0}, up{0, 1, 0};
    float scale = 1;
    /// Puffs a second now (the caller has already applied what the style follows).
    float rate = 0;
    float size = 0.3f, lifetime = 2;
    /// How hard the source works, 0..1: exhaust puffs leave faster with it.
    float work = 0;
    engine::Color color{1, 1, 1, 1};
};

/// What exhaust and dust follow: the vehicle's engine and speed (none: not on a
/// vehicle, which emits as set) and whether the emitter is over a road.
EmitterInput follow_source(EmitterInput in, const std::optional<VehicleReadout>& vehicle, bool over_road);

struct Puff {
    engine::Vec3 pos;
    float size;
    engine::Color color;
};

class ParticleField {
public:
    void begin_frame();
    /// Advances the emitter `key` by dt and adds its live puffs to `out`.
    void step(uint64_t key, const EmitterInput& in, float dt, std::vector<Puff>& out);
    /// Forgets emitters not stepped since begin_frame().
    void end_frame();
    size_t emitters() const { return emitters_.size(); }

private:
    struct Particle {
        engine::Vec3 pos, vel;
        float age, life, size;
    };
    struct Emitter {
        std::vector<Particle> particles;
        float carry = 0;
        bool seen = false;
    };
    float rnd();
    Particle spawn(const EmitterInput& in);

    std::unordered_map<uint64_t, Emitter> emitters_;
    uint32_t rng_ = 12345;
};

}  // namespace app
