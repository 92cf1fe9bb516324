#pragma once
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int finger_id = 0;
    /// Pixels from the bottom-left corner of the screen.
    Vec2 position{0};
    /// Movement since the last frame, pixels.
    Vec2 delta_position{0};
    TouchPhase phase = TouchPhase::Began;
};

enum class Key {
    Left, Right, Up, Down, W, A, S, D, Space, Escape, Enter, Backspace, P, R, C, F, H, M, N, Tab,
    PageUp, PageDown, Count
};

enum class PadButton { A, B, X, Y, LeftShoulder, RightShoulder, Back, Start, DPadUp, DPadDown, DPadLeft, DPadRight, Count };

/// Input state written by the front end (or a test) before each frame.
class Input {
public:
    bool touch_supported = false;
    std::vector<Touch> touches;

    /// Named axes, e.g. "Mouse ScrollWheel" (0 when never set).
    float axis(const std::string& name) const {
        auto it = axes_.find(name);
        return it == axes_.end() ? 0.0f : it->second;
    }
    void set_axis(const std::string& name, float v) { axes_[name] = v; }

    bool key(Key k) const { return held_[static_cast<size_t>(k)]; }
    bool key_down(Key k) const { return held_[static_cast<size_t>(k)] && !prev_[static_cast<size_t>(k)]; }
    bool key_up(Key k) const { return !held_[static_cast<size_t>(k)] && prev_[static_cast<size_t>(k)]; }
    void set_key(Key k, bool down) { held_[static_cast<size_t>(k)] = down; }

    Vec2 pointer{0};  // pixels from the bottom-left
    bool pointer_down = false;

    // Gamepad: sticks in -1..1 (y up), triggers 0..1.
    bool gamepad_connected = false;
    Vec2 left_stick{0}, right_stick{0};
    float left_trigger = 0, right_trigger = 0;
    bool pad(PadButton b) const { return pad_[static_cast<size_t>(b)]; }
    void set_pad(PadButton b, bool down) { pad_[static_cast<size_t>(b)] = down; }

    /// Called by the world after each frame: edges are relative to the previous frame,
    /// and per-frame values (scroll, touch deltas) reset.
    void end_frame() {
        prev_ = held_;
        axes_["Mouse ScrollWheel"] = 0.0f;
        for (auto& t : touches) t.delta_position = Vec2(0);
    }

private:
    std::unordered_map<std::string, float> axes_;
    std::array<bool, static_cast<size_t>(Key::Count)> held_{}, prev_{};
    std::array<bool, static_cast<size_t>(PadButton::Count)> pad_{};
};

}  // namespace engine
