#pragma once
// Lays out every canvas of the world on a screen of a given size, in pixels from the
// bottom-left (the same frame as touches and the pointer).
//
// A canvas covers the screen; its CanvasScaler (if any) gives the UI-unit-to-pixel
// scale. A RectTransform is placed in its parent's rectangle as level designers know
// it: the anchors pick a point or span of the parent; where the anchors meet, `size`
// is the size, where they span, `size` is added to the span; the pivot sits at the
// anchored point plus `anchored_position`. Objects without a RectTransform take their
// parent's rectangle. Canvases draw in `sort_order` (ties: scene order); inside one,
// parents before children, children in order. Only objects active in the hierarchy
// take part.
//
// Banners never cover the UI: each canvas is laid out in the largest part of the screen
// the visible banners leave free (safe_area), at a scale no bigger than lets the
// canvas's reference layout fit there, so every control and title moves or shrinks
// clear of them. Plain backdrops stretched over the whole canvas (a panel's dimming)
// still cover the whole screen.
//
// Where the scaler's scale would leave words under kReadablePx (a small or tall
// window), the canvas is scaled up towards it, but only as far as nothing that was on
// screen leaves it and nothing that stood apart comes to overlap.

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/ui.h"

namespace engine {
class World;
class SceneObject;
}  // namespace engine

namespace app {

struct Rect {
    engine::Vec2 min{0}, max{0};
    engine::Vec2 size() const { return max - min; }
    engine::Vec2 centre() const { return (min + max) * 0.5f; }
    bool contains(engine::Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

/// The layout the game's canvases are designed at, in UI units.
inline constexpr engine::Vec2 kUiReference{1280, 720};
/// Words below this many pixels high are hard to read: a canvas whose scaler would make
/// them smaller is scaled up towards it, as far as its layout still fits the screen.
inline constexpr float kReadablePx = 14;

inline bool overlaps(const Rect& a, const Rect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

struct UiNode {
    engine::SceneObject* object = nullptr;
    Rect rect;
    /// What the node's Image covers and catches pointers over: `rect`, or the whole
    /// screen for a backdrop stretched over its canvas.
    Rect cover;
    /// An Image stretched over its whole canvas: a panel's backdrop.
    bool backdrop = false;
    /// UI units to pixels.
    float scale = 1;
    int canvas = 0;  // index of the canvas in draw order
    int depth = 0;   // below the canvas root
    /// Turn about the rectangle's centre, degrees anticlockwise on screen: the sum of
    /// the z rotations of the object and its parents below the canvas (a steering wheel).
    float angle = 0;
    engine::Image* image = nullptr;
    engine::Text* text = nullptr;
    engine::Button* button = nullptr;
    engine::Slider* slider = nullptr;
};

/// Every UI object in draw order (back to front), clear of the banners up now. The layout
/// is kept in the world and made again only when something it reads has changed (a
/// canvas, an object's activity, parent, children, components, z turn or RectTransform,
/// the screen size or the rectangles to keep clear of), so callers may ask every time.
std::vector<UiNode> layout_ui(engine::World& world, float screen_w, float screen_h);
/// The same, clear of the given rectangles.
std::vector<UiNode> layout_ui(engine::World& world, float screen_w, float screen_h, const std::vector<Rect>& keep_clear);
/// The kept layout itself, without a copy: good until the next layout is asked for.
const std::vector<UiNode>& kept_layout(engine::World& world, float screen_w, float screen_h);
/// Counts the layouts made: the same figure as last time says the nodes are as they were.
uint64_t layouts_made(engine::World& world);

/// The largest rectangle of the screen that overlaps none of `keep_clear`, judged by the
/// scale at which a `reference`-sized layout fits in it (the whole screen when nothing
/// is in the way).
Rect safe_area(const std::vector<Rect>& keep_clear, float screen_w, float screen_h, engine::Vec2 reference = kUiReference);

/// Places a RectTransform in a parent rectangle (pixels) at `scale` pixels per unit.
Rect place(const engine::RectTransform& rt, const Rect& parent, float scale);

/// What a pointer at `p` lands on: the front-most node with an Image, Text, Button or
/// Slider under it (its `cover`) (these catch pointers, as players expect of a panel over a button).
/// Returns its index in `nodes`, or -1.
int hit_test(const std::vector<UiNode>& nodes, engine::Vec2 p);

/// The Button on the node's object or its nearest ancestor inside the canvas (a label
/// on a button presses the button); null when none.
engine::Button* button_for(const UiNode& node);
engine::Slider* slider_for(const UiNode& node);

}  // namespace app
