/*
 * Turns SDL events into the state held in engine::Input and passes presses on to the UI through
 * pointers_. Each frame needs begin_frame first, then handle for every event, then end_events,
 * before the game reads the input. The tapped and went-down arrays carry short presses across
 * those three calls: handle notes them, end_events shows them as held, and the next begin_frame
 * lets them go. The mouse and fingers share one touch list, with finger_ids_ and mouse_touch_
 * deciding who owns which id. Losing window focus drops held keys, touches and pointers.
 */
#include "app/input_map.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"

namespace app {

using engine::Key;
using engine::PadButton;
using engine::TouchPhase;
using engine::Vec2;

// Scancodes name physical positions, so W, A, S and D stay together on keyboards with another
// letter layout. handle ignores keys that give nullopt; F11 is not listed, so the game does not
// see it.
std::optional<Key> key_for(SDL_Scancode sc) {
    switch (sc) {
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_W: return Key::W;
        case SDL_SCANCODE_A: return Key::A;
        case SDL_SCANCODE_S: return Key::S;
        case SDL_SCANCODE_D: return Key::D;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_AC_BACK: return Key::Escape;  // the phone's back key
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return Key::Enter;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_P: return Key::P;
        case SDL_SCANCODE_R: return Key::R;
        case SDL_SCANCODE_C: return Key::C;
        case SDL_SCANCODE_F: return Key::F;
        case SDL_SCANCODE_H: return Key::H;
        case SDL_SCANCODE_M: return Key::M;
        case SDL_SCANCODE_N: return Key::N;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_PAGEUP: return Key::PageUp;
        case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
        default: return std::nullopt;
    }
}

// Buttons not listed, such as the guide button and the stick clicks, give nullopt and are ignored
// by handle.
std::optional<PadButton> pad_button_for(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DPadRight;
        default: return std::nullopt;
    }
}

// After an explicit close_controllers the map is empty, so this call then does nothing.
InputMapper::~InputMapper() { close_controllers(); }

// Call again whenever the window's size or density changes, since mouse and finger positions are
// computed from these values. Sizes are kept at 1 or more, and a scale that is zero, negative or
// NaN becomes 1.
void InputMapper::set_screen(int w, int h, float pixel_scale) {
    w_ = std::max(1, w);
    h_ = std::max(1, h);
    scale_ = pixel_scale > 0 ? pixel_scale : 1.0f;
}

// Window y runs down from the top, while the engine's runs up from the bottom. With a scale of 2
// and a height of 1440, window point (100, 50) becomes (200, 1340).
Vec2 InputMapper::from_window(int x, int y) const {
    return Vec2(static_cast<float>(x) * scale_, static_cast<float>(h_) - static_cast<float>(y) * scale_);
}

