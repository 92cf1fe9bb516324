#include "app/ui_layout.h"

#include <algorithm>
#include <cassert>
#include <span>
#include <cstdint>

#include "app/ad_view.h"
#include "engine/core/world.h"

namespace app {

Rect place(const engine::RectTransform& rt, const Rect& parent, float scale) {
    engine::Vec2 psize = parent.size();
    engine::Vec2 amin = parent.min + rt.anchor_min.get() * psize;
    engine::Vec2 amax = parent.min + rt.anchor_max.get() * psize;
    engine::Vec2 size = (amax - amin) + rt.size.get() * scale;
    engine::Vec2 pivot_at = amin + (amax - amin) * rt.pivot.get() + rt.anchored_position.get() * scale;
    Rect r;
    r.min = pivot_at - size * rt.pivot.get();
    r.max = r.min + size;
    // A negative size (a span narrower than its inset) collapses rather than flips.
    r.max = glm::max(r.max, r.min);
    return r;
}

Rect safe_area(const std::vector<Rect>& keep_clear, float sw, float sh, engine::Vec2 reference) {
    Rect screen{{0, 0}, {sw, sh}};
    std::vector<Rect> in_the_way;
    for (const Rect& r : keep_clear)
        if (overlaps(r, screen)) in_the_way.push_back(r);
    if (in_the_way.empty()) return screen;
    // The free rectangle's edges lie on the screen's edges or on the obstacles' edges:
    // a handful of banners makes a few thousand candidates at most.
    std::vector<float> xs{0, sw}, ys{0, sh};
    for (const Rect& r : in_the_way) {
        xs.push_back(std::clamp(r.min.x, 0.0f, sw));
        xs.push_back(std::clamp(r.max.x, 0.0f, sw));
        ys.push_back(std::clamp(r.min.y, 0.0f, sh));
        ys.push_back(std::clamp(r.max.y, 0.0f, sh));
    }
    Rect best{{sw * 0.5f, sh * 0.5f}, {sw * 0.5f, sh * 0.5f}};
    float best_fit = -1, best_area = -1;
    for (float x0 : xs)
        for (float x1 : xs) {
            if (x1 <= x0) continue;
            for (float y0 : ys)
                for (float y1 : ys) {
                    if (y1 <= y0) continue;
                    Rect c{{x0, y0}, {x1, y1}};
                    if (std::any_of(in_the_way.begin(), in_the_way.end(), [&](const Rect& r) { return overlaps(r, c); })) continue;
                    float fit = std::min((x1 - x0) / reference.x, (y1 - y0) / reference.y);
                    float area = (x1 - x0) * (y1 - y0);
                    if (fit > best_fit + 1e-6f || (fit > best_fit - 1e-6f && area > best_area)) {
                        best = c;
                        best_fit = fit;
                        best_area = area;
                    }
                }
        }
    return best;
}

namespace {

bool stretched_over_parent(const engine::RectTransform& rt) {
    return rt.anchor_min.get() == engine::Vec2(0) && rt.anchor_max.get() == engine::Vec2(1) &&
           rt.size.get() == engine::Vec2(0) && rt.anchored_position.get() == engine::Vec2(0);
}

// What a layout reads, by the counts the engine keeps of its changes: any object's
// activity, the scene's shape (parents, children, components), the layout fields of
// canvases and RectTransforms, and the turns of the objects laid out. Callers lay out
// several times a frame (keys, pointers, drawing) and the canvas mostly stands still:
// while these stand still the kept layout is good, with no look at any node.
struct Changes {
    uint64_t activity = 0, shape = 0, fields = 0, turns = 0;
    static Changes now() {
        return {engine::SceneObject::ActivityChanges::now(), engine::SceneObject::ShapeChanges::now(),
                engine::LayoutFieldChanges::now(), engine::Transform::watched_turns()};
    }
    bool operator==(const Changes&) const = default;
};

struct LayoutCache {
    bool valid = false;
    uint64_t made = 0;
    Changes seen;
    float sw = 0, sh = 0;
    std::vector<Rect> keep_clear;
    std::vector<UiNode> nodes;
};

bool same_rects(const std::vector<Rect>& a, const std::vector<Rect>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Rect& x, const Rect& y) { return x.min == y.min && x.max == y.max; });
}

struct Walk {
    std::vector<UiNode>& out;
    Rect screen;
    float scale;
    int canvas;
};

