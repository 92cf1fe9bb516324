#pragma once
#include <cstdint>

namespace engine {

/// Frame time, scaled game time and the global time scale. Game time is kept in double
/// precision; the float views are what behaviours read.
class Clock {
public:
    /// Headless frame time; the window passes measured time instead (clamped to 0.1 s).
    double fixed_frame_time = 1.0 / 60.0;
    float time_scale = 1.0f;
    /// The program is covered (a full-screen ad, as a phone pauses the game under one):
    /// game time stands still as at time scale 0, while unscaled time runs on. The game's
    /// own time scale is left as it is.
    bool held = false;

    float delta_time() const { return static_cast<float>(delta_); }
    float unscaled_delta_time() const { return static_cast<float>(unscaled_delta_); }
    float time() const { return static_cast<float>(time_); }
    double time_precise() const { return time_; }
    double delta_precise() const { return delta_; }
    double unscaled_time() const { return unscaled_time_; }
    /// Frames begun so far; the first frame is 1.
    uint64_t frame_count() const { return frame_; }

    void advance(double frame_seconds) {
        if (frame_seconds < 0) frame_seconds = 0;
        unscaled_delta_ = frame_seconds;
        unscaled_time_ += frame_seconds;
        double scale = held || time_scale < 0 ? 0.0 : static_cast<double>(time_scale);
        delta_ = frame_seconds * scale;
        time_ += delta_;
        ++frame_;
    }

private:
    double delta_ = 0, unscaled_delta_ = 0, time_ = 0, unscaled_time_ = 0;
    uint64_t frame_ = 0;
};

}  // namespace engine
