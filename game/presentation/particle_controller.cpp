/*
 * Runs a repeating volley from per-target arrays that share one index: tracer, burst, burst point
 * and played flag. start() sizes the arrays, checks the references and picks the first burst
 * points; update() does nothing until that has succeeded. Each frame it launches if slot 0 is
 * empty, then moves or bursts each tracer, then counts down to the reset. Destroying the tracers
 * at the reset is what empties slot 0 and so leads to the next launch.
 */
#include "game/presentation/particle_controller.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/media/media.h"
#include "game/presentation/Faults.h"

namespace game {

void particle_controller::start() {
    // The volley size is fixed here and later loops index `targets` up to it, so the list must not
    // shrink while the effect runs.
    amount = static_cast<int>(targets.size());
    played.assign(static_cast<size_t>(amount), 0);
    arrayOfExplos.assign(static_cast<size_t>(amount), {});
    arrayOfTracers.assign(static_cast<size_t>(amount), {});
    arrayOfTarget.assign(static_cast<size_t>(amount), engine::Vec3(0));
    // Returning before `runs_` is set also keeps update() from indexing slot 0 or n - 1 of empty
    // arrays.
    if (amount == 0) return;  // nothing to fire at
    if (!startpos) return report_fault(*this, "particle_controller", "startpos is not set");
    if (!preftracer) return report_fault(*this, "particle_controller", "preftracer is not set");
    for (int i = 0; i < amount; ++i)
        if (!targets[static_cast<size_t>(i)])
            return report_fault(*this, "particle_controller", "targets entry " + std::to_string(i) + " is empty");
    if (PrefOfExpl.empty())
        world()->log().warning("particle_controller on '" + scene_object().name +
                               "': PrefOfExpl is empty; the tracers fly but nothing bursts");
    startingPosition = startpos->transform().position();
    // Needs `startingPosition` set first, since that is the fallback for a removed target.
    choose_burst_points();
    runs_ = true;
}

void particle_controller::choose_burst_points() {
    engine::Random& rnd = world()->random();
    for (int i = 0; i < amount; ++i) {
        engine::Vec3 offset;
        offset.x = static_cast<float>(rnd.range(-rangeOfRandom, rangeOfRandom));
        offset.y = static_cast<float>(rnd.range(-rangeOfRandom, rangeOfRandom));
        offset.z = static_cast<float>(rnd.range(-rangeOfRandom, rangeOfRandom));
        // A target removed since the start falls back to the launch position, so its slot still
        // gets a burst point and the volley goes on.
        auto* t = targets[static_cast<size_t>(i)].get();
        arrayOfTarget[static_cast<size_t>(i)] = (t ? t->transform().position() : startingPosition) + offset;
    }
}

engine::SceneObject* particle_controller::copy(engine::SceneObject& tmpl, engine::Vec3 at, engine::Quat rot) {
    engine::SceneObject* o = world()->instantiate(tmpl, at, rot);
    if (o) o->set_active(true);
    return o;
}

void particle_controller::update() {
    if (!runs_) return;
    const float dt = delta_time();
    const size_t n = static_cast<size_t>(amount);

    // Launch a volley when the first slot is empty.
    if (!arrayOfTracers[0]) {
        auto* from = startpos.get();
        auto* tmpl = preftracer.get();
        if (!from || !tmpl) return;  // removed meanwhile
        for (size_t i = 0; i < n; ++i) {
            // Every tracer starts at the same place; the paths part only through their own burst
            // points.
            arrayOfTracers[i] = copy(*tmpl, from->transform().position(), from->transform().rotation());
            played[i] = 1;
        }
    }

    // Fly or burst.
    for (size_t i = 0; i < n; ++i) {
        engine::SceneObject* tracer = arrayOfTracers[i].get();
        if (!tracer) continue;
        engine::Vec3 p = tracer->transform().position();
        engine::Vec3 b = arrayOfTarget[i];
        // Height alone decides arrival: a tracer flies while it is below its burst point, so a
        // point level with or below the launch bursts at once. The strict comparison also means b
        // - p is never zero for the look rotation.
        if (p.y < b.y) {
            tracer->transform().set_rotation(engine::look_rotation(b - p));
            // Added once per flying tracer, so later slots in the same frame see a larger value.
            // With speed 0.1, one tracer takes 2 / 0.1 = 20 s to bring the parameter to
            // `timeToLerp`; four in flight take about 5 s.
            timeLerped += dt * speed;
            tracer->transform().set_position(engine::lerp(startingPosition, b, timeLerped / timeToLerp));
            continue;
        }
        if (auto* ps = tracer->get_component_in_children<engine::ParticleSystem>()) ps->stop();
        // The arrived tracer stays in its slot and comes through here every frame until the reset;
        // the flag limits it to one burst.
        if (played[i] != 1) continue;
        played[i] = 0;
        if (PrefOfExpl.empty()) continue;
        // The index is in range because the list is not empty here and `currentexp` wraps at the
        // reset.
        auto* tmpl = PrefOfExpl[static_cast<size_t>(currentexp)].get();
        if (!tmpl) {
            report_fault(*this, "particle_controller", "PrefOfExpl entry " + std::to_string(currentexp) + " is empty");
            continue;
        }
        // Every burst takes the rotation of the first target, whichever slot it belongs to.
        auto* first = targets[0].get();
        arrayOfExplos[i] = copy(*tmpl, b, first ? first->transform().rotation() : engine::quat_identity());
    }

    // Next volley 4 s after the last target's burst.
    if (played[n - 1] == 0) {
        timer += dt;
        if (timer >= 4.0f) {
            // Sampled once per volley, before the burst points are chosen, so moving `startpos` in
            // mid-flight does not bend the paths.
            if (auto* from = startpos.get()) startingPosition = from->transform().position();
            for (size_t i = 0; i < n; ++i) {
                // Setting the flags back to 1 stops the timer from counting again until the last
                // slot of the next volley has burst.
                played[i] = 1;
                if (auto* e = arrayOfExplos[i].get()) world()->destroy(*e);
                if (auto* t = arrayOfTracers[i].get()) world()->destroy(*t);
            }
            timeLerped = 0;
            timeToLerp = 2;
            timer = 0;
            choose_burst_points();
            currentexp += 1;
            // Three templates give 0, 1, 2, 0; with none, 1 >= 0 holds and the index stays 0.
            if (currentexp >= static_cast<int>(PrefOfExpl.size())) currentexp = 0;
        }
    }
}

void particle_controller::describe(engine::Schema<particle_controller>& s) {
    s.field("targets", &particle_controller::targets)
        .field("startpos", &particle_controller::startpos)
        .field("preftracer", &particle_controller::preftracer)
        .field("PrefOfExpl", &particle_controller::PrefOfExpl)
        .field("speed", &particle_controller::speed)
        .field("rangeOfRandom", &particle_controller::rangeOfRandom);
}

}  // namespace game