// `whole` while the parent covers the canvas's area exactly.
void walk(const Walk& wk, engine::SceneObject& o, const Rect& parent, bool whole, int depth, float angle) {
    if (!o.active_in_hierarchy()) return;
    UiNode n;
    if (depth > 0) {
        // A turn of it from now on is a change of the layout.
        o.transform().watch_turn();
        float z = o.transform().local_euler_angles().z;
        angle += z > 180 ? z - 360 : z;
    }
    n.angle = angle;
    n.object = &o;
    n.scale = wk.scale;
    n.canvas = wk.canvas;
    n.depth = depth;
    // The canvas root covers the screen whatever its own RectTransform says.
    auto* rt = depth > 0 ? o.get_component<engine::RectTransform>() : nullptr;
    n.rect = rt ? place(*rt, parent, wk.scale) : parent;
    whole = whole && (!rt || stretched_over_parent(*rt));
    n.image = o.get_component<engine::Image>();
    n.text = o.get_component<engine::Text>();
    n.button = o.get_component<engine::Button>();
    n.slider = o.get_component<engine::Slider>();
    // A backdrop dims the whole screen, banners and all; what it holds stays clear of them.
    n.backdrop = depth > 0 && whole && n.image && !n.button && !n.slider;
    n.cover = n.backdrop ? wk.screen : n.rect;
    wk.out.push_back(n);
    Rect mine = n.rect;
    for (engine::SceneObject* c : o.children()) walk(wk, *c, mine, whole, depth + 1, angle);
}

bool under_canvas(const engine::SceneObject& o) {
    for (const engine::SceneObject* p = o.parent(); p; p = p->parent())
        if (p->get_component<engine::Canvas>()) return true;
    return false;
}

std::vector<engine::Canvas*> canvas_roots(engine::World& world) {
    std::vector<engine::Canvas*> roots;
    for (engine::Canvas* c : world.live<engine::Canvas>())
        if (!under_canvas(c->scene_object())) roots.push_back(c);
    std::stable_sort(roots.begin(), roots.end(), [](engine::Canvas* a, engine::Canvas* b) { return a->sort_order < b->sort_order; });
    return roots;
}

const std::vector<UiNode>& lay_out(engine::World& world, float sw, float sh, const std::vector<Rect>& keep_clear);

// What a player reads or presses: anything drawn but a backdrop and the canvas itself.
bool shown(const UiNode& n) { return n.depth > 0 && !n.backdrop && (n.image || n.text || n.button || n.slider); }

bool inside(const Rect& r, const Rect& area) {
    constexpr float e = 0.5f;
    return r.min.x >= area.min.x - e && r.min.y >= area.min.y - e && r.max.x <= area.max.x + e && r.max.y <= area.max.y + e;
}

// Overlapping by more than a rounding error.
bool cross(const Rect& a, const Rect& b) {
    constexpr float e = 0.5f;
    return a.min.x + e < b.max.x && b.min.x + e < a.max.x && a.min.y + e < b.max.y && b.min.y + e < a.max.y;
}

// The bigger layout `big` keeps what the scaler's layout `base` had: nothing that was
// inside the area leaves it, no two things that stood apart come to overlap. What lies
// under a panel's backdrop is out of play and may go where it likes.
bool still_fits(std::span<const UiNode> base, std::span<const UiNode> big, const Rect& area) {
    size_t front = 0;
    for (size_t k = 0; k < base.size(); ++k)
        if (base[k].backdrop) front = k;
    std::vector<size_t> items;
    for (size_t k = front; k < base.size(); ++k)
        if (shown(base[k])) items.push_back(k);
    for (size_t k : items)
        if (inside(base[k].rect, area) && !inside(big[k].rect, area)) return false;
    for (size_t x = 0; x < items.size(); ++x)
        for (size_t y = x + 1; y < items.size(); ++y) {
            size_t a = items[x], b = items[y];
            if (!cross(base[a].rect, base[b].rect) && cross(big[a].rect, big[b].rect)) return false;
        }
    return true;
}

// The scale at which the canvas's smallest words come out at kReadablePx. Empty labels
// count too: their words come later, and a change of words does not lay out anew.
float readable_scale(std::span<const UiNode> nodes) {
    int smallest = 0;
    for (const UiNode& n : nodes)
        if (n.text && n.text->font_size > 0 && (smallest == 0 || n.text->font_size < smallest))
            smallest = n.text->font_size;
    return smallest > 0 ? kReadablePx / static_cast<float>(smallest) : 0.0f;
}

