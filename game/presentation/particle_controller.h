#pragma once
// A repeating firework volley. Tracers fly from `startpos` to randomised points near
// `targets` and burst there with the volley's burst template; 4 s after the last
// target's burst the volley is cleared and the next one flies with the next template
// (in list order, wrapping). One flight parameter is shared by the whole volley and
// grows once per tracer still in flight, so bigger volleys arrive sooner.
//
// Choices of ours:
// - With no burst templates the tracers still fly and the volleys still repeat, but
//   nothing bursts; one warning says so at the start. An empty template entry is an
//   error each time it would burst.
// - `startpos`, `preftracer` or a target entry not set: one error naming the field, and
//   the effect does not run.
// - Copies of the templates are activated, so templates may be kept inactive.

#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/schema.h"

namespace game {

class particle_controller : public engine::Behaviour {
public:
    /// Burst targets; their count is the volley size.
    std::vector<engine::Ref<engine::SceneObject>> targets;
    /// Launch point (position and rotation).
    engine::Ref<engine::SceneObject> startpos;
    /// One tracer; it carries a particle system.
    engine::Ref<engine::SceneObject> preftracer;
    /// Burst templates, one per volley in turn.
    std::vector<engine::Ref<engine::SceneObject>> PrefOfExpl;
    /// Rate at which the shared flight parameter grows.
    float speed = 0.1f;
    /// Spread of the whole-number random offset around each target.
    int rangeOfRandom = 0;

    // Read-outs.
    float TimeLerped() const { return timeLerped; }
    int CurrentExp() const { return currentexp; }
    const std::vector<engine::Vec3>& BurstPoints() const { return arrayOfTarget; }
    engine::SceneObject* Tracer(size_t i) const { return i < arrayOfTracers.size() ? arrayOfTracers[i].get() : nullptr; }
    engine::SceneObject* Burst(size_t i) const { return i < arrayOfExplos.size() ? arrayOfExplos[i].get() : nullptr; }
    bool Played(size_t i) const { return i < played.size() && played[i] == 1; }

    void start() override;
    void update() override;
    static void describe(engine::Schema<particle_controller>& s);

private:
    void choose_burst_points();
    engine::SceneObject* copy(engine::SceneObject& tmpl, engine::Vec3 at, engine::Quat rot);

    float timeLerped = 0;
    float timeToLerp = 2;
    engine::Vec3 startingPosition{0};
    std::vector<engine::Vec3> arrayOfTarget;
    std::vector<engine::Ref<engine::SceneObject>> arrayOfTracers;
    std::vector<engine::Ref<engine::SceneObject>> arrayOfExplos;
    std::vector<uint8_t> played;
    int amount = 0;
    float timer = 0;
    int currentexp = 0;
    bool runs_ = false;
};

}  // namespace game
