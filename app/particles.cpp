/*
 * Simulates short-lived puffs per emitter key and turns them into positions, sizes and colours to
 * draw. Between begin_frame() and end_frame() the caller steps the emitters it still has; a step
 * spawns from the rate, moves and ages the particles, drops the expired ones and appends the rest
 * to the output. An emitter left unstepped for a frame is erased along with its live puffs. The
 * emitters share one random sequence, so the order of steps can change the result.
 */
#include "app/particles.h"

#include <algorithm>
#include <cmath>

namespace app {

using engine::Color;
using engine::Vec3;

namespace {

constexpr int kMaxSpawnPerStep = 200;

// How a style's puffs grow over their life (times the starting size), fall and slow.
struct Motion {
    // Growth is what the size factor has gained by the end of life: 4 ends at five times the
    // starting size, -0.6 at 0.4 of it. Negative gravity lifts.
    float growth, gravity, drag;
};

Motion motion_of(ParticleStyle s) {
    switch (s) {
        case ParticleStyle::Exhaust: return {4.0f, -0.4f, 1.2f};  // warm gas: rises as it slows
        case ParticleStyle::Dust: return {3.5f, 0.3f, 1.8f};
        case ParticleStyle::Burst: return {-0.6f, 4.0f, 0.6f};
        case ParticleStyle::Snow:
        case ParticleStyle::Rain: return {0, 0, 0};
        case ParticleStyle::Rising: break;
    }
    return {1.5f, 0, 0};
}

}  // namespace

std::optional<ParticleStyle> particle_style(const std::string& name) {
    if (name.empty()) return ParticleStyle::Rising;
    if (name == "exhaust") return ParticleStyle::Exhaust;
    if (name == "dust") return ParticleStyle::Dust;
    if (name == "burst") return ParticleStyle::Burst;
    if (name == "snow") return ParticleStyle::Snow;
    if (name == "rain") return ParticleStyle::Rain;
    return std::nullopt;
}

EmitterInput follow_source(EmitterInput in, const std::optional<VehicleReadout>& v, bool over_road) {
    if (in.style == ParticleStyle::Exhaust && v) {
        // A thin idle wisp; a thicker, faster stream under throttle.
        float load = std::clamp(v->load, 0.0f, 1.0f);
        in.work = load;
        in.rate *= 0.25f + 0.75f * load;
        in.color.a *= 0.5f + 0.5f * load;
    } else if (in.style == ParticleStyle::Dust) {
        // Dust starts above 3 km/h and is full at 28: 15.5 km/h gives half the rate. With no wheel
        // on the ground there is none.
        float moving = v ? std::clamp((v->speed_kmh - 3.0f) / 25.0f, 0.0f, 1.0f) * (v->wheels_on_ground > 0 ? 1.0f : 0.0f) : 1.0f;
        in.rate *= over_road ? 0.0f : moving;
    }
    return in;
}

float ParticleField::rnd() {
    rng_ = rng_ * 1664525u + 1013904223u;
    // The top 24 bits over 2^24 fit a float exactly, so the result stays below 1.
    return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

ParticleField::Particle ParticleField::spawn(const EmitterInput& in) {
    Particle p;
    float s = in.scale;
    Vec3 jitter(rnd() - 0.5f, rnd() - 0.5f, rnd() - 0.5f);
    p.age = 0;
    // The floor keeps life above zero, since step() divides by it.
    p.life = std::max(0.05f, in.lifetime) * (0.75f + 0.5f * rnd());
    p.size = std::max(0.01f, in.size) * s * (0.8f + 0.4f * rnd());
    switch (in.style) {
        case ParticleStyle::Exhaust:
            p.pos = in.origin + jitter * 0.05f * s;
            p.vel = (in.up * (0.8f + 1.6f * in.work) + jitter * 0.3f) * s;
            break;
        case ParticleStyle::Dust:
            p.pos = in.origin + Vec3(jitter.x, 0, jitter.z) * 0.4f * s;
            p.vel = Vec3(jitter.x * 1.6f, 0.4f + 0.5f * rnd(), jitter.z * 1.6f) * s;
            break;
        case ParticleStyle::Burst: {
            // Evenly over a sphere.
            float z = 2 * rnd() - 1, a = 6.2831853f * rnd(), r = std::sqrt(std::max(0.0f, 1 - z * z));
            p.pos = in.origin;
            p.vel = Vec3(r * std::cos(a), z, r * std::sin(a)) * (6.0f + 3.0f * rnd()) * s;
            break;
        }
        case ParticleStyle::Snow:
        case ParticleStyle::Rain: {
            // Flakes or drops over a wide square under the object, falling.
            p.pos = in.origin + Vec3(jitter.x, 0.1f * jitter.y, jitter.z) * 80.0f * s;
            bool snow = in.style == ParticleStyle::Snow;
            float fall = snow ? 1.6f + 0.8f * rnd() : 12.0f + 4.0f * rnd();
            // Unlike the other styles, the speed here is not multiplied by the scale.
            p.vel = Vec3((snow ? 0.3f : 0.1f) * jitter.x, -fall, (snow ? 0.3f : 0.1f) * jitter.z);
            break;
        }
        case ParticleStyle::Rising:
            p.pos = in.origin + Vec3(jitter.x, 0, jitter.z) * 0.3f * s;
            p.vel = (in.up * 1.2f + Vec3(jitter.x, (jitter.y + 0.5f) * 0.3f, jitter.z) * 0.6f) * s;
            break;
    }
    return p;
}

void ParticleField::begin_frame() {
    for (auto& [k, e] : emitters_) e.seen = false;
}

void ParticleField::step(uint64_t key, const EmitterInput& in, float dt, std::vector<Puff>& out) {
    Emitter& e = emitters_[key];
    e.seen = true;
    if (in.rate > 0 && dt > 0) {
        // The fraction carries over between steps: 30 a second at dt 1/60 adds 0.5, so a puff
        // leaves every second step.
        e.carry += in.rate * dt;
        int n = std::min(static_cast<int>(e.carry), kMaxSpawnPerStep);
        // Drops whole puffs beyond the cap too, so no backlog builds up: a carry of 250.4 spawns
        // 200 and keeps 0.4.
        e.carry -= std::floor(e.carry);
        for (int i = 0; i < n; ++i) e.particles.push_back(spawn(in));
    }
    Motion m = motion_of(in.style);
    // Exponential decay makes the slowing the same for one long step or two half steps.
    float keep = std::exp(-m.drag * dt);
    for (Particle& p : e.particles) {
        p.age += dt;
        p.vel *= keep;
        p.vel.y -= m.gravity * dt;
        p.pos += p.vel * dt;
    }
    std::erase_if(e.particles, [](const Particle& p) { return p.age >= p.life; });
    for (const Particle& p : e.particles) {
        // Opacity peaks at 0.875 of the colour's alpha, an eighth of the way through life.
        float f = p.age / p.life;
        Color c = in.color;
        // Fade in quickly, out slowly.
        c.a *= (1 - f) * std::min(1.0f, f * 8);
        out.push_back({p.pos, p.size * std::max(0.05f, 1 + m.growth * f), c});
    }
}

void ParticleField::end_frame() {
    std::erase_if(emitters_, [](const auto& kv) { return !kv.second.seen; });
}

}  // namespace app
