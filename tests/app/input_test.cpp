/*
 * Feeds hand-built SDL events through app::InputMapper and checks what comes out in engine::Input
 * and in the UI widgets. A test builds a rig, places widgets at known pixels, sends events and
 * then reads keys, pointer, touches, sticks or the list of recorded callbacks. The helpers take
 * pixels counted from the bottom-left corner and convert them to SDL's own coordinates. State that
 * lasts one frame, such as scroll, touch phases and deltas, needs the frame calls in order:
 * begin_frame, the events, end_events where taps matter, then the end of the frame.
 */
#include <gtest/gtest.h>

#include "app/input_map.h"
#include "engine/testing/harness.h"
#include "vehicle/DrivingControls.h"

namespace {

using engine::Key;
using engine::TouchPhase;
using engine::Vec2;

// Notes its callbacks in the order they arrive, so a test can check the sequence as well as which
// ones fired. Value cuts its number to an int, which loses nothing for the whole-number slider
// that uses it.
class Clicker : public engine::Behaviour {
public:
    std::vector<std::string> calls;
    void Click() { calls.push_back("click"); }
    void Down() { calls.push_back("down"); }
    void Up() { calls.push_back("up"); }
    void Value(float v) { calls.push_back("value " + std::to_string(static_cast<int>(v))); }
    // Listeners name their method by string, so these strings must match the ones pushed into
    // on_click, on_press, on_release and on_value_changed below.
    static void describe(engine::Schema<Clicker>& s) {
        s.method("Click", &Clicker::Click).method("Down", &Clicker::Down).method("Up", &Clicker::Up).method("Value", &Clicker::Value);
    }
};

constexpr int kW = 800, kH = 600;

// One world with a canvas, a callback recorder and a mapper of its own. The raw pointers refer to
// objects made through h, so they must not be kept beyond the rig.
struct Rig {
    engine::testing::Harness h;
    app::InputMapper in;
    engine::SceneObject* canvas;
    Clicker* clicker;
    Rig() {
        // Set before the first event: finger positions come as fractions of the window and can't
        // become pixels without its size.
        in.set_screen(kW, kH);
        canvas = &h.object("Canvas");
        canvas->add_component<engine::Canvas>();
        clicker = &h.object("Clicker").add_component<Clicker>();
    }
    // A widget with its bottom-left corner at `at` (pixels), no scaler.
    engine::SceneObject& widget(const std::string& name, Vec2 at, Vec2 size) {
        auto& o = h.object(name, canvas);
        auto& rt = o.add_component<engine::RectTransform>();
        // With anchors and pivot at zero, anchored_position is the corner itself. A 100 by 50
        // button at (100, 100) therefore covers x 100..200 and y 100..150, which the pointer
        // positions in the tests count on.
        rt.anchor_min = rt.anchor_max = rt.pivot = Vec2(0);
        rt.size = size;
        rt.anchored_position = at;
        o.add_component<engine::Image>();
        return o;
    }
    // Hooks up the three callbacks separately, so the recorder can tell a release from a completed
    // click.
    engine::Button& button(const std::string& name, Vec2 at) {
        auto& b = widget(name, at, Vec2(100, 50)).add_component<engine::Button>();
        b.on_click.push_back({clicker, "Click", {}});
        b.on_press.push_back({clicker, "Down", {}});
        b.on_release.push_back({clicker, "Up", {}});
        return b;
    }
    void send(const SDL_Event& e) { in.handle(e, h.world()); }
    // Mouse at pixel (x, y) from the bottom-left.
    void mouse(Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        // SDL counts window y downward from the top, so y 120 from the bottom is sent as 600 - 120
        // = 480.
        int wx = static_cast<int>(x), wy = static_cast<int>(kH - y);
        // SDL_Event is a union: the position has to go into the member that belongs to the event
        // type, motion or button.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = wx, e.motion.y = wy;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = wx, e.button.y = wy;
        }
        send(e);
    }
    // SDL gives finger positions as fractions of the window with y downward: (620, 60) goes out as
    // (0.775, 0.9). The round trip through floats is why touch positions are compared with a
    // tolerance.
    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x / kW;
        e.tfinger.y = 1 - y / kH;
        send(e);
    }
    void key(SDL_Scancode sc, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = sc;
        send(e);
    }
    engine::Input& input() { return h.world().input(); }
};

