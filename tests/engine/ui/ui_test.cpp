/*
 * Drives UI components as a player's input would and checks what reaches game code. Panel is the
 * receiver: it registers its methods by name, a Binding pairs a panel with a method name and an
 * argument, and a button or slider runs its bindings, which append text to Panel::calls. Comparing
 * that list checks order, arguments and skipped calls at once. Image fill, canvas scale, touch
 * input and address opening need no panel and are checked on their own results. Each test builds
 * its own harness, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/testing/harness.h"
#include "engine/ui/ui.h"

using engine::Binding;
using engine::Button;
using engine::LogLevel;
using engine::MethodArg;
using engine::Slider;

namespace {

/// Records the handler calls a button or slider makes.
class Panel : public engine::Behaviour {
public:
    std::vector<std::string> calls;
    void Go() { calls.push_back("Go"); }
    void Level(int n) { calls.push_back("Level " + std::to_string(n)); }
    // std::to_string prints a float with six decimals, so 0.5 is recorded as "Volume 0.500000".
    void Volume(float v) { calls.push_back("Volume " + std::to_string(v)); }
    void Open(std::string s) { calls.push_back("Open " + s); }
    void Toggle(bool b) { calls.push_back(b ? "Toggle on" : "Toggle off"); }
    // Bindings find their method through the names given here, so a name must stay in step with
    // the strings the tests pass to binding().
    static void describe(engine::Schema<Panel>& s) {
        s.method("Go", &Panel::Go).method("Level", &Panel::Level).method("Volume", &Panel::Volume)
            .method("Open", &Panel::Open).method("Toggle", &Panel::Toggle);
    }
};

// The target is held as a Ref, which lets a binding outlive its panel and be found missing later.
// Leaving arg empty suits Go, which takes nothing, and Volume on a slider, which receives the
// slider's new value.
Binding binding(Panel& p, const char* method, MethodArg arg = {}) { return {engine::Ref<engine::Behaviour>(p), method, arg}; }

}  // namespace

TEST(ButtonPress, RunsItsBindingsOnlyWhenInteractableAndActive) {
    struct Case {
        bool interactable, active_self, parent_active, runs;
    };
    // One row has everything on; each other row switches off a single condition, so a failure
    // points at that condition. In the last one the button itself stays active and is blocked by
    // its parent alone.
    const Case cases[] = {
        {true, true, true, true},
        {false, true, true, false},
        {true, false, true, false},
        {true, true, false, false},
    };
    for (const auto& c : cases) {
        engine::testing::Harness h;
        auto& p = h.object("Menu").add_component<Panel>();
        auto& parent = h.object("Canvas");
        auto& b = h.object("Play", &parent).add_component<Button>();
        b.on_click = {binding(p, "Go")};
        b.interactable = c.interactable;
        b.scene_object().set_active(c.active_self);
        parent.set_active(c.parent_active);
        EXPECT_EQ(h.press(b), c.runs);
        EXPECT_EQ(p.calls.size(), c.runs ? 1u : 0u);
    }
}

TEST(ButtonPress, ArgumentsReachTheMethodOfTheirKindAndAMissingTargetIsSkipped) {
    engine::testing::Harness h;
    auto& p = h.object("Menu").add_component<Panel>();
    auto& gone = h.object("Old").add_component<Panel>();
    auto& b = h.object("Button").add_component<Button>();
    // The binding to the panel that will be destroyed sits second, between working ones, so the
    // list also shows that the later bindings still run.
    b.on_click = {binding(p, "Level", 4), binding(gone, "Go"), binding(p, "Volume", 0.5f), binding(p, "Open", std::string("privacy")),
                  binding(p, "Toggle", true), binding(p, "Go")};
    h->destroy(gone.scene_object());
    h.step();
    // The press counts as done although one of its bindings had no target.
    EXPECT_TRUE(h.press(b));
    // The one "Go" comes from the last binding, on Menu. Nothing stands between Level and Volume,
    // where the missing target was skipped.
    EXPECT_EQ(p.calls, (std::vector<std::string>{"Level 4", "Volume 0.500000", "Open privacy", "Toggle on", "Go"}));
    EXPECT_EQ(h.log().count(LogLevel::Error, "target is missing"), 1u);
}

TEST(ButtonPress, PressAndReleaseBindingsPairUp) {
    engine::testing::Harness h;
    auto& p = h.object("Pedal").add_component<Panel>();
    auto& b = h.object("Brake").add_component<Button>();
    b.on_press = {binding(p, "Toggle", true)};
    b.on_release = {binding(p, "Toggle", false)};
    EXPECT_FALSE(b.release()) << "no release without a press";
    EXPECT_TRUE(b.press());
    EXPECT_TRUE(b.held);
    b.interactable = false;
    EXPECT_TRUE(b.release()) << "a held button is let go even if it was switched off meanwhile";
    // The refused release at the start left no entry, so the list holds exactly one on and one
    // off.
    EXPECT_EQ(p.calls, (std::vector<std::string>{"Toggle on", "Toggle off"}));
}

TEST(SliderValue, StaysInRangeAndTellsItsBindingsOfChanges) {
    engine::testing::Harness h;
    auto& p = h.object("Settings").add_component<Panel>();
    auto& s = h.object("Aim").add_component<Slider>();
    s.min_value = 0.5f;
    s.max_value = 2.0f;
    s.on_value_changed = {binding(p, "Volume")};
    h.set_slider(s, 1.25f);
    h.set_slider(s, 1.25f);  // unchanged: no call
    // Clamped to the maximum of 2.0, which differs from 1.25, so the bindings hear "Volume
    // 2.000000" and not the 9 that was asked for.
    h.set_slider(s, 9.0f);
    // NaN is ignored: the value stays at 2.0 and no call is made.
    h.set_slider(s, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(s.value(), 2.0f);
    // Clamping still applies, -3 becoming 0.5, but the bindings are not told, so calls has no
    // entry for it.
    s.set_value_silently(-3.0f);
    EXPECT_FLOAT_EQ(s.value(), 0.5f);
    s.whole_numbers = true;
    // The maximum must go up before the next value is set, or 3.6 would be cut to 2. With whole
    // numbers on it rounds to 4.
    s.max_value = 10;
    h.set_slider(s, 3.6f);
    EXPECT_FLOAT_EQ(s.value(), 4.0f);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"Volume 1.250000", "Volume 2.000000", "Volume 4.000000"}));
}

TEST(ImageFill, IsAlwaysBetweenZeroAndOne) {
    struct Case {
        float in, out;
    };
    // NaN needs handling of its own, because comparisons such as v < 0 and v > 1 are both false
    // for it and a plain clamp would let it through.
    const Case cases[] = {{0.45f, 0.45f}, {-1.0f, 0.0f}, {1.5f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {std::numeric_limits<float>::infinity(), 1.0f}};
    engine::testing::Harness h;
    auto& img = h.object("Fuel").add_component<engine::Image>();
    for (const auto& c : cases) {
        img.set_fill_amount(c.in);
        EXPECT_EQ(img.fill_amount(), c.out) << c.in;
    }
}

TEST(CanvasScaler, ScaleFollowsTheMatchMode) {
    using M = engine::ScreenMatchMode;
    struct Case {
        M mode;
        float match, w, h, scale;
    };
    // Reference 1280 x 720.
    const Case cases[] = {
        {M::MatchWidthOrHeight, 0.0f, 2560, 720, 2.0f},    // width decides
        {M::MatchWidthOrHeight, 1.0f, 2560, 720, 1.0f},    // height decides
        {M::MatchWidthOrHeight, 0.5f, 2560, 360, 1.0f},    // halfway in log space: 2 and 0.5 meet at 1
        {M::Expand, 0.5f, 2560, 1080, 1.5f},               // the smaller factor: all of the reference shows
        {M::Shrink, 0.5f, 2560, 1080, 2.0f},               // the larger factor
    };
    engine::testing::Harness h;
    auto& cs = h.object("Canvas").add_component<engine::CanvasScaler>();
    for (const auto& c : cases) {
        cs.screen_match_mode = c.mode;
        // The match value is set for Expand and Shrink too, where it must have no effect. Blending
        // their factors 2 and 1.5 at 0.5 would give about 1.73, not the 1.5 and 2 expected.
        cs.match_width_or_height = c.match;
        EXPECT_NEAR(cs.scale_factor(c.w, c.h), c.scale, 1e-4f);
    }
}

TEST(PointerInput, TouchesAndScrollAsTheFrontEndWritesThem) {
    engine::testing::Harness h;
    h.touch(0, {100, 50});
    h.touch(1, {300, 60}, {0, 0}, engine::TouchPhase::Began);
    // The same finger id updates the existing entry, so there are two touches after three calls.
    h.touch(0, {110, 55}, {10, 5});
    // Being a reference, ts also shows what the step further down does to the list.
    auto& ts = h->input().touches;
    ASSERT_EQ(ts.size(), 2u);
    EXPECT_EQ(ts[0].position, engine::Vec2(110, 55));
    EXPECT_EQ(ts[0].delta_position, engine::Vec2(10, 5));
    h.scroll(-0.1f);
    EXPECT_FLOAT_EQ(h->input().axis("Mouse ScrollWheel"), -0.1f);
    h.step();
    EXPECT_FLOAT_EQ(h->input().axis("Mouse ScrollWheel"), 0.0f) << "scroll is per frame";
    EXPECT_EQ(ts[0].delta_position, engine::Vec2(0)) << "movement is since the last frame";
    EXPECT_EQ(ts[0].position, engine::Vec2(110, 55));
}

TEST(OpenAddress, OnlyWebAddressesAreOpened) {
    struct Case {
        const char* url;
        bool opens;
    };
    // The scheme is matched without regard to case, and a line break gets an address refused even
    // when it starts with https.
    const Case cases[] = {
        {"https://example.org/privacy", true},
        {"HTTP://example.org", true},
        {"market://details?id=x", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://example.org/\n--flag", false},
        {"", false},
    };
    engine::testing::Harness h;
    std::vector<std::string> handed;
    // Collects the addresses that get through, so the test can check that refused ones are not
    // handed over.
    h->platform().open_url_action = [&](const std::string& u) { handed.push_back(u); };
    for (const auto& c : cases) EXPECT_EQ(h->platform().open_url(c.url, h.log()), c.opens) << c.url;
    EXPECT_EQ(handed, (std::vector<std::string>{"https://example.org/privacy", "HTTP://example.org"}));
    EXPECT_EQ(h.log().count(LogLevel::Error, "refused"), 5u);
}
