#pragma once
// SDL events into engine::Input, and pointers into the UI:
//   keyboard   arrows, WASD, Space, Escape, Enter, Backspace, P R C F H M N, Tab; F11
//              is the window's own (take_window_keys)
//   mouse      the pointer (and pointer_down for the left button); while no finger is
//              down the left button is also touch 0, so touch-driven behaviours work
//              on a desktop; the wheel adds 0.1 a notch to "Mouse ScrollWheel"
//   touch      fingers as touches (ids: the lowest free number), phases Began, Moved,
//              Stationary, Ended; the first finger also moves the pointer
//   gamepad    SDL game controllers: sticks (y up, small dead zone), triggers 0..1,
//              buttons; plugged in and out at any time
// While a full-screen ad is up, presses go to it (app/ad_view.h), not to the UI.
// Positions are pixels of the drawable from the bottom-left; `pixel_scale` converts
// window coordinates (mouse) to drawable pixels on high-density screens.

#include <SDL2/SDL.h>

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <utility>

#include "app/pointer_router.h"
#include "engine/input/input.h"

namespace engine {
class World;
}

namespace app {

std::optional<engine::Key> key_for(SDL_Scancode sc);
std::optional<engine::PadButton> pad_button_for(Uint8 sdl_button);

/// Keys the window answers itself rather than the game.
struct WindowKeys {
    bool fullscreen = false;  // F11
};

class InputMapper {
public:
    /// The window keys pressed since the last call.
    WindowKeys take_window_keys() { return std::exchange(window_keys_, WindowKeys{}); }
    /// Drawable size in pixels and drawable pixels per window unit.
    void set_screen(int w, int h, float pixel_scale = 1.0f);
    /// Before a frame's events: ended touches go, moving ones become stationary, and
    /// keys and buttons tapped in the last frame are let go.
    void begin_frame(engine::Input& in);
    /// One event. UI presses and clicks run at once.
    void handle(const SDL_Event& e, engine::World& world);
    /// After a frame's events: a key or pad button pressed and let go within them
    /// counts as held for this one frame, so a quick tap is never lost between frames.
    void end_events(engine::Input& in);
    UiPointers& ui() { return pointers_.ui(); }
    PointerRouter& pointers() { return pointers_; }
    /// Controllers open as SDL reports them added (also those plugged in at start).
    void close_controllers();
    /// Rumble on every open controller (the platform's vibrate).
    void rumble();
    ~InputMapper();

private:
    void finger(engine::World& w, int id, engine::Vec2 p, engine::TouchPhase phase);
    /// A pointer down or up for the UI, unless a full-screen ad takes it.
    void pointer_down(engine::World& w, int pointer, engine::Vec2 p);
    void pointer_up(engine::World& w, int pointer, engine::Vec2 p);
    engine::Vec2 from_window(int x, int y) const;
    void update_pad_state(engine::Input& in);

    int w_ = 1280, h_ = 720;
    WindowKeys window_keys_;
    float scale_ = 1;
    PointerRouter pointers_;
    std::map<SDL_FingerID, int> finger_ids_;
    bool mouse_touch_ = false;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    // Raw stick values per axis, before the dead zone.
    float axes_[SDL_CONTROLLER_AXIS_MAX] = {};
    // Pressed during this frame's events, and pressed then let go within them.
    std::array<bool, static_cast<size_t>(engine::Key::Count)> key_went_down_{}, key_tapped_{};
    std::array<bool, static_cast<size_t>(engine::PadButton::Count)> pad_went_down_{}, pad_tapped_{};
};

/// Mouse touches use this id while no finger is down.
inline constexpr int kMouseTouchId = 0;
/// UI pointer id of the mouse (fingers use their touch id + 1).
inline constexpr int kMousePointer = -1;

}  // namespace app