// Must run before the frame's events: a key tapped in the last frame is still shown as held, and
// handle would not see a new press of it as going down.
void InputMapper::begin_frame(engine::Input& in) {
    for (size_t k = 0; k < key_tapped_.size(); ++k)
        if (std::exchange(key_tapped_[k], false)) in.set_key(static_cast<Key>(k), false);
    for (size_t b = 0; b < pad_tapped_.size(); ++b)
        if (std::exchange(pad_tapped_[b], false)) in.set_pad(static_cast<PadButton>(b), false);
    key_went_down_.fill(false);
    pad_went_down_.fill(false);
    // Ended and canceled touches stay listed until here, so the game has one frame in which to see
    // them.
    std::erase_if(in.touches, [](const engine::Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : in.touches) t.phase = TouchPhase::Stationary;
}

// Keeps at most one touch per id. Moves and ends for an id that is not listed are ignored, so a
// touch always enters the list through Began.
void InputMapper::finger(engine::World& w, int id, Vec2 p, TouchPhase phase) {
    auto& touches = w.input().touches;
    auto it = std::find_if(touches.begin(), touches.end(), [&](const engine::Touch& t) { return t.finger_id == id; });
    if (phase == TouchPhase::Began) {
        if (it != touches.end()) touches.erase(it);  // a stale one with this id
        engine::Touch t;
        t.finger_id = id;
        t.position = p;
        t.phase = TouchPhase::Began;
        touches.push_back(t);
        return;
    }
    if (it == touches.end()) return;
    it->delta_position += p - it->position;
    it->position = p;
    if (phase == TouchPhase::Moved) {
        // A touch that moves in the frame it began stays Began; otherwise the game would miss its
        // start.
        if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
    } else {
        it->phase = phase;
    }
}

void InputMapper::pointer_down(engine::World& w, int pointer, Vec2 p) {
    pointers_.down(w, pointer, p, static_cast<float>(w_), static_cast<float>(h_));
}

void InputMapper::pointer_up(engine::World& w, int pointer, Vec2 p) {
    pointers_.up(w, pointer, p, static_cast<float>(w_), static_cast<float>(h_));
}

void InputMapper::handle(const SDL_Event& e, engine::World& world) {
    engine::Input& in = world.input();
    float sw = static_cast<float>(w_), sh = static_cast<float>(h_);
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Key repeats are skipped, so holding F11 asks for the switch once.
            if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F11) window_keys_.fullscreen = true;
            if (auto k = key_for(e.key.keysym.scancode)) {
                const bool down = e.type == SDL_KEYDOWN;
                const size_t i = static_cast<size_t>(*k);
                // Repeats arrive while the key is already held, so they do not count as a new
                // press.
                if (down && !in.key(*k)) key_went_down_[i] = true;
                // Pressed and let go within one frame gives true. A key held since an earlier
                // frame gives false on release, and pressing again after a tap clears the mark
                // because the key is then really held.
                key_tapped_[i] = !down && key_went_down_[i];
                in.set_key(*k, down);
            }
            break;
        case SDL_MOUSEMOTION: {
            // SDL also reports touches as mouse events under this id; handling both would count
            // each finger twice.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers come as fingers
            Vec2 p = from_window(e.motion.x, e.motion.y);
            in.pointer = p;
            // The UI hears of mouse movement only while the button is down; in.pointer follows it
            // either way.
            if (in.pointer_down) pointers_.move(world, kMousePointer, p, sw, sh);
            if (mouse_touch_) finger(world, kMouseTouchId, p, TouchPhase::Moved);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            Vec2 p = from_window(e.button.x, e.button.y);
            in.pointer = p;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            in.pointer_down = down;
            if (down) {
                pointer_down(world, kMousePointer, p);
                // The mouse acts as a touch only when no finger is down, so it does not claim id 0
                // while a finger may be using it.
                if (finger_ids_.empty()) {
                    mouse_touch_ = true;
                    finger(world, kMouseTouchId, p, TouchPhase::Began);
                }
            } else {
                pointer_up(world, kMousePointer, p);
                // Ends only a touch the mouse itself began; a press made while fingers were down
                // has none.
                if (mouse_touch_) finger(world, kMouseTouchId, p, TouchPhase::Ended);
                mouse_touch_ = false;
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            float notches = e.wheel.preciseY;
            // With "natural" scrolling SDL reports reversed values, and negating them gives one
            // direction for every setup.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            // Adds to the value already there, so two events of one notch each raise the axis by
            // 0.2.
            in.set_axis("Mouse ScrollWheel", in.axis("Mouse ScrollWheel") + 0.1f * notches);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions come as 0..1 from the top left, so pixel_scale is not needed. On
            // 1280 x 720, (0.25, 0.25) becomes (320, 540).
            Vec2 p(e.tfinger.x * sw, (1.0f - e.tfinger.y) * sh);
            int id;
            auto it = finger_ids_.find(e.tfinger.fingerId);
            if (it != finger_ids_.end()) {
                id = it->second;
            } else {
                // A finger without an id has no recorded start, for example one still resting on
                // the screen after focus loss cleared the map.
                if (e.type != SDL_FINGERDOWN) break;
                // The lowest number no finger (nor the mouse's touch) uses.
                id = 0;
                auto used = [&](int n) {
                    if (mouse_touch_ && n == kMouseTouchId) return true;
                    for (auto& [k, v] : finger_ids_)
                        if (v == n) return true;
                    return false;
                };
                while (used(id)) ++id;
                finger_ids_[e.tfinger.fingerId] = id;
            }
            // True only while this is the sole finger down. With two down, neither moves the
            // pointer; once one lifts, the other takes it over. It is worked out before the erase
            // below, so the last finger to lift still releases the pointer.
            bool first = finger_ids_.begin()->second == id && finger_ids_.size() == 1;
            if (e.type == SDL_FINGERDOWN) {
                finger(world, id, p, TouchPhase::Began);
                // The offset of 1 keeps finger pointers at 1 and up, apart from the mouse's -1.
                pointer_down(world, id + 1, p);
            } else if (e.type == SDL_FINGERMOTION) {
                finger(world, id, p, TouchPhase::Moved);
                pointers_.move(world, id + 1, p, sw, sh);
            } else {
                finger(world, id, p, TouchPhase::Ended);
                pointer_up(world, id + 1, p);
                finger_ids_.erase(e.tfinger.fingerId);
            }
            if (first) {
                in.pointer = p;
                in.pointer_down = e.type != SDL_FINGERUP;
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
                pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
            in.gamepad_connected = !pads_.empty();
            break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = pads_.find(e.cdevice.which);
            if (it != pads_.end()) {
                SDL_GameControllerClose(it->second);
                pads_.erase(it);
            }
            in.gamepad_connected = !pads_.empty();
            // Sticks and buttons are one state shared by all open controllers, so they are reset
            // when the last one goes. Otherwise a stick held over at unplugging would keep
            // steering, and a pending tap would be pressed again by end_events.
            if (pads_.empty()) {
                std::fill(std::begin(axes_), std::end(axes_), 0.0f);
                for (int b = 0; b < static_cast<int>(PadButton::Count); ++b) in.set_pad(static_cast<PadButton>(b), false);
                pad_tapped_.fill(false);
                update_pad_state(in);
            }
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.axis < SDL_CONTROLLER_AXIS_MAX) {
                // SDL's range is -32768 to 32767, so the lowest value divides to slightly under -1
                // and needs the clamp.
                axes_[e.caxis.axis] = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
                update_pad_state(in);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (auto b = pad_button_for(e.cbutton.button)) {
                const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
                const size_t i = static_cast<size_t>(*b);
                // Follows the same tap rule as the keys above.
                if (down && !in.pad(*b)) pad_went_down_[i] = true;
                pad_tapped_[i] = !down && pad_went_down_[i];
                in.set_pad(*b, down);
            }
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Keys and buttons held when focus goes would otherwise stick.
                for (int k = 0; k < static_cast<int>(Key::Count); ++k) in.set_key(static_cast<Key>(k), false);
                // Clearing the taps keeps end_events from pressing again what was just let go.
                key_tapped_.fill(false);
                pad_tapped_.fill(false);
                pointers_.cancel_all();
                in.pointer_down = false;
                // Marked rather than removed, so the game can see the cancel; the next begin_frame
                // takes them out.
                for (auto& t : in.touches) t.phase = TouchPhase::Canceled;
                // Later moves and lifts of these fingers are ignored until they touch down again.
                finger_ids_.clear();
                mouse_touch_ = false;
            }
            break;
        case SDL_QUIT: world.platform().quit(); break;
        default: break;
    }
}

// Runs after the last event and before the game reads the input. The marks stay set, since
// begin_frame needs them to let go of the same keys and buttons.
void InputMapper::end_events(engine::Input& in) {
    for (size_t k = 0; k < key_tapped_.size(); ++k)
        if (key_tapped_[k]) in.set_key(static_cast<Key>(k), true);
    for (size_t b = 0; b < pad_tapped_.size(); ++b)
        if (pad_tapped_[b]) in.set_pad(static_cast<PadButton>(b), true);
}

// Rebuilds sticks and triggers from the raw axes, so it must follow every change to axes_.
void InputMapper::update_pad_state(engine::Input& in) {
    // The rest of the range is stretched so that output starts from 0 at the dead zone's edge
    // instead of jumping: 0.15 gives 0, 0.575 gives 0.425 / 0.85 = 0.5, and 1 gives 1. The sign is
    // put back at the end.
    auto dz = [](float v) {
        const float d = 0.15f;
        float a = std::abs(v);
        return a < d ? 0.0f : std::copysign((a - d) / (1 - d), v);
    };
    // SDL's stick y grows downward, so it is negated to make up positive.
    in.left_stick = Vec2(dz(axes_[SDL_CONTROLLER_AXIS_LEFTX]), -dz(axes_[SDL_CONTROLLER_AXIS_LEFTY]));
    in.right_stick = Vec2(dz(axes_[SDL_CONTROLLER_AXIS_RIGHTX]), -dz(axes_[SDL_CONTROLLER_AXIS_RIGHTY]));
    in.left_trigger = std::clamp(axes_[SDL_CONTROLLER_AXIS_TRIGGERLEFT], 0.0f, 1.0f);
    in.right_trigger = std::clamp(axes_[SDL_CONTROLLER_AXIS_TRIGGERRIGHT], 0.0f, 1.0f);
}

// Emptying the map matters as much as closing: a second call, such as the destructor's, must not
// close the same handles again.
void InputMapper::close_controllers() {
    for (auto& [id, c] : pads_) SDL_GameControllerClose(c);
    pads_.clear();
}

// Runs both motors at about three quarters strength (0xc000 of 0xffff) for 400 milliseconds. The
// result is ignored, so a controller that cannot rumble is simply passed over.
void InputMapper::rumble() {
    for (auto& [id, c] : pads_) SDL_GameControllerRumble(c, 0xc000, 0xc000, 400);
}

}  // namespace app
