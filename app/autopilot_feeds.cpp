/*
 * Lets the zone autopilot drive as usual but intercepts its inputs before they reach the vehicle.
 * The finder given to the inner autopilot returns the real vehicle with its four input pointers
 * redirected into a shared Catch. After the inner update has run, CaughtAutopilot::update hands
 * the caught choice and the real vehicle to deliver. The subclasses decide there what to write: a
 * gamepad state, or inputs spoiled with seeded noise that go to the vehicle or to the pad.
 */
#include "app/autopilot_feeds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/world.h"

namespace app {

namespace {
// The driving controls' stick dead zone.
constexpr float kStickDeadZone = 0.15f;
}  // namespace

CaughtAutopilot::CaughtAutopilot(VehicleFinder finder)
    : catch_(std::make_shared<Catch>()),
      inner_([c = catch_, finder = std::move(finder)](engine::World& w) -> std::optional<VehicleInputs> {
          // An empty finder counts as finding no vehicle.
          c->real = finder ? finder(w) : std::nullopt;
          if (!c->real) return std::nullopt;
          VehicleInputs v = *c->real;
          v.throttle = &c->choice.throttle;
          v.brake = &c->choice.brake;
          v.steer = &c->choice.steer;
          v.handbrake = &c->choice.handbrake;
          return v;
      }) {}

void CaughtAutopilot::update(engine::World& world, double frame_seconds) {
    // Clear last frame's catch first: if the inner autopilot finds no vehicle or writes nothing,
    // deliver must get null or neutral inputs, not stale ones.
    catch_->real.reset();
    catch_->choice = DriveChoice{};
    inner_.update(world, frame_seconds);
    const VehicleInputs* v = catch_->real && catch_->real->object ? &*catch_->real : nullptr;
    deliver(world, v, catch_->choice, frame_seconds);
}

float stick_for_steer(float steer) {
    steer = std::clamp(steer, -1.0f, 1.0f);
    // Without this, copysign would turn a zero steer into a stick held at 0.15.
    if (std::fabs(steer) < 1e-6f) return 0.0f;
    // Squeezes the range into what lies beyond the dead zone: 0.5 becomes 0.5 * 0.85 + 0.15 =
    // 0.575, and 1 stays 1.
    return steer * (1 - kStickDeadZone) + std::copysign(kStickDeadZone, steer);
}

void PadAutopilot::deliver(engine::World& world, const VehicleInputs* vehicle, const DriveChoice& c, double) {
    // With no vehicle a neutral pad is still written, so that triggers held last frame are
    // released.
    write_pad(world, vehicle ? c : DriveChoice{});
}

void write_pad(engine::World& world, const DriveChoice& d) {
    engine::Input& in = world.input();
    in.gamepad_connected = true;
    in.right_trigger = std::clamp(d.throttle, 0.0f, 1.0f);
    in.left_trigger = std::clamp(d.brake, 0.0f, 1.0f);
    in.left_stick = engine::Vec2(stick_for_steer(d.steer), 0);
    in.set_pad(engine::PadButton::A, d.handbrake >= 0.5f);
}

NoisyAutopilot::NoisyAutopilot(uint64_t seed, NoiseSettings s, VehicleFinder finder, bool through_pad)
    : CaughtAutopilot(std::move(finder)), s_(s), through_pad_(through_pad), rng_(seed) {
    // Both draws come from the seeded generator, so their order is part of what a seed means.
    brake_delay_ = uniform(s_.brake_delay_min, s_.brake_delay_max);
    overshoot_ = uniform(s_.overshoot_min, s_.overshoot_max);
}

std::string NoisyAutopilot::status() const {
    char buf[80];
    std::snprintf(buf, sizeof buf, " (noise: brakes %.2fs late, throttle +%.0f%%)", static_cast<double>(brake_delay_),
                  static_cast<double>(overshoot_ * 100));
    return CaughtAutopilot::status() + buf;
}

void NoisyAutopilot::deliver(engine::World& world, const VehicleInputs* vehicle, const DriveChoice& c, double dt_seconds) {
    if (!vehicle) {
        if (through_pad_) write_pad(world, DriveChoice{});
        return;
    }
    float dt = static_cast<float>(dt_seconds);
    // The steering wanders toward a new error every half second or so.
    if ((wander_left_ -= dt) <= 0) {
        wander_target_ = uniform(-s_.steer_jitter, s_.steer_jitter);
        wander_left_ = uniform(0.3f, 0.8f);
    }
    // At 1.5 per second the widest default swing, -0.2 to 0.2, takes about 0.27 s, less than the
    // shortest hold of 0.3 s.
    wander_ = engine::move_towards(wander_, wander_target_, dt * 1.5f);
    float steer = std::clamp(c.steer + wander_, -1.0f, 1.0f);

    float throttle = std::min(1.0f, c.throttle * (1 + overshoot_));
    if (throttle > 0) {
        linger_left_ = s_.throttle_linger;
    } else if (linger_left_ > 0 && c.brake <= 0) {
        linger_left_ -= dt;
        throttle = last_throttle_;  // slow to lift off
    }
    float brake = c.brake;
    // The delay is armed once per press; braking_ stays set until the brake is released.
    if (brake > 0 && !braking_) {
        braking_ = true;
        brake_wait_ = brake_delay_;
    }
    if (brake <= 0) braking_ = false;
    if (braking_ && brake_wait_ > 0) {
        // Late on the brake: the foot is still where it was.
        brake_wait_ -= dt;
        brake = 0;
        throttle = last_throttle_;
    }
    // Stored after the overrides, so a lingering or late foot repeats what was really sent.
    last_throttle_ = throttle;
    if (through_pad_) {
        write_pad(world, DriveChoice{throttle, brake, steer, c.handbrake});
        return;
    }
    *vehicle->throttle = throttle;
    *vehicle->brake = brake;
    *vehicle->steer = steer;
    *vehicle->handbrake = c.handbrake;
}

}  // namespace app