TEST(InputMap, KeysMapAndUnknownOnesAreIgnored) {
    struct Case {
        SDL_Scancode sc;
        Key key;
    };
    // Several scancodes may share one key: Escape is reached from the keyboard and from
    // SDL_SCANCODE_AC_BACK, the Android back button.
    const Case cases[] = {{SDL_SCANCODE_LEFT, Key::Left}, {SDL_SCANCODE_W, Key::W}, {SDL_SCANCODE_SPACE, Key::Space},
                          {SDL_SCANCODE_ESCAPE, Key::Escape}, {SDL_SCANCODE_AC_BACK, Key::Escape},
                          {SDL_SCANCODE_KP_ENTER, Key::Enter}, {SDL_SCANCODE_TAB, Key::Tab}};
    for (const Case& c : cases) {
        // A fresh rig for each case, so a key left down by one can't make the next one pass.
        Rig r;
        r.key(c.sc, true);
        EXPECT_TRUE(r.input().key(c.key)) << c.sc;
        r.key(c.sc, false);
        EXPECT_FALSE(r.input().key(c.key)) << c.sc;
    }
    EXPECT_FALSE(app::key_for(SDL_SCANCODE_F12));
}

TEST(InputMap, ScrollWheelAddsATenthANotchForOneFrame) {
    Rig r;
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = 2;
    r.send(e);
    r.send(e);
    // Events within a frame add up: two of 2 notches at 0.1 each make 0.4.
    EXPECT_FLOAT_EQ(r.input().axis("Mouse ScrollWheel"), 0.4f);
    // A flipped wheel reports its amount with the sign reversed, so the same 2 notches now count
    // as -0.2 and leave 0.2.
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    r.send(e);
    EXPECT_FLOAT_EQ(r.input().axis("Mouse ScrollWheel"), 0.2f);
    r.h.step();
    EXPECT_FLOAT_EQ(r.input().axis("Mouse ScrollWheel"), 0.0f);
}

TEST(InputMap, AClickNeedsPressAndReleaseOverTheSameButton) {
    Rig r;
    auto& b = r.button("A", Vec2(100, 100));
    r.mouse(SDL_MOUSEBUTTONDOWN, 120, 120);
    EXPECT_TRUE(b.held);
    EXPECT_TRUE(r.input().pointer_down);
    EXPECT_EQ(r.input().pointer, Vec2(120, 120));
    // Not the pixel that was pressed but still inside the button, which is enough for a click. The
    // release callback comes before the click.
    r.mouse(SDL_MOUSEBUTTONUP, 130, 110);
    EXPECT_FALSE(b.held);
    EXPECT_EQ(r.clicker->calls, (std::vector<std::string>{"down", "up", "click"}));

    // Dragged off before letting go: released, not clicked.
    r.clicker->calls.clear();
    r.mouse(SDL_MOUSEBUTTONDOWN, 120, 120);
    r.mouse(SDL_MOUSEMOTION, 400, 400);
    // The button that took the press gets its "up" even though the pointer is now elsewhere;
    // otherwise it would stay held.
    r.mouse(SDL_MOUSEBUTTONUP, 400, 400);
    EXPECT_EQ(r.clicker->calls, (std::vector<std::string>{"down", "up"}));

    // Not interactable: nothing at all.
    r.clicker->calls.clear();
    b.interactable = false;
    r.mouse(SDL_MOUSEBUTTONDOWN, 120, 120);
    r.mouse(SDL_MOUSEBUTTONUP, 120, 120);
    EXPECT_TRUE(r.clicker->calls.empty());
}

