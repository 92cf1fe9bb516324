#pragma once
// Other ways for the autopilot's inputs to reach the vehicle. The zone autopilot
// chooses throttle, brake, steering and handbrake as always; here its choice is caught
// first and then
//   PadAutopilot    given to the game as a gamepad (right trigger throttle, left trigger
//                   brake, left stick steering, A handbrake), so a recording holds it
//                   as input like any player's;
//   NoisyAutopilot  spoiled as a person would: the steering wanders, braking starts
//                   late and the throttle overshoots, from a seed of its own.

#include <cstdint>
#include <memory>
#include <random>

#include "app/autopilot.h"

namespace app {

/// The autopilot's inputs for one frame.
struct DriveChoice {
    float throttle = 0, brake = 0, steer = 0, handbrake = 0;
};

class CaughtAutopilot : public Autopilot {
public:
    explicit CaughtAutopilot(VehicleFinder finder = default_vehicle_finder());
    void update(engine::World& world, double frame_seconds) override;
    std::string status() const override { return inner_.status(); }
    void new_level() override { inner_.new_level(); }
    int direction_changes() const override { return inner_.direction_changes(); }
    ZoneAutopilot& inner() { return inner_; }

protected:
    /// Called every frame; `vehicle` is null when there is none to drive.
    virtual void deliver(engine::World& world, const VehicleInputs* vehicle, const DriveChoice& c, double dt) = 0;

private:
    struct Catch {
        DriveChoice choice;
        std::optional<VehicleInputs> real;
    };
    std::shared_ptr<Catch> catch_;
    ZoneAutopilot inner_;
};

class PadAutopilot : public CaughtAutopilot {
public:
    using CaughtAutopilot::CaughtAutopilot;

protected:
    void deliver(engine::World& world, const VehicleInputs* vehicle, const DriveChoice& c, double dt) override;
};

/// Stick position that the driving controls read back as `steer` (they have a dead zone).
float stick_for_steer(float steer);
/// Writes the inputs into the world's input as a connected gamepad.
void write_pad(engine::World& world, const DriveChoice& c);

struct NoiseSettings {
    /// Largest steering error the wander reaches, of full lock.
    float steer_jitter = 0.2f;
    /// Braking starts this late, seconds (each run draws once from the range).
    float brake_delay_min = 0.15f, brake_delay_max = 0.45f;
    /// The throttle is this much above what is wanted (drawn once per run).
    float overshoot_min = 0.1f, overshoot_max = 0.35f;
    /// And stays on this long after it should have lifted, seconds.
    float throttle_linger = 0.25f;
};

class NoisyAutopilot : public CaughtAutopilot {
public:
    /// `through_pad`: the spoiled inputs go in as a gamepad (a recording keeps them).
    explicit NoisyAutopilot(uint64_t seed, NoiseSettings s = {}, VehicleFinder finder = default_vehicle_finder(),
                            bool through_pad = false);
    std::string status() const override;

protected:
    void deliver(engine::World& world, const VehicleInputs* vehicle, const DriveChoice& c, double dt) override;

private:
    float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }
    NoiseSettings s_;
    bool through_pad_;
    std::mt19937_64 rng_;
    float brake_delay_, overshoot_;
    float wander_ = 0, wander_target_ = 0, wander_left_ = 0;
    bool braking_ = false;
    float brake_wait_ = 0;
    float last_throttle_ = 0, linger_left_ = 0;
};

}  // namespace app
