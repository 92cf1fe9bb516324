// Every screen of the shipped game in the window shapes players use, tall and short
// strips included: every word at a readable size, every control and panel on screen, no
// two controls on top of one another; and a window resized back lays out as before.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui_layout.h"
#include "tests/e2e/every_screen.h"
#include "tests/e2e/shipped_game.h"

namespace {

using e2e::Game;

struct Screen {
    float w, h;
};
constexpr Screen kScreens[] = {{600, 1000}, {800, 600},  {1024, 768}, {1280, 720},
                               {1920, 1080}, {2560, 1080}, {1000, 400}, {640, 480}};

std::string describe(const app::Rect& r) {
    return "(" + std::to_string(static_cast<int>(r.min.x)) + "," + std::to_string(static_cast<int>(r.min.y)) + ")-(" +
           std::to_string(static_cast<int>(r.max.x)) + "," + std::to_string(static_cast<int>(r.max.y)) + ")";
}

bool on_screen(const app::Rect& r, const Screen& s) {
    return r.min.x >= -0.5f && r.min.y >= -0.5f && r.max.x <= s.w + 0.5f && r.max.y <= s.h + 0.5f;
}

bool contains(const app::Rect& outer, const app::Rect& inner) {
    return inner.min.x >= outer.min.x - 0.5f && inner.min.y >= outer.min.y - 0.5f && inner.max.x <= outer.max.x + 0.5f &&
           inner.max.y <= outer.max.y + 0.5f;
}

bool shown_words(const app::UiNode& n) { return n.text && !n.text->text.empty() && n.text->color.a > 0.05f; }

void check_screen(const std::vector<app::UiNode>& nodes, const Screen& s) {
    std::vector<const app::UiNode*> controls;
    for (const app::UiNode& n : nodes) {
        if (shown_words(n)) {
            const float px = static_cast<float>(n.text->font_size) * n.scale;
            EXPECT_GE(px, app::kReadablePx - 0.05f) << "\"" << n.text->text << "\" of " << n.object->name << " is " << px << " px high";
        }
        // Panels, plates and bars are not cut off by the window's edge either.
        if (n.image && !n.backdrop && n.depth > 0 && !n.button) {
            EXPECT_TRUE(on_screen(n.rect, s)) << n.object->name << " " << describe(n.rect) << " is cut off";
        }
        if (!n.button && !n.slider) continue;
        EXPECT_TRUE(on_screen(n.rect, s)) << n.object->name << " " << describe(n.rect) << " leaves the screen";
        controls.push_back(&n);
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const app::Rect &a = controls[i]->rect, &b = controls[j]->rect;
            // Touching edges are no overlap; a control inside another is its part.
            app::Rect sa{a.min + 0.5f, a.max - 0.5f}, sb{b.min + 0.5f, b.max - 0.5f};
            if (!app::overlaps(sa, sb) || contains(a, b) || contains(b, a)) continue;
            ADD_FAILURE() << controls[j]->object->name << " " << describe(b) << " overlaps " << controls[i]->object->name << " "
                          << describe(a);
        }
}

/// Each shape in turn, then the first again: resizing back gives the first layout.
void check_shapes(engine::World& w, const std::string& state) {
    std::vector<app::Rect> first;
    for (const Screen s : kScreens) {
        SCOPED_TRACE(state + " at " + std::to_string(static_cast<int>(s.w)) + "x" + std::to_string(static_cast<int>(s.h)));
        std::vector<app::UiNode> nodes = app::layout_ui(w, s.w, s.h);
        check_screen(nodes, s);
        if (first.empty())
            for (const app::UiNode& n : nodes) first.push_back(n.rect);
    }
    std::vector<app::UiNode> again = app::layout_ui(w, kScreens[0].w, kScreens[0].h);
    ASSERT_EQ(again.size(), first.size()) << state << ": resized back, the layout has other objects";
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_TRUE(again[i].rect.min == first[i].min && again[i].rect.max == first[i].max)
            << state << ": " << again[i].object->name << " moved after resizing back";
}

/// The scale of the canvas `object` is on.
float scale_of(const std::vector<app::UiNode>& nodes, const engine::SceneObject& object) {
    for (const app::UiNode& n : nodes)
        if (n.object == &object) return n.scale;
    return 0;
}

/// A hint coming up over the drive neither shrinks the HUD under the player's thumbs
/// nor lands on a control.
void check_hints(engine::World& w) {
    for (const char* name : {"Handbrake Hint", "Help", "Controls Hint", "Fuel Panel"}) {
        engine::SceneObject* hint = w.find_object(name, true);
        ASSERT_TRUE(hint) << name;
        engine::SceneObject* pause = w.find_object("btn_pause", false);
        ASSERT_TRUE(pause);
        for (const Screen s : kScreens) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(static_cast<int>(s.w)) + "x" + std::to_string(static_cast<int>(s.h)));
            hint->set_active(false);
            const float without = scale_of(app::layout_ui(w, s.w, s.h), *pause);
            hint->set_active(true);
            std::vector<app::UiNode> nodes = app::layout_ui(w, s.w, s.h);
            EXPECT_FLOAT_EQ(scale_of(nodes, *pause), without) << "the HUD changed size for the hint";
            check_screen(nodes, s);
        }
        hint->set_active(false);
    }
}

TEST(WindowShapes, EveryScreenReadsAndKeepsItsControlsApartInEveryShape) {
    Game g(false);
    int screens = 0;
    e2e::walk_every_screen(g, [&](const e2e::ScreenStep& s) {
        check_shapes(g.world(), s.part + ", " + s.state);
        if (s.state == "resumed") check_hints(g.world());
        ++screens;
    });
    EXPECT_GE(screens, 20) << "the walk stopped short";
}

}  // namespace