TEST(InputMap, FingersHoldAndTapButtonsIndependently) {
    Rig r;
    auto& throttle = r.button("Throttle", Vec2(600, 50));
    auto& horn = r.button("Horn", Vec2(50, 50));
    // Without these two listeners the horn can only record "click", so a "down" or "up" in the
    // list must come from the throttle.
    horn.on_press.clear();
    horn.on_release.clear();
    r.finger(SDL_FINGERDOWN, 7001, 620, 60);  // holds the throttle
    r.finger(SDL_FINGERDOWN, 7002, 60, 60);
    r.finger(SDL_FINGERUP, 7002, 62, 61);     // taps the horn
    EXPECT_TRUE(throttle.held);
    // No "up" here: lifting the second finger must not let go of the button held by the first.
    EXPECT_EQ(r.clicker->calls, (std::vector<std::string>{"down", "click"}));
    r.finger(SDL_FINGERUP, 7001, 620, 60);
    EXPECT_FALSE(throttle.held);
    EXPECT_EQ(r.clicker->calls.back(), "click");
}

TEST(InputMap, TouchesCarryIdsPhasesAndDeltas) {
    Rig r;
    r.in.begin_frame(r.input());
    r.finger(SDL_FINGERDOWN, 500, 100, 100);
    r.finger(SDL_FINGERDOWN, 501, 300, 300);
    // A reference to the live list, so t[0] can stand for another finger once an ended touch has
    // been dropped.
    auto& t = r.input().touches;
    ASSERT_EQ(t.size(), 2u);
    // SDL's finger ids, here 500 and 501, are replaced by small ones counted from 0.
    EXPECT_EQ(t[0].finger_id, 0);
    EXPECT_EQ(t[1].finger_id, 1);
    EXPECT_EQ(t[0].phase, TouchPhase::Began);
    EXPECT_NEAR(t[1].position.x, 300, 0.01f);
    EXPECT_NEAR(t[1].position.y, 300, 0.01f);
    // Ending one frame and beginning the next turns Began into Stationary for a finger that has
    // sent nothing new.
    r.h.step();
    r.in.begin_frame(r.input());
    EXPECT_EQ(t[0].phase, TouchPhase::Stationary);
    r.finger(SDL_FINGERMOTION, 501, 310, 290);
    r.finger(SDL_FINGERMOTION, 501, 320, 280);
    EXPECT_EQ(t[1].phase, TouchPhase::Moved);
    // The delta covers the whole frame, not the last event: 300 to 310 to 320 gives 20, and 300 to
    // 290 to 280 gives -20.
    EXPECT_NEAR(t[1].delta_position.x, 20, 0.01f);
    EXPECT_NEAR(t[1].delta_position.y, -20, 0.01f);
    r.finger(SDL_FINGERUP, 500, 100, 100);
    // An ended touch stays in the list for the rest of its frame, so game code can see the Ended
    // phase; it is gone in the next.
    EXPECT_EQ(t[0].phase, TouchPhase::Ended);
    r.h.step();
    r.in.begin_frame(r.input());
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].finger_id, 1);
    EXPECT_EQ(t[0].delta_position, Vec2(0));
    // A new finger takes the lowest free id.
    r.finger(SDL_FINGERDOWN, 502, 50, 50);
    // Id 0 came free with finger 500. The new touch is still added at the back, so an id is not an
    // index into the list.
    EXPECT_EQ(r.input().touches.back().finger_id, 0);
}

TEST(InputMap, TheMouseIsTouchZeroWhileNoFingerIsDown) {
    Rig r;
    r.mouse(SDL_MOUSEBUTTONDOWN, 200, 200);
    ASSERT_EQ(r.input().touches.size(), 1u);
    EXPECT_EQ(r.input().touches[0].finger_id, app::kMouseTouchId);
    r.mouse(SDL_MOUSEMOTION, 210, 200);
    EXPECT_NEAR(r.input().touches[0].delta_position.x, 10, 0.01f);
    r.mouse(SDL_MOUSEBUTTONUP, 210, 200);
    EXPECT_EQ(r.input().touches[0].phase, TouchPhase::Ended);
    // Mouse copies of fingers are ignored.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    // SDL marks the mouse events it makes up from touches with this id. The finger events already
    // cover them, so taking both would count one tap twice.
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.button = SDL_BUTTON_LEFT;
    r.send(e);
    EXPECT_FALSE(r.input().pointer_down);
}

