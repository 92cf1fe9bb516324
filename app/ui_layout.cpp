#include "app/ui_layout.h"

#include <algorithm>

#include "engine/core/world.h"

namespace app {

Rect place(const engine::RectTransform& rt, const Rect& parent, float scale) {
    engine::Vec2 psize = parent.size();
    engine::Vec2 amin = parent.min + rt.anchor_min * psize;
    engine::Vec2 amax = parent.min + rt.anchor_max * psize;
    engine::Vec2 size = (amax - amin) + rt.size * scale;
    engine::Vec2 pivot_at = amin + (amax - amin) * rt.pivot + rt.anchored_position * scale;
    Rect r;
    r.min = pivot_at - size * rt.pivot;
    r.max = r.min + size;
    // A negative size (a span narrower than its inset) collapses rather than flips.
    r.max = glm::max(r.max, r.min);
    return r;
}

namespace {

void walk(engine::SceneObject& o, const Rect& parent, float scale, int canvas, int depth, float angle, std::vector<UiNode>& out) {
    if (!o.active_in_hierarchy()) return;
    UiNode n;
    if (depth > 0) {
        float z = o.transform().local_euler_angles().z;
        angle += z > 180 ? z - 360 : z;
    }
    n.angle = angle;
    n.object = &o;
    n.scale = scale;
    n.canvas = canvas;
    n.depth = depth;
    // The canvas root covers the screen whatever its own RectTransform says.
    auto* rt = depth > 0 ? o.get_component<engine::RectTransform>() : nullptr;
    n.rect = rt ? place(*rt, parent, scale) : parent;
    n.image = o.get_component<engine::Image>();
    n.text = o.get_component<engine::Text>();
    n.button = o.get_component<engine::Button>();
    n.slider = o.get_component<engine::Slider>();
    out.push_back(n);
    Rect mine = n.rect;
    for (engine::SceneObject* c : o.children()) walk(*c, mine, scale, canvas, depth + 1, angle, out);
}

bool under_canvas(const engine::SceneObject& o) {
    for (const engine::SceneObject* p = o.parent(); p; p = p->parent())
        if (p->get_component<engine::Canvas>()) return true;
    return false;
}

}  // namespace

std::vector<UiNode> layout_ui(engine::World& world, float sw, float sh) {
    std::vector<engine::Canvas*> roots;
    for (engine::Canvas* c : world.live<engine::Canvas>())
        if (!under_canvas(c->scene_object())) roots.push_back(c);
    std::stable_sort(roots.begin(), roots.end(), [](engine::Canvas* a, engine::Canvas* b) { return a->sort_order < b->sort_order; });
    std::vector<UiNode> out;
    Rect screen{{0, 0}, {sw, sh}};
    for (size_t i = 0; i < roots.size(); ++i) {
        engine::SceneObject& o = roots[i]->scene_object();
        float scale = 1;
        if (auto* sc = o.get_component<engine::CanvasScaler>()) scale = sc->scale_factor(sw, sh);
        walk(o, screen, scale, static_cast<int>(i), 0, 0, out);
    }
    return out;
}

int hit_test(const std::vector<UiNode>& nodes, engine::Vec2 p) {
    for (size_t i = nodes.size(); i-- > 0;) {
        const UiNode& n = nodes[i];
        if (n.depth == 0) continue;  // the canvas itself catches nothing
        if (!(n.image || n.text || n.button || n.slider)) continue;
        if (n.rect.contains(p)) return static_cast<int>(i);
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
