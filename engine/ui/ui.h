#pragma once
// User-interface state. Behaviours change it; the front end lays it out, draws it and
// turns clicks into Button/Slider calls.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/schema.h"

namespace engine {

class World;
class Texture;

/// A method to call by name on a target behaviour, with an optional argument.
struct Binding {
    Ref<Behaviour> target;
    std::string method;
    MethodArg arg;
    static void describe_fields(RecordFields<Binding>& f) {
        f("target", &Binding::target)("method", &Binding::method)("arg", &Binding::arg);
    }
};
/// Runs each binding; a missing target is logged and skipped.
void run_bindings(World& w, const std::vector<Binding>& bindings, const MethodArg* override_arg = nullptr);

/// Every field the UI layout places by (a canvas's order and scaling, each RectTransform,
/// the size of words) counts its changes here: while the count stands still, a kept layout is still good.
struct LayoutFields;
using LayoutFieldChanges = ChangeCount<LayoutFields>;
template <class V>
using LayoutField = Noticed<V, LayoutFieldChanges>;

class Canvas final : public Component {
public:
    LayoutField<int> sort_order = 0;
    static void describe(Schema<Canvas>& s) { s.field("sort_order", &Canvas::sort_order); }
};

enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
std::vector<std::pair<ScreenMatchMode, const char*>> enum_names(ScreenMatchMode);

class CanvasScaler final : public Component {
public:
    LayoutField<Vec2> reference_resolution{Vec2(1280, 720)};
    LayoutField<ScreenMatchMode> screen_match_mode = ScreenMatchMode::MatchWidthOrHeight;
    /// 0 matches width, 1 height (MatchWidthOrHeight only).
    LayoutField<float> match_width_or_height = 0.5f;
    /// UI units to pixels for a screen of that size.
    float scale_factor(float screen_w, float screen_h) const;
    static void describe(Schema<CanvasScaler>& s) {
        s.field("reference_resolution", &CanvasScaler::reference_resolution)
            .field("screen_match_mode", &CanvasScaler::screen_match_mode)
            .field("match_width_or_height", &CanvasScaler::match_width_or_height);
    }
};

/// Layout box in the parent's rectangle: anchors (0..1), pivot, size and offset in UI units.
class RectTransform final : public Component {
public:
    LayoutField<Vec2> anchor_min{Vec2(0.5f)}, anchor_max{Vec2(0.5f)}, pivot{Vec2(0.5f)};
    LayoutField<Vec2> size{Vec2(100, 30)};
    LayoutField<Vec2> anchored_position{Vec2(0)};
    static void describe(Schema<RectTransform>& s) {
        s.field("anchor_min", &RectTransform::anchor_min).field("anchor_max", &RectTransform::anchor_max)
            .field("pivot", &RectTransform::pivot).field("size", &RectTransform::size)
            .field("anchored_position", &RectTransform::anchored_position);
    }
};

enum class TextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
std::vector<std::pair<TextAlign, const char*>> enum_names(TextAlign);

class Text final : public Component {
public:
    std::string text;
    LayoutField<int> font_size = 24;  // the layout scales small words up
    Color color{1, 1, 1, 1};
    TextAlign alignment = TextAlign::MiddleCenter;
    static void describe(Schema<Text>& s) {
        s.field("text", &Text::text).field("font_size", &Text::font_size).field("color", &Text::color).field("alignment", &Text::alignment);
    }
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };
std::vector<std::pair<FillMethod, const char*>> enum_names(FillMethod);

class Image final : public Component {
public:
    Color color{1, 1, 1, 1};
    std::string texture;  // asset name; empty draws a plain rectangle
    FillMethod fill_method = FillMethod::None;
    float fill_amount() const { return fill_amount_; }
    void set_fill_amount(float v);
    static void describe(Schema<Image>& s) {
        s.field("color", &Image::color).field("texture", &Image::texture).field("fill_method", &Image::fill_method)
            .field("fill_amount", &Image::fill_amount_);
    }

private:
    float fill_amount_ = 1.0f;
};

class Button final : public Component {
public:
    bool interactable = true;
    std::vector<Binding> on_click;
    std::vector<Binding> on_press;
    std::vector<Binding> on_release;
    /// Held down (between press and release).
    bool held = false;
    /// The panel's way back: Esc, Backspace and a gamepad's B press it.
    bool back = false;
    /// Takes the keys' focus when its panel comes up (a dialog's safe answer) rather
    /// than the panel's first control.
    bool default_focus = false;

    /// Runs the click bindings if interactable and on an active object; returns whether it ran.
    bool click();
    bool press();
    bool release();
    static void describe(Schema<Button>& s) {
        s.field("interactable", &Button::interactable).field("on_click", &Button::on_click)
            .field("on_press", &Button::on_press).field("on_release", &Button::on_release).field("back", &Button::back)
            .field("default_focus", &Button::default_focus);
    }
};

class Slider final : public Component {
public:
    float min_value = 0, max_value = 1;
    bool whole_numbers = false;
    bool interactable = true;
    /// Each binding is called with the new value (float).
    std::vector<Binding> on_value_changed;
    float value() const { return value_; }
    /// Clamps to the range; runs the bindings when the value changes.
    void set_value(float v);
    /// Sets without running the bindings.
    void set_value_silently(float v);
    static void describe(Schema<Slider>& s) {
        s.field("min_value", &Slider::min_value).field("max_value", &Slider::max_value)
            .field("whole_numbers", &Slider::whole_numbers).field("interactable", &Slider::interactable)
            .field("value", &Slider::value_).field("on_value_changed", &Slider::on_value_changed);
    }

private:
    float clamp_value(float v) const;
    float value_ = 0;
};

/// The control keyboard and gamepad act on (world statics); the front end rings it.
struct UiFocus {
    Ref<Button> button;
    Ref<Slider> slider;
    bool empty() const { return !button && !slider; }
};

}  // namespace engine