TEST(InputMap, SlidersFollowTheDrag) {
    Rig r;
    auto& s = r.widget("Volume", Vec2(100, 300), Vec2(200, 20)).add_component<engine::Slider>();
    s.min_value = 0;
    s.max_value = 10;
    s.whole_numbers = true;
    s.on_value_changed.push_back({r.clicker, "Value", {}});
    r.mouse(SDL_MOUSEBUTTONDOWN, 150, 310);  // a quarter along
    // Halves go up, not to the even number, which would give 2.
    EXPECT_FLOAT_EQ(s.value(), 3);          // 2.5 rounds to a whole step
    r.mouse(SDL_MOUSEMOTION, 250, 500);     // dragging may leave the slider vertically
    // (250 - 100) / 200 is 0.75 of the range, so 7.5 becomes 8.
    EXPECT_FLOAT_EQ(s.value(), 8);
    // Beyond the slider's right end, and the screen's, the value stops at max_value.
    r.mouse(SDL_MOUSEMOTION, 900, 500);
    EXPECT_FLOAT_EQ(s.value(), 10);
    r.mouse(SDL_MOUSEBUTTONUP, 900, 500);
    // This is the slider's left end, so a drag that was still alive would pull the value down to
    // 0.
    r.mouse(SDL_MOUSEMOTION, 100, 310);
    EXPECT_FLOAT_EQ(s.value(), 10);  // no longer dragged
    EXPECT_EQ(r.clicker->calls, (std::vector<std::string>{"value 3", "value 8", "value 10"}));
}

TEST(InputMap, TheSteeringWheelTurnsWithTheDrag) {
    Rig r;
    auto& wheel = r.widget("Wheel", Vec2(300, 200), Vec2(200, 200)).add_component<vehicle::SteeringWheel>();
    // Centre (400, 300): from the right of the centre round to the bottom is a quarter
    // turn clockwise.
    r.mouse(SDL_MOUSEBUTTONDOWN, 480, 300);
    EXPECT_TRUE(wheel.held());
    r.mouse(SDL_MOUSEMOTION, 400, 220);
    // Both points lie 80 pixels from the centre, at three and at six o'clock. Clockwise counts as
    // positive, and input() has the same sign.
    EXPECT_NEAR(wheel.angle(), 90, 1);
    EXPECT_GT(wheel.input(), 0);
    r.mouse(SDL_MOUSEBUTTONUP, 400, 220);
    EXPECT_FALSE(wheel.held());
}

TEST(InputMap, LosingFocusLetsGoOfEverything) {
    Rig r;
    auto& b = r.button("A", Vec2(100, 100));
    r.key(SDL_SCANCODE_UP, true);
    r.mouse(SDL_MOUSEBUTTONDOWN, 120, 120);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    r.send(e);
    EXPECT_FALSE(r.input().key(Key::Up));
    EXPECT_FALSE(b.held);
    EXPECT_FALSE(r.input().pointer_down);
    // Canceled rather than Ended, so game code can tell an interrupted touch from a finished one.
    EXPECT_EQ(r.input().touches[0].phase, TouchPhase::Canceled);
    // Released without a click, although the pointer was still over the button.
    EXPECT_EQ(r.clicker->calls, (std::vector<std::string>{"down", "up"}));
}

