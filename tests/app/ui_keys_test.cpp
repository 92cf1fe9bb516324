// Keyboard and gamepad on the UI: focus, moves, presses, sliders and the back keys.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

#include "app/ui_keys.h"
#include "engine/testing/harness.h"

namespace {

using engine::Key;
using engine::PadButton;
using engine::Vec2;

// A method target that counts its calls by name.
class Counter final : public engine::Behaviour {
public:
    int ok = 0, back = 0, other = 0;
    void Ok() { ++ok; }
    void Back() { ++back; }
    void Other() { ++other; }
    static void describe(engine::Schema<Counter>& s) {
        s.method("Ok", &Counter::Ok).method("Back", &Counter::Back).method("Other", &Counter::Other);
    }
};

struct Rig {
    engine::testing::Harness h;
    engine::SceneObject* canvas;
    engine::SceneObject* panel;
    Counter* counter;

    // `with_backdrop`: the panel dims the screen (a menu); else it is a bare HUD layer.
    explicit Rig(bool with_backdrop = true) {
        engine::register_type<Counter>("UiKeysCounter");
        h->platform().screen_width = 1280;
        h->platform().screen_height = 720;
        canvas = &h.object("Canvas");
        canvas->add_component<engine::Canvas>();
        canvas->add_component<engine::CanvasScaler>();
        counter = &canvas->add_component<Counter>();
        panel = &h.object("Panel", canvas);
        auto& rt = panel->add_component<engine::RectTransform>();
        rt.anchor_min = Vec2(0);
        rt.anchor_max = Vec2(1);
        rt.size = Vec2(0);
        if (with_backdrop) panel->add_component<engine::Image>();
    }
    engine::Button& button(const std::string& name, Vec2 pos, const char* method, bool back = false,
                           Vec2 size = Vec2(200, 60)) {
        auto& o = h.object(name, panel);
        auto& rt = o.add_component<engine::RectTransform>();
        rt.anchored_position = pos;
        rt.size = size;
        o.add_component<engine::Image>();
        auto& b = o.add_component<engine::Button>();
        engine::Binding bind;
        bind.target = counter;
        bind.method = method;
        b.on_click.push_back(bind);
        b.back = back;
        return b;
    }
    engine::Slider& slider(Vec2 pos) {
        auto& o = h.object("Slider", panel);
        auto& rt = o.add_component<engine::RectTransform>();
        rt.anchored_position = pos;
        rt.size = Vec2(300, 30);
        auto& s = o.add_component<engine::Slider>();
        s.set_value_silently(0.5f);
        return s;
    }
    /// One frame with `set` held, then one with it let go; whether the UI took a back key.
    bool tap(const std::function<void(engine::Input&, bool)>& set) {
        set(h->input(), true);
        bool taken = app::handle_ui_keys(h.world());
        h.step();
        set(h->input(), false);
        app::handle_ui_keys(h.world());
        h.step();
        return taken;
    }
    bool key(Key k) {
        return tap([k](engine::Input& in, bool d) { in.set_key(k, d); });
    }
    bool pad(PadButton b) {
        return tap([b](engine::Input& in, bool d) { in.set_pad(b, d); });
    }
    engine::Button* focused() { return h->statics<engine::UiFocus>().button.get(); }
    /// A frame without keys, as the runner has before the first press.
    void settle() {
        h.step();
        app::handle_ui_keys(h.world());
    }
};

TEST(UiKeys, APanelFocusesItsFirstControlAndArrowsMoveToTheNearestOneThatWay) {
    Rig r;
    // A column of two with a third to the right of the lower one; then a back button.
    auto& top = r.button("Top", {0, 100}, "Ok");
    auto& low = r.button("Low", {0, 0}, "Other");
    auto& side = r.button("Side", {300, -10}, "Other");
    auto& back = r.button("Back", {-500, -300}, "Back", true);
    auto& locked = r.button("Locked", {0, 200}, "Other");
    locked.interactable = false;  // above the rest, but never focused
    r.settle();
    EXPECT_EQ(r.focused(), &top) << "a panel up offers its first control";
    struct Move {
        std::function<bool()> press;
        engine::Button* want;
    };
    const Move moves[] = {
        {[&] { return r.key(Key::Up); }, &top},  // nothing above that can take focus
        {[&] { return r.key(Key::Down); }, &low},
        {[&] { return r.key(Key::Right); }, &side},
        {[&] { return r.pad(PadButton::DPadLeft); }, &low},
        {[&] { return r.pad(PadButton::DPadUp); }, &top},
        {[&] { return r.key(Key::Tab); }, &low},  // reading order: rows top-down
        {[&] { return r.key(Key::Tab); }, &side},
        {[&] { return r.key(Key::Tab); }, &back},
        {[&] { return r.key(Key::Tab); }, &top},  // round to the first
    };
    for (size_t i = 0; i < std::size(moves); ++i) {
        moves[i].press();
        EXPECT_EQ(r.focused(), moves[i].want) << "move " << i;
    }
    EXPECT_EQ(r.counter->ok + r.counter->other + r.counter->back, 0) << "moving pressed something";

    r.key(Key::Enter);
    EXPECT_EQ(r.counter->ok, 1);
    r.pad(PadButton::A);
    EXPECT_EQ(r.counter->ok, 2);
    EXPECT_FALSE(top.held) << "a key press left the button held";

    // Each back key presses the back button and says it used the key.
    EXPECT_TRUE(r.key(Key::Escape));
    EXPECT_TRUE(r.key(Key::Backspace));
    EXPECT_TRUE(r.pad(PadButton::B));
    EXPECT_EQ(r.counter->back, 3);

    // A control covered by another panel cannot take focus or be pressed.
    auto& cover = r.h.object("Cover", r.canvas);
    auto& crt = cover.add_component<engine::RectTransform>();
    crt.anchored_position = Vec2(0, 100);
    crt.size = Vec2(400, 100);
    cover.add_component<engine::Image>();
    r.h.step();
    r.key(Key::Up);
    EXPECT_NE(r.focused(), &top);
    for (int i = 0; i < 5; ++i) {
        r.key(Key::Tab);
        EXPECT_NE(r.focused(), &top);
    }
    EXPECT_EQ(r.counter->ok, 2);
}

// A menu's shape: a wide button over a row of two, over a row of three whose middle one
// sits square under the wide one. Arrows go row by row, as in other games' menus.
TEST(UiKeys, ArrowsGoToTheNextRowBeforeOneSquareFurtherOn) {
    Rig r;
    auto& play = r.button("Play", {0, 150}, "Ok", false, {300, 80});
    auto& settings = r.button("Settings", {-100, 60}, "Other");
    auto& exit = r.button("Exit", {120, 60}, "Other");
    auto& rate = r.button("Rate", {-220, -30}, "Other");
    auto& more = r.button("More", {0, -30}, "Other");
    auto& privacy = r.button("Privacy", {220, -30}, "Other");
    auto& corner = r.button("Corner", {-540, -300}, "Other");
    r.settle();
    ASSERT_EQ(r.focused(), &play);
    struct Move {
        Key key;
        engine::Button* want;
    };
    const Move moves[] = {
        {Key::Down, &settings}, {Key::Right, &exit}, {Key::Down, &privacy},  {Key::Left, &more},
        {Key::Up, &settings},   {Key::Up, &play},    {Key::Down, &settings}, {Key::Down, &more},
        {Key::Left, &rate},     {Key::Left, &corner}, {Key::Up, &rate},      {Key::Down, &corner},
    };
    for (size_t i = 0; i < std::size(moves); ++i) {
        r.key(moves[i].key);
        EXPECT_EQ(r.focused(), moves[i].want) << "move " << i;
    }
}

// A list opened beside the menu without a backdrop of its own (the mission choice next
// to the modes) takes the focus, as a panel does; closed, the focus goes back.
TEST(UiKeys, ControlsComingUpInFrontTakeTheFocus) {
    Rig r;
    auto& first = r.button("Mode A", {-300, 100}, "Other");
    r.button("Mode B", {-300, 0}, "Other");
    r.settle();
    ASSERT_EQ(r.focused(), &first);
    auto& list = r.h.object("List", r.panel);
    list.add_component<engine::RectTransform>().size = Vec2(400, 400);
    list.add_component<engine::Image>();
    r.panel = &list;  // new buttons go into the list, drawn after the modes
    auto& pick = r.button("Pick 1", {0, 100}, "Ok");
    r.button("Pick 2", {0, 0}, "Ok");
    r.settle();
    EXPECT_EQ(r.focused(), &pick);
    r.key(Key::Down);
    EXPECT_NE(r.focused(), &pick) << "the focus stays in the list once there";
    EXPECT_NE(r.focused(), &first);
    list.set_active(false);
    r.settle();
    EXPECT_EQ(r.focused(), &first);
    r.key(Key::Enter);
    EXPECT_EQ(r.counter->other, 1);
    EXPECT_EQ(r.counter->ok, 0);
}

TEST(UiKeys, ArrowsAndPadAStayWithTheDrivingOnABareHud) {
    Rig r(false);
    auto& pause = r.button("Pause", {-500, 300}, "Ok");
    r.button("Cam", {500, 300}, "Other");
    r.settle();
    for (Key k : {Key::Up, Key::Down, Key::Left, Key::Right, Key::Enter}) r.key(k);
    r.pad(PadButton::A);
    EXPECT_EQ(r.focused(), nullptr) << "driving keys took the focus";
    EXPECT_EQ(r.counter->ok + r.counter->other, 0);
    // Tab reaches the HUD's buttons; Enter presses; A (the handbrake) does not.
    r.key(Key::Tab);
    EXPECT_EQ(r.focused(), &pause);
    r.pad(PadButton::A);
    EXPECT_EQ(r.counter->ok, 0);
    r.key(Key::Right);
    EXPECT_EQ(r.focused(), &pause) << "steering moved the focus";
    r.key(Key::Enter);
    EXPECT_EQ(r.counter->ok, 1);
    // No back button: the key is left for the pause.
    EXPECT_FALSE(r.key(Key::Escape));
}

TEST(UiKeys, LeftAndRightStepAFocusedSlider) {
    Rig r;
    auto& s = r.slider({0, 0});
    auto& below = r.button("Below", {0, -100}, "Ok");
    r.settle();
    ASSERT_EQ(r.h->statics<engine::UiFocus>().slider.get(), &s);
    r.key(Key::Right);
    EXPECT_NEAR(s.value(), 0.6f, 1e-5f);
    r.pad(PadButton::DPadLeft);
    r.pad(PadButton::DPadLeft);
    EXPECT_NEAR(s.value(), 0.4f, 1e-5f);
    for (int i = 0; i < 10; ++i) r.key(Key::Left);
    EXPECT_EQ(s.value(), 0.0f) << "stepped past the end";
    r.key(Key::Down);
    EXPECT_EQ(r.focused(), &below);
}

// The controls the keys move between follow every change of the layout made while it
// stood still: Top has the focus, and Down goes to Mid, or past it to Low once Mid is
// out of reach.
TEST(UiKeys, TheFocusListFollowsEveryChangeOfTheLayout) {
    struct Case {
        const char* what;
        std::function<void(Rig&, engine::Button& mid)> change;
        const char* down_goes_to;
    };
    const Case cases[] = {
        {"nothing changed", [](Rig&, engine::Button&) {}, "Mid"},
        {"the one below deactivated", [](Rig&, engine::Button& mid) { mid.scene_object().set_active(false); }, "Low"},
        {"the one below moved above", [](Rig&, engine::Button& mid) {
             mid.scene_object().get_component<engine::RectTransform>()->anchored_position = Vec2(0, 200);
         }, "Low"},
        {"the one below loses its button", [](Rig& r, engine::Button& mid) {
             r.h->destroy(mid);
             r.h.step();
         }, "Low"},
        {"a farther one moved nearer", [](Rig& r, engine::Button&) {
             r.h->find_object("Low")->get_component<engine::RectTransform>()->anchored_position = Vec2(0, 45);
         }, "Low"},
        {"the one below moved under a hidden parent", [](Rig& r, engine::Button& mid) {
             auto& hidden = r.h.object("Hidden", r.panel);
             hidden.set_active(false);
             mid.scene_object().set_parent(&hidden, false);
         }, "Low"},
        {"the one below covered", [](Rig& r, engine::Button&) {
             auto& cover = r.h.object("Cover", r.panel);
             auto& rt = cover.add_component<engine::RectTransform>();
             rt.size = Vec2(400, 100);
             cover.add_component<engine::Image>();
         }, "Low"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        auto& top = r.button("Top", {0, 100}, "Ok");
        auto& mid = r.button("Mid", {0, 0}, "Other");
        r.button("Low", {0, -200}, "Other", false, Vec2(200, 20));
        r.settle();
        ASSERT_EQ(r.focused(), &top);
        c.change(r, mid);
        r.key(Key::Down);
        ASSERT_NE(r.focused(), nullptr);
        EXPECT_EQ(r.focused()->scene_object().name, c.down_goes_to);
    }
}

}  // namespace

TEST(UiKeys, AControlThatBecomesUsableWithTheLayoutStandingStillIsReached) {
    // Nothing the layout reads changes here, only whether each control answers: the
    // keys must go by this frame's controls all the same.
    Rig r;
    auto& top = r.button("Top", {0, 100}, "Ok");
    auto& locked = r.button("Locked", {0, 0}, "Other");
    auto& idle = r.button("Idle", {0, -100}, "Other");
    locked.interactable = false;
    idle.on_click.clear();
    r.settle();
    ASSERT_EQ(r.focused(), &top);
    r.key(Key::Down);
    EXPECT_EQ(r.focused(), &top) << "nothing usable below";
    locked.interactable = true;
    r.key(Key::Down);
    EXPECT_EQ(r.focused(), &locked);
    idle.on_click = top.on_click;
    r.key(Key::Down);
    EXPECT_EQ(r.focused(), &idle);
    // And switched off again under the focus: the focus leaves it for the panel's first.
    idle.interactable = false;
    r.settle();
    EXPECT_EQ(r.focused(), &top);
    r.key(Key::Enter);
    EXPECT_EQ(r.counter->ok, 1);
}
