/*
 * Turns UI state into numbers and calls: names for enum values, the scale from UI units to pixels,
 * and the methods that buttons and sliders run on their targets. Button and Slider check their own
 * state, then hand a binding list to run_bindings, which has the World call each method by name.
 * Where held or the slider's value changes, it is stored before the handlers run, so they see the
 * new state.
 */
#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"

namespace engine {

std::vector<std::pair<ScreenMatchMode, const char*>> enum_names(ScreenMatchMode) {
    return {{ScreenMatchMode::MatchWidthOrHeight, "MatchWidthOrHeight"}, {ScreenMatchMode::Expand, "Expand"}, {ScreenMatchMode::Shrink, "Shrink"}};
}
std::vector<std::pair<TextAlign, const char*>> enum_names(TextAlign) {
    return {{TextAlign::UpperLeft, "UpperLeft"}, {TextAlign::UpperCenter, "UpperCenter"}, {TextAlign::UpperRight, "UpperRight"},
            {TextAlign::MiddleLeft, "MiddleLeft"}, {TextAlign::MiddleCenter, "MiddleCenter"}, {TextAlign::MiddleRight, "MiddleRight"},
            {TextAlign::LowerLeft, "LowerLeft"}, {TextAlign::LowerCenter, "LowerCenter"}, {TextAlign::LowerRight, "LowerRight"}};
}
std::vector<std::pair<FillMethod, const char*>> enum_names(FillMethod) {
    return {{FillMethod::None, "None"}, {FillMethod::Horizontal, "Horizontal"}, {FillMethod::Vertical, "Vertical"}, {FillMethod::Radial360, "Radial360"}};
}

// A given override_arg replaces the stored argument of each binding; Slider passes its new value
// this way, while buttons leave the stored ones in use.
void run_bindings(World& w, const std::vector<Binding>& bindings, const MethodArg* override_arg) {
    // Copy: a handler may change the list (or remove the button).
    std::vector<Binding> list = bindings;
    for (auto& b : list) {
        Behaviour* t = b.target.get();
        if (!t) {
            w.log().error("button binding \"" + b.method + "\": target is missing");
            continue;
        }
        MethodArgHolder h{override_arg ? *override_arg : b.arg};
        w.call_method(*t, b.method, &h);
    }
}

// Reference sides count as at least 1, which keeps the divisions off zero. With a 1280x720
// reference, a 2560x720 screen gives ratios 2 and 1: Expand returns 1, Shrink 2, and an even blend
// 2^0.5, about 1.41.
float CanvasScaler::scale_factor(float sw, float sh) const {
    float rw = std::max(1.0f, reference_resolution.get().x), rh = std::max(1.0f, reference_resolution.get().y);
    float fw = sw / rw, fh = sh / rh;
    switch (screen_match_mode.get()) {
        case ScreenMatchMode::Expand: return std::min(fw, fh);
        case ScreenMatchMode::Shrink: return std::max(fw, fh);
        case ScreenMatchMode::MatchWidthOrHeight:
        default: {
            // Blend in log space so halving and doubling weigh the same.
            float m = std::clamp(match_width_or_height.get(), 0.0f, 1.0f);
            return std::pow(2.0f, std::log2(fw) * (1 - m) + std::log2(fh) * m);
        }
    }
}

// NaN would pass a clamp untouched; it reads as empty.
void Image::set_fill_amount(float v) { fill_amount_ = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

bool Button::click() {
    if (!interactable || !registered() || !scene_object().active_in_hierarchy()) return false;
    run_bindings(*world(), on_click);
    return true;
}
bool Button::press() {
    if (!interactable || !registered() || !scene_object().active_in_hierarchy()) return false;
    held = true;
    run_bindings(*world(), on_press);
    return true;
}
// Does not test interactable, so a button disabled while held still gets the release for its
// press. A release without a press returns false.
bool Button::release() {
    if (!held) return false;
    held = false;
    if (!registered()) return false;
    run_bindings(*world(), on_release);
    return true;
}

// The limits may come in either order; std::clamp needs the lower one first.
float Slider::clamp_value(float v) const {
    float lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
    v = std::clamp(v, lo, hi);
    return whole_numbers ? std::round(v) : v;
}
void Slider::set_value_silently(float v) {
    if (!std::isnan(v)) value_ = clamp_value(v);
}
void Slider::set_value(float v) {
    if (std::isnan(v)) return;  // not a position on the slider
    float n = clamp_value(v);
    // Ends the recursion when a handler sets the same value again.
    if (n == value_) return;
    value_ = n;
    if (!registered()) return;
    MethodArg a = value_;
    run_bindings(*world(), on_value_changed, &a);
}

}  // namespace engine