TEST(InputMap, GamepadSticksTriggersAndButtons) {
    Rig r;
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    // SDL's stick y grows downward, so a push up is negative; the mapper turns the sign round and
    // scales to 1.
    e.caxis.value = -32767;  // pushed up
    r.send(e);
    EXPECT_FLOAT_EQ(r.input().left_stick.y, 1.0f);
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    // About 0.09 of full travel: it must read as exactly zero, not as a small value.
    e.caxis.value = 3000;  // inside the dead zone
    r.send(e);
    EXPECT_FLOAT_EQ(r.input().left_stick.x, 0.0f);
    e.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    e.caxis.value = 32767;
    r.send(e);
    EXPECT_FLOAT_EQ(r.input().right_trigger, 1.0f);
    SDL_Event b{};
    b.type = SDL_CONTROLLERBUTTONDOWN;
    b.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    r.send(b);
    EXPECT_TRUE(r.input().pad(engine::PadButton::A));
    b.type = SDL_CONTROLLERBUTTONUP;
    r.send(b);
    EXPECT_FALSE(r.input().pad(engine::PadButton::A));
}

// A key or pad button pressed and let go between two frames (a quick tap, or events
// that queue up while a frame draws) must still be seen down for one frame.
TEST(InputMap, ATapWithinOneFramesEventsIsHeldForThatFrame) {
    enum Ev { Down, Up, FocusLost };
    struct Case {
        const char* name;
        std::vector<Ev> before;  // events of an earlier frame
        std::vector<Ev> events;  // this frame's
        bool down_this_frame, pressed_this_frame, down_next_frame;
    };
    const Case cases[] = {
        {"tap", {}, {Down, Up}, true, true, false},
        {"press and hold", {}, {Down}, true, true, true},
        {"tap, then pressed again", {}, {Down, Up, Down}, true, true, true},
        {"let go of a key held since an earlier frame", {Down}, {Up}, false, false, false},
        {"tap, then the window loses focus", {}, {Down, Up, FocusLost}, false, false, false},
    };
    for (bool pad : {false, true}) {
        for (const Case& c : cases) {
            Rig r;
            // Two different things share this name: in is the world's engine::Input, while r.in is
            // the mapper that writes to it.
            engine::Input& in = r.input();
            auto send = [&](Ev ev) {
                SDL_Event e{};
                if (ev == FocusLost) {
                    e.type = SDL_WINDOWEVENT;
                    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
                } else if (pad) {
                    e.type = ev == Down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
                    e.cbutton.button = SDL_CONTROLLER_BUTTON_A;
                } else {
                    e.type = ev == Down ? SDL_KEYDOWN : SDL_KEYUP;
                    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
                }
                r.send(e);
            };
            auto held = [&] { return pad ? in.pad(engine::PadButton::A) : in.key(Key::Enter); };
            bool was_held = false;
            // Plays one frame in the order the mapper needs. The state is read after end_events,
            // once the frame's events are settled, and before end_frame closes the frame.
            // "Pressed" is worked out here by comparing with the previous frame, so was_held must
            // be updated on each call.
            auto frame = [&](const std::vector<Ev>& events) {
                r.in.begin_frame(in);
                for (Ev ev : events) send(ev);
                r.in.end_events(in);
                const bool now = held();
                const bool pressed = now && !was_held;
                was_held = now;
                in.end_frame();
                return std::pair{now, pressed};
            };
            // Only the case with a key already held needs this earlier frame. Its key has been
            // seen down before, so the release takes effect at once instead of being put off.
            if (!c.before.empty()) frame(c.before);
            auto [down, pressed] = frame(c.events);
            const std::string what = std::string(pad ? "pad A: " : "Enter: ") + c.name;
            EXPECT_EQ(down, c.down_this_frame) << what;
            EXPECT_EQ(pressed, c.pressed_this_frame) << what;
            // A frame without events: the put-off release of a tap must have happened by now,
            // while a real hold goes on.
            EXPECT_EQ(frame({}).first, c.down_next_frame) << what;
        }
    }
}

TEST(InputMap, ClosingTheWindowAsksToQuit) {
    Rig r;
    SDL_Event e{};
    e.type = SDL_QUIT;
    r.send(e);
    // Closing the window only leaves a request on the platform, to be read from there.
    EXPECT_TRUE(r.h.world().platform().quit_requested());
}

}  // namespace