// The scaler's match mode sets the scale; on a small or narrow screen it can leave the
// words a few pixels high. Scale the canvas up towards readable words, as far as
// every control and label still fits where it did, so the layout never breaks for it.
void raise_to_readable(std::vector<UiNode>& out, size_t from, const Rect& screen, float base, int canvas, engine::SceneObject& root,
                       const Rect& area) {
    std::span<const UiNode> mine(out.data() + from, out.size() - from);
    const float want = readable_scale(mine);
    if (want <= base * 1.001f) return;
    std::vector<UiNode> best, attempt;
    auto try_scale = [&](float s) {
        attempt.clear();
        walk(Walk{attempt, screen, s, canvas}, root, area, true, 0, 0);
        assert(attempt.size() == mine.size() && "a trial layout walks the same objects");
        if (!still_fits(mine, attempt, area)) return false;
        best.swap(attempt);
        return true;
    };
    // Fits or not moves once as the scale grows: halve the gap a few times.
    if (!try_scale(want)) {
        float lo = base, hi = want;
        for (int k = 0; k < 6; ++k) {
            float mid = (lo + hi) * 0.5f;
            (try_scale(mid) ? lo : hi) = mid;
        }
    }
    if (best.empty()) return;
    std::copy(best.begin(), best.end(), out.begin() + static_cast<std::ptrdiff_t>(from));
}

}  // namespace

std::vector<UiNode> layout_ui(engine::World& world, float sw, float sh) {
    return lay_out(world, sw, sh, ad_rects(world, sw, sh));
}

std::vector<UiNode> layout_ui(engine::World& world, float sw, float sh, const std::vector<Rect>& keep_clear) {
    return lay_out(world, sw, sh, keep_clear);
}

const std::vector<UiNode>& kept_layout(engine::World& world, float sw, float sh) {
    return lay_out(world, sw, sh, ad_rects(world, sw, sh));
}

uint64_t layouts_made(engine::World& world) { return world.statics<LayoutCache>().made; }

namespace {

const std::vector<UiNode>& lay_out(engine::World& world, float sw, float sh, const std::vector<Rect>& keep_clear) {
    LayoutCache& cache = world.statics<LayoutCache>();
    const Changes now = Changes::now();
    if (cache.valid && cache.seen == now && cache.sw == sw && cache.sh == sh && same_rects(cache.keep_clear, keep_clear))
        return cache.nodes;

    cache.valid = true;
    ++cache.made;
    cache.seen = now;
    cache.sw = sw, cache.sh = sh;
    cache.keep_clear = keep_clear;
    std::vector<UiNode>& out = cache.nodes;
    out.clear();
    std::vector<engine::Canvas*> roots = canvas_roots(world);
    Rect screen{{0, 0}, {sw, sh}};
    for (size_t i = 0; i < roots.size(); ++i) {
        engine::SceneObject& o = roots[i]->scene_object();
        float scale = 1;
        engine::Vec2 reference = kUiReference;
        if (auto* sc = o.get_component<engine::CanvasScaler>()) reference = glm::max(sc->reference_resolution.get(), engine::Vec2(1));
        Rect area = safe_area(keep_clear, sw, sh, reference);
        if (auto* sc = o.get_component<engine::CanvasScaler>()) {
            // Never so big that the reference layout runs off the area.
            engine::Vec2 a = area.size();
            scale = std::min(sc->scale_factor(a.x, a.y), std::min(a.x / reference.x, a.y / reference.y));
        }
        const size_t from = out.size();
        walk(Walk{out, screen, scale, static_cast<int>(i)}, o, area, true, 0, 0);
        raise_to_readable(out, from, screen, scale, static_cast<int>(i), o, area);
    }
    return out;
}

}  // namespace

int hit_test(const std::vector<UiNode>& nodes, engine::Vec2 p) {
    for (size_t i = nodes.size(); i-- > 0;) {
        const UiNode& n = nodes[i];
        if (n.depth == 0) continue;  // the canvas itself catches nothing
        if (!(n.image || n.text || n.button || n.slider)) continue;
        if (n.cover.contains(p)) return static_cast<int>(i);
    }
    return -1;
}

namespace {
template <class T>
T* nearest(const UiNode& node) {
    for (engine::SceneObject* o = node.object; o; o = o->parent()) {
        if (T* t = o->get_component<T>()) return t;
        if (o->get_component<engine::Canvas>()) break;
    }
    return nullptr;
}
}  // namespace

engine::Button* button_for(const UiNode& node) { return nearest<engine::Button>(node); }
engine::Slider* slider_for(const UiNode& node) { return nearest<engine::Slider>(node); }

}  // namespace app
