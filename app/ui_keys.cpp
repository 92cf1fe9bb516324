#include "app/ui_keys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "ads/networks.h"
#include "app/ad_view.h"
#include "engine/core/world.h"

namespace app {

namespace {

using engine::Key;
using engine::PadButton;
using engine::Vec2;

// The front panel's backdrop when the focus was set: a new panel takes the focus.
struct FocusPanel {
    engine::Ref<engine::SceneObject> panel;
    /// Last frame's controls, to tell the ones that just came up.
    std::vector<engine::Ref<engine::SceneObject>> seen;
    uint64_t seen_from = 0;  // the kept list they were taken from (KeptFocusable::made_lists)
};

// The pad has no edges of its own: the last frame's buttons.
struct PadWas {
    std::array<bool, static_cast<size_t>(PadButton::Count)> down{};
};

bool pressed(engine::Input& in, PadWas& was, PadButton b) {
    return in.pad(b) && !was.down[static_cast<size_t>(b)];
}

struct Keys {
    bool back = false, tab = false, press = false, pad_press = false;
    Vec2 move{0};       // arrows
    Vec2 pad_move{0};   // D-pad
};

Keys read_keys(engine::World& w) {
    engine::Input& in = w.input();
    PadWas& was = w.statics<PadWas>();
    Keys k;
    k.back = in.key_down(Key::Escape) || in.key_down(Key::Backspace) || pressed(in, was, PadButton::B);
    k.tab = in.key_down(Key::Tab);
    k.press = in.key_down(Key::Enter);
    k.pad_press = pressed(in, was, PadButton::A);
    k.move = Vec2((in.key_down(Key::Right) ? 1.0f : 0.0f) - (in.key_down(Key::Left) ? 1.0f : 0.0f),
                  (in.key_down(Key::Up) ? 1.0f : 0.0f) - (in.key_down(Key::Down) ? 1.0f : 0.0f));
    k.pad_move = Vec2((pressed(in, was, PadButton::DPadRight) ? 1.0f : 0.0f) - (pressed(in, was, PadButton::DPadLeft) ? 1.0f : 0.0f),
                      (pressed(in, was, PadButton::DPadUp) ? 1.0f : 0.0f) - (pressed(in, was, PadButton::DPadDown) ? 1.0f : 0.0f));
    for (size_t i = 0; i < was.down.size(); ++i) was.down[i] = in.pad(static_cast<PadButton>(i));
    return k;
}

bool reaches(const std::vector<UiNode>& nodes, const UiNode& n) {
    int hit = hit_test(nodes, n.rect.centre());
    if (hit < 0) return false;
    const UiNode& h = nodes[static_cast<size_t>(hit)];
    return n.button ? button_for(h) == n.button : slider_for(h) == n.slider;
}

const UiNode* node_of(const std::vector<const UiNode*>& list, const engine::UiFocus& f) {
    for (const UiNode* n : list)
        if ((f.button && n->button == f.button.get()) || (f.slider && n->slider == f.slider.get())) return n;
    return nullptr;
}

bool within(const engine::SceneObject& o, const engine::SceneObject& panel) {
    for (const engine::SceneObject* p = &o; p; p = p->parent())
        if (p == &panel) return true;
    return false;
}

void focus_on(engine::UiFocus& f, const UiNode* n) {
    f.button = n && n->button ? n->button : nullptr;
    f.slider = n && n->slider ? n->slider : nullptr;
}

// The next control that way. One in the beam (its rect overlapping this one's across
// the way) comes first, the nearest row of them first, so Down from a wide button goes to
// the row just under it, not to one further down that happens to sit square below. With
// nothing in the beam: the nearest whose centre lies that way, off-axis distance weighing
// double, one within 45 degrees of the way beating any outside.
const UiNode* nearest_toward(const std::vector<const UiNode*>& list, const UiNode& from, Vec2 dir) {
    const bool horizontal = dir.x != 0;
    Vec2 c = from.rect.centre();
    auto in_beam = [&](const Rect& r) {
        return horizontal ? r.min.y < from.rect.max.y && from.rect.min.y < r.max.y
                          : r.min.x < from.rect.max.x && from.rect.min.x < r.max.x;
    };
    const UiNode* best = nullptr;
    float best_score = std::numeric_limits<float>::max();
    for (const UiNode* n : list) {
        if (n == &from) continue;
        Vec2 d = n->rect.centre() - c;
        float along = horizontal ? d.x * dir.x : d.y * dir.y;
        float across = horizontal ? std::abs(d.y) : std::abs(d.x);
        if (along <= 1) continue;
        float score = in_beam(n->rect) ? along + 0.25f * across : 1e7f + along + 2 * across + (across > along ? 1e6f : 0.0f);
        if (score < best_score) best_score = score, best = n;
    }
    return best;
}

void press(engine::Button& b) {
    b.press();
    b.release();
    b.click();
}

// The front-most back button a click would reach.
engine::Button* back_button(const std::vector<UiNode>& nodes) {
    for (size_t i = nodes.size(); i-- > 0;) {
        const UiNode& n = nodes[i];
        if (n.button && n.button->back && n.button->interactable && reaches(nodes, n)) return n.button;
    }
    return nullptr;
}

bool closes_ad(engine::World& w, float sw, float sh) {
    AdView v = ad_view(w, sw, sh);
    if (!v.overlay) return false;
    ads::Networks& n = ads::networks(w);
    if (v.overlay->close) {
        if (v.overlay->primary) n.primary.close_overlay();
        else n.video.close_overlay();
    }
    return true;  // the ad keeps the key either way
}

bool control(const UiNode& n) {
    return (n.button && n.button->interactable && !n.button->on_click.empty()) || (n.slider && n.slider->interactable);
}

// The controls the keys move between, kept while the layout stands still and no
// control's state changed: working them out hit-tests every control each frame. The
// nodes that are controls and the front backdrop are the layout's alone, so a frame
// reads the controls' states without a walk over every node.
struct KeptFocusable {
    bool valid = false;
    uint64_t made = 0;
    uint64_t made_lists = 0;  // counts each new `list`
    std::vector<const UiNode*> controls;
    const UiNode* front = nullptr;  // the front-most backdrop, or null
    std::vector<bool> states, now;  // `now`: this frame's, its storage reused
    std::vector<const UiNode*> list;
};

const KeptFocusable& kept_focusable(engine::World& w, const std::vector<UiNode>& nodes) {
    KeptFocusable& k = w.statics<KeptFocusable>();
    const uint64_t made = layouts_made(w);
    const bool same_layout = k.valid && k.made == made;
    if (!same_layout) {
        k.controls.clear();
        k.front = nullptr;
        for (const UiNode& n : nodes) {
            if (n.button || n.slider) k.controls.push_back(&n);
            if (n.backdrop) k.front = &n;
        }
    }
    std::vector<bool>& states = k.now;
    states.clear();
    for (const UiNode* n : k.controls) states.push_back(control(*n));
    if (same_layout && states == k.states) return k;
    k.valid = true;
    k.made = made;
    k.states.swap(states);
    k.list = focusable(nodes);
    ++k.made_lists;
    return k;
}

}  // namespace

std::vector<const UiNode*> focusable(const std::vector<UiNode>& nodes) {
    std::vector<const UiNode*> out;
    for (const UiNode& n : nodes)
        if (control(n) && reaches(nodes, n)) out.push_back(&n);
    // Rows from the top, each left to right; centres within a few pixels share a row.
    std::stable_sort(out.begin(), out.end(), [](const UiNode* a, const UiNode* b) {
        float ay = a->rect.centre().y, by = b->rect.centre().y;
        if (std::abs(ay - by) > 8) return ay > by;
        return a->rect.centre().x < b->rect.centre().x;
    });
    return out;
}

bool handle_ui_keys(engine::World& w) {
    Keys k = read_keys(w);
    auto sw = static_cast<float>(w.platform().screen_width), sh = static_cast<float>(w.platform().screen_height);
    engine::UiFocus& focus = w.statics<engine::UiFocus>();
    if (sw <= 0 || sh <= 0) return false;
    if (k.back && closes_ad(w, sw, sh)) return true;
    if (ad_view(w, sw, sh).overlay) return false;  // nothing under a full-screen ad answers

    // Kept nodes, no copy: nothing below lays out again before the last use of them
    // (a pressed control's handlers may, so a press is the last thing done).
    const std::vector<UiNode>& nodes = kept_layout(w, sw, sh);
    if (k.back) {
        if (engine::Button* b = back_button(nodes)) {
            press(*b);
            return true;
        }
        return false;
    }
    const KeptFocusable& kept = kept_focusable(w, nodes);
    const std::vector<const UiNode*>& list = kept.list;
    const UiNode* front = kept.front;
    bool panel_up = front != nullptr;
    engine::SceneObject* panel = front ? front->object : nullptr;
    FocusPanel& was = w.statics<FocusPanel>();
    const bool same_panel = was.panel.get() == panel;
    const UiNode* at = same_panel ? node_of(list, focus) : nullptr;
    was.panel = panel;
    if (!at) {
        focus_on(focus, nullptr);
        // A panel coming up offers its own first control (a HUD button left over it may
        // come earlier in reading order); on the bare HUD Tab picks one.
        if (panel_up && !list.empty()) {
            auto own = std::find_if(list.begin(), list.end(), [&](const UiNode* n) {
                return n->button && n->button->default_focus && within(*n->object, *panel);
            });
            if (own == list.end())
                own = std::find_if(list.begin(), list.end(), [&](const UiNode* n) { return within(*n->object, *panel); });
            at = own != list.end() ? *own : list.front();
            focus_on(focus, at);
        }
        else if (k.tab && !list.empty()) {
            focus_on(focus, list.front());
            return false;
        }
    }
    // Controls that came up in front of the focused one since the last frame are a
    // panel opened over it without a backdrop of its own (a list beside the menu): the
    // focus goes onto its first control.
    // Last frame's controls taken from this same list: none is new.
    const bool seen_current = was.seen_from == kept.made_lists;
    if (at && panel_up && same_panel && !seen_current) {
        auto fresh = std::find_if(list.begin(), list.end(), [&](const UiNode* n) {
            return n > at && std::none_of(was.seen.begin(), was.seen.end(), [&](const auto& r) { return r.get() == n->object; });
        });
        if (fresh != list.end() && !was.seen.empty()) focus_on(focus, at = *fresh);
    }
    if (!seen_current) {
        was.seen.clear();
        for (const UiNode* n : list) was.seen.emplace_back(n->object);
        was.seen_from = kept.made_lists;
    }
    if (!at) return false;

    Vec2 move = k.pad_move;
    if (panel_up) move += k.move;
    move = glm::clamp(move, Vec2(-1), Vec2(1));
    if (k.tab) {
        auto it = std::find(list.begin(), list.end(), at);
        focus_on(focus, (it == list.end() || it + 1 == list.end()) ? list.front() : *(it + 1));
        return false;
    }
    if (at->slider && move.x != 0) {
        engine::Slider& s = *at->slider;
        float step = s.whole_numbers ? 1.0f : (s.max_value - s.min_value) / 10;
        s.set_value(s.value() + step * move.x);
        return false;
    }
    if (move != Vec2(0)) {
        // One axis at a time: vertical first, as menus are mostly columns.
        Vec2 dir = move.y != 0 ? Vec2(0, move.y) : Vec2(move.x, 0);
        if (const UiNode* n = nearest_toward(list, *at, dir)) focus_on(focus, n);
        return false;
    }
    if ((k.press || (k.pad_press && panel_up)) && at->button) press(*at->button);
    return false;
}

}  // namespace app
