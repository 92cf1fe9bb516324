/*
 * Checks how UI objects become rectangles on the screen and what is drawn and hit from them. A
 * test builds a small canvas, mostly through UiRig, and passes its world to app::layout_ui(),
 * which returns a flat list of nodes in drawing order. That list then feeds hit_test(),
 * first_unhidden_text() and opaque_cover(). Layouts are kept per world and counted by
 * layouts_made(), so several tests change one thing and ask again. The last tests need a real
 * font, loaded once for the FontTest suite. Coordinates have y pointing up from the bottom left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/font.h"
#include "app/ui_draw.h"
#include "app/ui_layout.h"
#include "engine/testing/harness.h"

namespace {

using engine::Vec2;

// place() finds the anchor span in the parent, adds size times scale to it, and sets the pivot
// point at the anchors plus the scaled position.
TEST(UiLayout, PlacesRectsByAnchorsPivotAndScale) {
    app::Rect parent{{100, 50}, {500, 250}};  // 400 x 200
    struct Case {
        Vec2 amin, amax, pivot, size, pos;
        float scale;
        Vec2 want_min, want_max;
    };
    // Take the third row: anchor (1, 1) is the parent's corner (500, 250), and the position -5 at
    // scale 2 moves it to (490, 240). The size 50 x 20 doubles to 100 x 40 and hangs left and down
    // from the pivot (1, 1), which gives (390, 200) to (490, 240).
    const Case cases[] = {
        // centred point anchor
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 40}, {0, 0}, 1, {250, 130}, {350, 170}},
        // bottom-left, pivot at its corner, offset
        {{0, 0}, {0, 0}, {0, 0}, {100, 40}, {10, 20}, 1, {110, 70}, {210, 110}},
        // top-right corner, pivot at its top-right, offset inward, scale 2
        {{1, 1}, {1, 1}, {1, 1}, {50, 20}, {-5, -5}, 2, {390, 200}, {490, 240}},
        // stretched over the parent, inset 10 each side (size -20)
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0}, 1, {110, 60}, {490, 240}},
        // stretched horizontally along the top, 30 tall
        {{0, 1}, {1, 1}, {0.5f, 1}, {0, 30}, {0, 0}, 1, {100, 220}, {500, 250}},
    };
    for (const Case& c : cases) {
        engine::testing::Harness h;
        auto& rt = h.object("R").add_component<engine::RectTransform>();
        rt.anchor_min = c.amin;
        rt.anchor_max = c.amax;
        rt.pivot = c.pivot;
        rt.size = c.size;
        rt.anchored_position = c.pos;
        app::Rect r = app::place(rt, parent, c.scale);
        EXPECT_NEAR(r.min.x, c.want_min.x, 1e-3f);
        EXPECT_NEAR(r.min.y, c.want_min.y, 1e-3f);
        EXPECT_NEAR(r.max.x, c.want_max.x, 1e-3f);
        EXPECT_NEAR(r.max.y, c.want_max.y, 1e-3f);
    }
}

// A world with one canvas. `canvas` points into the harness's world, so it is good only while the
// rig lives and the object has not been destroyed.
struct UiRig {
    engine::testing::Harness h;
    engine::SceneObject* canvas;
    // With the reference equal to the size passed to layout_ui(), the scale is 1 and units are
    // pixels. The default of 640 x 360 gives 2 on a 1280 x 720 screen.
    UiRig(int sort = 0, Vec2 ref = Vec2(640, 360)) {
        canvas = &h.object("Canvas");
        canvas->add_component<engine::Canvas>().sort_order = sort;
        canvas->add_component<engine::CanvasScaler>().reference_resolution = ref;
    }
    engine::SceneObject& box(const std::string& name, engine::SceneObject& parent, Vec2 anchor, Vec2 size) {
        auto& o = h.object(name, &parent);
        auto& rt = o.add_component<engine::RectTransform>();
        // Both anchors on one point leave no span to stretch, so `size` is the box's whole size.
        // The pivot stays in the middle: a box anchored at {0, 0} is centred on the corner and
        // lies three quarters outside its parent.
        rt.anchor_min = rt.anchor_max = anchor;
        rt.size = size;
        return o;
    }
    /// A panel's Image stretched over the whole canvas.
    engine::SceneObject& backdrop(const std::string& name) {
        auto& o = h.object(name, canvas);
        auto& rt = o.add_component<engine::RectTransform>();
        rt.anchor_min = Vec2(0);
        rt.anchor_max = Vec2(1);
        // The anchors already span the canvas and size is added to that span, so zero means
        // exactly as large as the canvas.
        rt.size = Vec2(0);
        o.add_component<engine::Image>();
        return o;
    }
};

TEST(UiLayout, CanvasScalerScalesAndOrderFollowsSortAndHierarchy) {
    UiRig r(5);
    auto& panel = r.box("Panel", *r.canvas, {0.5f, 0.5f}, {200, 100});
    panel.add_component<engine::Image>();
    auto& label = r.box("Label", panel, {0.5f, 0.5f}, {50, 20});
    label.add_component<engine::Text>();
    // A second canvas sorted lower draws first.
    auto& back = r.h.object("Back Canvas");
    back.add_component<engine::Canvas>().sort_order = 1;
    r.box("Backdrop", back, {0.5f, 0.5f}, {10, 10}).add_component<engine::Image>();

    auto nodes = app::layout_ui(r.h.world(), 1280, 720);
    // Canvases get nodes of their own: two of them plus Backdrop, Panel and Label make five. A
    // parent comes before its children, and the canvas with sort order 1 comes before the one with
    // 5.
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[0].object->name, "Back Canvas");
    EXPECT_EQ(nodes[1].object->name, "Backdrop");
    EXPECT_EQ(nodes[2].object->name, "Canvas");
    EXPECT_EQ(nodes[3].object->name, "Panel");
    EXPECT_EQ(nodes[4].object->name, "Label");
    EXPECT_FLOAT_EQ(nodes[3].scale, 2.0f);  // 640x360 reference on 1280x720
    EXPECT_NEAR(nodes[3].rect.size().x, 400, 1e-3f);
    // The scale applies once per canvas and does not build up through the parents: 50 units become
    // 100 pixels, not 200.
    EXPECT_NEAR(nodes[4].rect.size().x, 100, 1e-3f);
    EXPECT_FLOAT_EQ(nodes[1].scale, 1.0f);  // no scaler

    panel.set_active(false);
    nodes = app::layout_ui(r.h.world(), 1280, 720);
    // Label goes with its inactive parent, which leaves the two canvases and Backdrop.
    EXPECT_EQ(nodes.size(), 3u);
}

TEST(UiLayout, HitTestFindsTheFrontmostTargetAndItsButton) {
    UiRig r(0, Vec2(1280, 720));
    auto& btn = r.box("Button", *r.canvas, {0.5f, 0.5f}, {200, 80});
    btn.add_component<engine::Image>();
    auto& button = btn.add_component<engine::Button>();
    auto& label = r.box("Label", btn, {0.5f, 0.5f}, {100, 30});
    label.add_component<engine::Text>();
    auto& cover = r.box("Cover", *r.canvas, {0, 0}, {300, 300});  // bottom-left, not over the button
    cover.add_component<engine::Image>();

    auto nodes = app::layout_ui(r.h.world(), 1280, 720);
    // The label lies inside the button and is drawn after it, so the hit is the label.
    // button_for() then has to find the Button on the parent.
    int on_label = app::hit_test(nodes, Vec2(640, 360));
    ASSERT_GE(on_label, 0);
    EXPECT_EQ(nodes[static_cast<size_t>(on_label)].object, &label);
    EXPECT_EQ(app::button_for(nodes[static_cast<size_t>(on_label)]), &button);
    // The button spans x 540 to 740 and its label 590 to 690, so x = 545 touches the button alone.
    int on_edge = app::hit_test(nodes, Vec2(545, 360));  // the button, outside the label
    ASSERT_GE(on_edge, 0);
    EXPECT_EQ(nodes[static_cast<size_t>(on_edge)].object, &btn);
    int on_cover = app::hit_test(nodes, Vec2(10, 10));
    ASSERT_GE(on_cover, 0);
    // Two different results: an image without a button is still a hit, just with no button to
    // press, while -1 means that nothing there takes the pointer.
    EXPECT_EQ(app::button_for(nodes[static_cast<size_t>(on_cover)]), nullptr);
    EXPECT_EQ(app::hit_test(nodes, Vec2(1200, 700)), -1);  // only the canvas there

    // A panel laid over the button catches the pointer first.
    auto& over = r.box("Over", *r.canvas, {0.5f, 0.5f}, {400, 400});
    // Half transparent, so the button would still show through, yet the image takes the pointer.
    // It is a later child of the canvas and so lies in front.
    over.add_component<engine::Image>().color = engine::Color{0, 0, 0, 0.5f};
    nodes = app::layout_ui(r.h.world(), 1280, 720);
    int hit = app::hit_test(nodes, Vec2(640, 360));
    ASSERT_GE(hit, 0);
    EXPECT_EQ(app::button_for(nodes[static_cast<size_t>(hit)]), nullptr);
}

// safe_area() returns one rectangle free of all the banners given to it.
TEST(UiLayout, SafeAreaIsTheRoomiestPartBesideTheBanners) {
    using app::Rect;
    const Rect top_left{{0, 670}, {320, 720}}, top_right{{960, 670}, {1280, 720}};
    const Rect bottom_left{{0, 0}, {300, 250}}, bottom_right{{980, 0}, {1280, 250}};
    struct Case {
        const char* what;
        std::vector<Rect> ads;
        Rect want;
    };
    // With one rectangle at the bottom left, the space beside it is 980 x 670 = 656600 against
    // 1280 x 420 = 537600 above it, so beside wins. With rectangles in both corners, only 680 x
    // 670 = 455600 is left between them, so the strip above wins.
    const Case cases[] = {
        {"nothing up", {}, {{0, 0}, {1280, 720}}},
        {"top banners: below them", {top_left, top_right}, {{0, 0}, {1280, 670}}},
        {"one rectangle: beside it", {top_left, top_right, bottom_left}, {{300, 0}, {1280, 670}}},
        {"all four: between top and bottom", {top_left, top_right, bottom_left, bottom_right}, {{0, 250}, {1280, 670}}},
        {"off screen counts for nothing", {Rect{{-500, -500}, {-10, -10}}}, {{0, 0}, {1280, 720}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rect r = app::safe_area(c.ads, 1280, 720);
        EXPECT_EQ(r.min, c.want.min);
        EXPECT_EQ(r.max, c.want.max);
        // Rects that merely share an edge do not count as overlapping: the safe area's top and the
        // banners' bottom are both at y = 670.
        for (const Rect& a : c.ads) EXPECT_FALSE(app::overlaps(r, a));
    }
}

TEST(UiLayout, ACanvasShrinksIntoTheSafeAreaAndBackdropsStillCoverTheScreen) {
    UiRig r(0, Vec2(1280, 720));
    auto& panel = r.backdrop("Panel");
    auto& back = r.box("Back", panel, {0, 0}, {180, 60});  // the bottom-left corner
    // With the pivot in the middle, a 180 x 60 button centred on (110, 60) has its lower left
    // corner at (20, 30), which the last check expects at scale 1.
    back.get_component<engine::RectTransform>()->anchored_position = Vec2(110, 60);
    back.add_component<engine::Button>();
    auto& title = r.box("Title", panel, {0.5f, 1}, {600, 80});
    // Pivot and anchor are both at the top, so the title hangs from the canvas's upper edge and
    // would run under a banner if the canvas did not shrink.
    title.get_component<engine::RectTransform>()->pivot = Vec2(0.5f, 1);
    title.add_component<engine::Text>().text = "SETTINGS";

    const std::vector<app::Rect> ads = {{{0, 0}, {300, 250}}, {{0, 670}, {320, 720}}};
    auto nodes = app::layout_ui(r.h.world(), 1280, 720, ads);
    ASSERT_EQ(nodes.size(), 4u);
    // The free part beside the lower banner and below the upper one, 980 x 670. Its width allows a
    // scale of 980 / 1280 = 0.77 and its height 670 / 720 = 0.93; the smaller one holds.
    const app::Rect area{{300, 0}, {1280, 670}};
    // `rect` is where a node is laid out and `cover` is what it paints. The two differ for a
    // backdrop, which must not leave bright strips beside the safe area.
    EXPECT_EQ(nodes[1].cover.min, Vec2(0, 0)) << "the backdrop dims the whole screen";
    EXPECT_EQ(nodes[1].cover.max, Vec2(1280, 720));
    EXPECT_TRUE(nodes[1].backdrop);
    // The nodes are Canvas, Panel, Back and Title, so 2 and 3 are the two controls inside the
    // panel.
    for (size_t i : {2u, 3u}) {
        const app::UiNode& n = nodes[i];
        EXPECT_NEAR(n.scale, 980.0f / 1280.0f, 1e-4f) << "scaled to fit the free width";
        EXPECT_GE(n.rect.min.x, area.min.x);
        EXPECT_LE(n.rect.max.y, area.max.y);
        for (const app::Rect& a : ads) EXPECT_FALSE(app::overlaps(n.rect, a)) << n.object->name;
        EXPECT_EQ(n.cover.min, n.rect.min);
    }
    // The button is still where a click finds it.
    int hit = app::hit_test(nodes, nodes[2].rect.centre());
    ASSERT_GE(hit, 0);
    EXPECT_EQ(app::button_for(nodes[static_cast<size_t>(hit)]), back.get_component<engine::Button>());
    // Without ads the same canvas has the whole screen at scale 1.
    nodes = app::layout_ui(r.h.world(), 1280, 720, {});
    EXPECT_FLOAT_EQ(nodes[2].scale, 1.0f);
    EXPECT_EQ(nodes[2].rect.min, Vec2(20, 30));
}

// A small or tall window: the scaler's scale would leave the words a few pixels high;
// the canvas grows towards readable words only as far as its layout still fits.
TEST(UiLayout, SmallWindowsScaleTheCanvasUpToReadableWordsWhereItFits) {
    struct Case {
        const char* name;
        float w, h;
        int font;
        /// Corner buttons this far in from each side edge (0: none).
        float corner_width;
        /// A backdrop over the corner buttons, with a label of its own.
        bool behind_panel;
        float want_scale;
    };
    // The scaler alone gives min(640 / 1280, 480 / 720) = 0.5 in the first two rows. Font 20 would
    // then be 10 pixels and is raised to 14 by a scale of 0.7, while font 40 is already 20 pixels
    // and stays. At 600 x 1000 the start is 600 / 1280 = 0.47, and growth ends at 0.7 or where the
    // layout stops fitting.
    const Case cases[] = {
        {"640 x 480: raised to readable", 640, 480, 20, 0, false, 0.7f},
        {"big words: the scaler's own", 640, 480, 40, 0, false, 0.5f},
        {"a full-size window: the scaler's own", 1280, 720, 20, 0, false, 1},
        // Two 500-unit corner buttons meet at a scale of 600 / 1000.
        {"corner buttons stop the growth where they meet", 600, 1000, 20, 500, false, 0.6f},
        {"words too small even at the most that fits", 600, 1000, 14, 500, false, 0.6f},
        {"buttons hidden under a panel do not hold it back", 600, 1000, 20, 500, true, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiRig r(0, Vec2(1280, 720));
        // Expand takes the smaller of the width and height ratios, so the whole reference area
        // fits into the window.
        r.canvas->get_component<engine::CanvasScaler>()->screen_match_mode = engine::ScreenMatchMode::Expand;
        auto& words = r.box("Words", *r.canvas, {0.5f, 0.5f}, {400, 40});
        words.add_component<engine::Text>().font_size = c.font;
        if (c.corner_width > 0)
            for (float side : {0.0f, 1.0f}) {
                auto& b = r.box(side == 0 ? "Left" : "Right", *r.canvas, {side, 1}, {c.corner_width, 60});
                // The pivot on the same side as the anchor keeps the button's outer edge on the
                // screen edge, so growth moves only the inner edge towards the other button.
                b.get_component<engine::RectTransform>()->pivot = Vec2(side, 1);
                b.add_component<engine::Image>();
                b.add_component<engine::Button>();
            }
        if (c.behind_panel) {
            // The backdrop is added after the buttons and so lies over them. The caption, in the
            // same font size, leaves words in front that still call for the larger scale.
            r.box("Caption", r.backdrop("Panel"), {0.5f, 0.5f}, {300, 40}).add_component<engine::Text>().font_size = c.font;
        }
        auto nodes = app::layout_ui(r.h.world(), c.w, c.h, {});
        const app::Rect screen{{0, 0}, {c.w, c.h}};
        for (const app::UiNode& n : nodes) {
            EXPECT_NEAR(n.scale, c.want_scale, 0.02f) << n.object->name;
            if (n.depth > 0 && !n.backdrop) {
                // Both opposite corners inside the screen mean that the whole rect is inside.
                EXPECT_TRUE(screen.contains(n.rect.min) && screen.contains(n.rect.max)) << n.object->name << " left the screen";
            }
        }
        if (c.corner_width > 0 && !c.behind_panel) {
            // Canvas and Words come first, so 2 and 3 are Left and Right. At scale 0.6 each is 300
            // pixels wide and they meet at x = 300; half a pixel is left for rounding.
            EXPECT_LE(nodes[2].rect.max.x, nodes[3].rect.min.x + 0.5f) << "the corner buttons overlap";
        }
    }
}

// The layout is kept between calls: every change a layout reads must show in the next
// one, each on a canvas laid out (and kept) just before it.
TEST(UiLayout, EveryChangeShowsInTheNextLayout) {
    using Nodes = std::vector<app::UiNode>;
    // The starting point for each case: at 1280 x 720 the scale is 1, with Panel and Label centred
    // on (640, 360) and Wheel centred on the bottom left corner.
    struct Scene {
        UiRig r{0, Vec2(1280, 720)};
        engine::SceneObject* panel;
        engine::SceneObject* label;
        engine::SceneObject* wheel;
        engine::SceneObject* hint;
        Scene() {
            panel = &r.box("Panel", *r.canvas, {0.5f, 0.5f}, {400, 200});
            panel->add_component<engine::Image>();
            label = &r.box("Label", *panel, {0.5f, 0.5f}, {200, 40});
            label->add_component<engine::Text>().text = "GO";
            wheel = &r.box("Wheel", *r.canvas, {0, 0}, {100, 100});
            wheel->add_component<engine::Image>();
            hint = &r.box("Hint", *panel, {0.5f, 0}, {100, 20});
            // Hidden from the start, so that one case can show it after a layout has been made
            // without it.
            hint->set_active(false);
        }
        // Null means the object got no node, which several cases expect. The result points into
        // `nodes` and must not be kept longer than that vector.
        const app::UiNode* find(const Nodes& nodes, const std::string& name) const {
            for (const app::UiNode& n : nodes)
                if (n.object->name == name) return &n;
            return nullptr;
        }
    };
    // `change` may be null: such a case alters only the arguments of the second layout_ui() call.
    // The defaults for `w`, `h` and `keep_clear` repeat those of the first call, so a case that
    // leaves them alone tests its change by itself.
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
        std::function<void(Scene&, const Nodes&)> check;
        float w = 1280, h = 720;
        std::vector<app::Rect> keep_clear{};
    };
    // The expected values follow from Scene. A label moved by 50 is centred at 640 + 50 = 690, a
    // panel whose pivot goes to its corner starts at x = 640, and a halved reference doubles the
    // scale. Under Wheel, which is centred on the corner, the label's centre comes to x = 0.
    const Case cases[] = {
        {"a rect moves", [](Scene& s) { s.label->get_component<engine::RectTransform>()->anchored_position = Vec2(50, 0); },
         [](Scene& s, const Nodes& n) { EXPECT_NEAR(s.find(n, "Label")->rect.centre().x, 690, 1e-3f); }},
        {"a rect grows", [](Scene& s) { s.panel->get_component<engine::RectTransform>()->size = Vec2(600, 200); },
         [](Scene& s, const Nodes& n) { EXPECT_NEAR(s.find(n, "Panel")->rect.size().x, 600, 1e-3f); }},
        {"a parent is deactivated", [](Scene& s) { s.panel->set_active(false); },
         [](Scene& s, const Nodes& n) {
             EXPECT_EQ(s.find(n, "Panel"), nullptr);
             EXPECT_EQ(s.find(n, "Label"), nullptr) << "its child is still laid out";
         }},
        {"the screen size changes", nullptr,
         [](Scene& s, const Nodes& n) { EXPECT_NEAR(s.find(n, "Panel")->rect.centre().x, 400, 1e-3f); }, 800, 600},
        {"an ad banner comes up", nullptr,
         [](Scene& s, const Nodes& n) { EXPECT_GE(s.find(n, "Wheel")->rect.centre().x, 300) << "the wheel stays under the banner"; },
         1280, 720, {{{0, 0}, {300, 250}}}},
        {"a text grows", [](Scene& s) { s.label->get_component<engine::Text>()->text = "GO ON, PARK IT"; },
         [](Scene& s, const Nodes& n) { EXPECT_EQ(s.find(n, "Label")->text->text, "GO ON, PARK IT"); }},
        {"a wheel is turned", [](Scene& s) { s.wheel->transform().set_local_euler_angles({0, 0, 30}); },
         [](Scene& s, const Nodes& n) { EXPECT_NEAR(s.find(n, "Wheel")->angle, 30, 1e-3f); }},
        {"the canvas is scaled", [](Scene& s) { s.r.canvas->get_component<engine::CanvasScaler>()->reference_resolution = Vec2(640, 360); },
         [](Scene& s, const Nodes& n) { EXPECT_FLOAT_EQ(s.find(n, "Panel")->scale, 2.0f); }},
        {"a child is moved to another parent", [](Scene& s) { s.label->set_parent(s.wheel, false); },
         [](Scene& s, const Nodes& n) { EXPECT_NEAR(s.find(n, "Label")->rect.centre().x, 0, 1e-3f) << "not on the wheel"; }},
        {"a button is added", [](Scene& s) { s.label->add_component<engine::Button>(); },
         [](Scene& s, const Nodes& n) { EXPECT_NE(s.find(n, "Label")->button, nullptr); }},
        {"an object comes up in front", [](Scene& s) { s.r.box("Cover", *s.r.canvas, {0.5f, 0.5f}, {10, 10}); },
         [](Scene& s, const Nodes& n) {
             // Cover has no image or text and still gets a node. As the newest child of the canvas
             // it comes last in the list.
             ASSERT_NE(s.find(n, "Cover"), nullptr);
             EXPECT_EQ(n.back().object->name, "Cover");
         }},
        {"a canvas sorts in front", [](Scene& s) {
             // Front starts below Back and is raised above it only at the end, so the node order
             // has to follow the present sort order and not the order of creation.
             auto& front = s.r.h.object("Front Canvas");
             front.add_component<engine::Canvas>().sort_order = 1;
             auto& back = s.r.h.object("Back Canvas");
             back.add_component<engine::Canvas>().sort_order = 2;
             front.get_component<engine::Canvas>()->sort_order = 3;
         },
         [](Scene&, const Nodes& n) { EXPECT_EQ(n.back().object->name, "Front Canvas"); }},
        {"a hidden child comes up", [](Scene& s) { s.hint->set_active(true); },
         [](Scene& s, const Nodes& n) { EXPECT_NE(s.find(n, "Hint"), nullptr); }},
        {"an image is removed", [](Scene& s) {
             // The step after destroy() lets the removal take effect before the next layout.
             s.r.h->destroy(*s.panel->get_component<engine::Image>());
             s.r.h.step();
         },
         [](Scene& s, const Nodes& n) { EXPECT_EQ(s.find(n, "Panel")->image, nullptr); }},
        {"an object is removed", [](Scene& s) {
             s.r.h->destroy(*s.label);
             s.r.h.step();
         },
         [](Scene& s, const Nodes& n) { EXPECT_EQ(s.find(n, "Label"), nullptr); }},
        {"a pivot moves", [](Scene& s) { s.panel->get_component<engine::RectTransform>()->pivot = Vec2(0); },
         [](Scene& s, const Nodes& n) { EXPECT_NEAR(s.find(n, "Panel")->rect.min.x, 640, 1e-3f); }},
        {"anchors spread over the parent", [](Scene& s) {
             auto* rt = s.label->get_component<engine::RectTransform>();
             rt->anchor_min = Vec2(0);
             rt->anchor_max = Vec2(1);
             rt->size = Vec2(0);
         },
         [](Scene& s, const Nodes& n) { EXPECT_NEAR(s.find(n, "Label")->rect.size().x, 400, 1e-3f); }},
        {"a parent is turned", [](Scene& s) { s.panel->transform().set_local_euler_angles({0, 0, 20}); },
         [](Scene& s, const Nodes& n) { EXPECT_NEAR(s.find(n, "Label")->angle, 20, 1e-3f); }},
        {"a field written as scene files write it", [](Scene& s) {
             // The value is written through the address that the type's field table gives, so
             // nothing but the new value itself tells the layout of the change. Panel's width must
             // still go from 400 to 100.
             engine::Component& rt = *s.panel->get_component<engine::RectTransform>();
             for (auto& f : rt.type_info()->fields)
                 if (f.name == "size") *static_cast<Vec2*>(f.address(rt)) = Vec2(100, 200);
         },
         [](Scene& s, const Nodes& n) { EXPECT_NEAR(s.find(n, "Panel")->rect.size().x, 100, 1e-3f); }},
        {"the words are made small: the canvas grows to keep them readable",
         [](Scene& s) { s.label->get_component<engine::Text>()->font_size = 10; },
         [](Scene& s, const Nodes& n) { EXPECT_GT(s.find(n, "Panel")->scale, 1.01f); }},
        {"a copy is made under the canvas", [](Scene& s) { s.r.h->instantiate(*s.wheel, {}, {}, s.r.canvas)->name = "Copy"; },
         [](Scene& s, const Nodes& n) { EXPECT_NE(s.find(n, "Copy"), nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh world for each case, so its count of layouts starts at nothing and the check for
        // 1 below holds.
        Scene s;
        engine::World& w = s.r.h.world();
        const Nodes before = app::layout_ui(w, 1280, 720, {});
        // Asked again with nothing changed: the same nodes.
        const Nodes again = app::layout_ui(w, 1280, 720, {});
        ASSERT_EQ(again.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(again[i].object, before[i].object);
            EXPECT_EQ(again[i].rect.min, before[i].rect.min);
            EXPECT_EQ(again[i].rect.max, before[i].rect.max);
        }
        // Two calls and one layout made: the second was answered from the kept nodes. Without this
        // check the cases could pass with no layout being kept at all.
        EXPECT_EQ(app::layouts_made(w), 1u) << "laid out again with nothing changed";
        if (c.change) c.change(s);
        const Nodes after = app::layout_ui(w, c.w, c.h, c.keep_clear);
        c.check(s, after);
    }
}

// What the layout does not read leaves it standing: a pose, a same value written again,
// a change outside any canvas.
TEST(UiLayout, ChangesTheLayoutDoesNotReadKeepIt) {
    UiRig r(0, Vec2(1280, 720));
    engine::World& w = r.h.world();
    auto& button = r.box("Button", *r.canvas, {0.5f, 0.5f}, {100, 40});
    auto& truck = r.h.object("Truck");
    app::layout_ui(w, 1280, 720, {});
    // Taken after the first layout, so the comparisons below count only what the later changes
    // cause.
    const uint64_t made = app::layouts_made(w);
    // The same size the box was made with; writing an equal value must not count as a change. The
    // sort order on the next line is likewise the 0 it already had.
    button.get_component<engine::RectTransform>()->size = Vec2(100, 40);
    r.canvas->get_component<engine::Canvas>()->sort_order = 0;
    // A UI object's place comes from its RectTransform, so moving its plain transform has no
    // effect on the layout. Its rotation does, as the end of the test shows.
    button.transform().set_local_position({5, 5, 0});
    truck.transform().set_local_euler_angles({0, 0, 45});
    app::layout_ui(w, 1280, 720, {});
    EXPECT_EQ(app::layouts_made(w), made);
    // The truck's turn is no business of the layout; the button's is.
    button.transform().set_local_euler_angles({0, 0, 45});
    EXPECT_NEAR(app::layout_ui(w, 1280, 720, {}).back().angle, 45, 1e-3f);
    // Exactly one more, since the turn is the only change the layout reads.
    EXPECT_EQ(app::layouts_made(w), made + 1);
}

// Objects removed and others made in their place (a scene loaded again, often at the
// same addresses) are laid out anew, never read through the old ones' nodes.
TEST(UiLayout, ObjectsMadeInPlaceOfRemovedOnesAreLaidOutAnew) {
    UiRig r(0, Vec2(1280, 720));
    engine::World& w = r.h.world();
    r.box("Old", *r.canvas, {0.5f, 0.5f}, {10, 10}).add_component<engine::Image>();
    ASSERT_EQ(app::layout_ui(w, 1280, 720, {}).size(), 2u);
    w.destroy(*r.canvas);
    r.h.step();
    // With its only canvas gone, the world must give an empty list and not the nodes kept from
    // before.
    EXPECT_TRUE(app::layout_ui(w, 1280, 720, {}).empty());
    // Each round frees its canvas at the end, so the next may get the same addresses. Name and
    // width differ per round (20, 21, 22), which would expose a node left over from the round
    // before.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto& canvas = r.h.object("Canvas");
        // There is no scaler on this canvas, so its scale is 1 and the box's width comes out
        // unchanged.
        canvas.add_component<engine::Canvas>();
        const std::string name = "New " + std::to_string(round);
        r.box(name, canvas, {0.5f, 0.5f}, {20.0f + static_cast<float>(round), 20});
        auto nodes = app::layout_ui(w, 1280, 720, {});
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_EQ(nodes[1].object->name, name);
        EXPECT_NEAR(nodes[1].rect.size().x, 20.0f + static_cast<float>(round), 1e-3f);
        w.destroy(canvas);
        r.h.step();
    }
}

TEST(UiDraw, RadialFillRunsClockwiseFromTheTop) {
    app::Rect r{{0, 0}, {100, 100}};
    // Nothing filled gives no points at all, so callers must expect an empty rim.
    EXPECT_TRUE(app::radial_fill_rim(r, 0).empty());
    auto quarter = app::radial_fill_rim(r, 0.25f);
    ASSERT_GE(quarter.size(), 2u);
    EXPECT_NEAR(quarter.front().x, 50, 1e-3f);  // 12 o'clock
    EXPECT_NEAR(quarter.front().y, 100, 1e-3f);
    EXPECT_NEAR(quarter.back().x, 100, 1e-3f);  // 3 o'clock
    EXPECT_NEAR(quarter.back().y, 50, 1e-3f);
    for (auto& p : quarter) EXPECT_GE(p.x, 50 - 1e-3f);  // stays on the right half
    // Unclamped, one and a half turns would end at the bottom, (50, 0). Clamped, the rim ends back
    // at the top where it started.
    auto full = app::radial_fill_rim(r, 1.5f);  // clamped to one turn
    EXPECT_NEAR(full.back().x, 50, 1e-2f);
    EXPECT_NEAR(full.back().y, 100, 1e-2f);
}

TEST(UiDraw, APanelHidesTheWordsBeneathItsBackdrop) {
    UiRig r(0, Vec2(1280, 720));
    r.box("Hint", *r.canvas, {0.5f, 0.5f}, {400, 50}).add_component<engine::Text>().text = "Follow the road";
    auto& panel = r.h.object("Panel", r.canvas);
    auto& rt = panel.add_component<engine::RectTransform>();
    rt.anchor_min = Vec2(0);
    rt.anchor_max = Vec2(1);
    rt.size = Vec2(0);
    auto& dim = panel.add_component<engine::Image>();
    r.box("Title", panel, {0.5f, 0.5f}, {400, 50}).add_component<engine::Text>().text = "MISSION COMPLETE";
    struct Case {
        float alpha;
        bool hint_drawn;
    };
    // These values put the limit for hiding above 0.3 and no higher than 0.5. The limit therefore
    // concerns how strongly the backdrop dims, not whether it is opaque.
    for (const Case c : {Case{0.75f, false}, Case{0.5f, false}, Case{0.3f, true}}) {
        dim.color = engine::Color{0, 0.2f, 0, c.alpha};
        auto nodes = app::layout_ui(r.h.world(), 1280, 720, {});
        ASSERT_EQ(nodes.size(), 4u);
        // The result is an index into the nodes: text before it is not drawn. The order is Canvas
        // 0, Hint 1, Panel 2, Title 3, so the hint shows when `from` is at most 1 and the title
        // when it is at most 3.
        size_t from = app::first_unhidden_text(nodes);
        EXPECT_EQ(1 >= from, c.hint_drawn) << "alpha " << c.alpha;
        EXPECT_LE(from, 3u) << "the panel's own title is hidden";
    }
}

// What the view may leave unshaded: only what the UI paints over in a plain, wholly
// opaque colour; a backdrop stretched over the canvas covers the whole screen.
TEST(UiDraw, OnlyPlainOpaqueImagesCoverTheView) {
    struct Case {
        const char* what;
        std::function<void(engine::SceneObject&, engine::Image&)> make;
        bool covers;
    };
    // The two button rows go with button_tint(): a button that cannot be pressed is tinted with an
    // alpha below 1, so the view shows through it, while a held one still covers.
    const Case cases[] = {
        {"plain and opaque", [](engine::SceneObject&, engine::Image&) {}, true},
        {"textured", [](engine::SceneObject&, engine::Image& i) { i.texture = "crate"; }, false},
        {"nearly opaque", [](engine::SceneObject&, engine::Image& i) { i.color.a = 0.99f; }, false},
        {"filled part way", [](engine::SceneObject&, engine::Image& i) { i.fill_method = engine::FillMethod::Radial360; }, false},
        {"turned", [](engine::SceneObject& o, engine::Image&) { o.transform().set_euler_angles(engine::Vec3(0, 0, 30)); }, false},
        {"a held button", [](engine::SceneObject& o, engine::Image&) { o.add_component<engine::Button>().held = true; }, true},
        {"a button that cannot be pressed",
         [](engine::SceneObject& o, engine::Image&) { o.add_component<engine::Button>().interactable = false; }, false},
    };
    for (const Case& c : cases) {
        UiRig r(0, Vec2(1280, 720));
        auto& o = r.box("Panel", *r.canvas, {0.5f, 0.5f}, {200, 100});
        c.make(o, o.add_component<engine::Image>());
        const auto nodes = app::layout_ui(r.h.world(), 1280, 720, {});
        const std::vector<app::Rect> cover = app::opaque_cover(nodes);
        // An ASSERT, because cover[0] is read below and does not exist when the list is empty.
        ASSERT_EQ(cover.size(), c.covers ? 1u : 0u) << c.what;
        if (!c.covers) continue;
        // 200 x 100 centred on (640, 360) runs from (540, 310) to (740, 410).
        EXPECT_EQ(cover[0].min, Vec2(540, 310)) << c.what;
        EXPECT_EQ(cover[0].max, Vec2(740, 410)) << c.what;
    }
    // A banner at the foot keeps the canvas clear of it: the backdrop still covers all.
    UiRig r(0, Vec2(1280, 720));
    r.backdrop("Dim").get_component<engine::Image>()->color = engine::Color{0, 0, 0, 1};
    // The banner leaves the canvas only the part above y = 90. opaque_cover() has to use what the
    // backdrop paints and not its laid-out rect, or the result would begin at 90.
    const std::vector<app::Rect> cover = app::opaque_cover(app::layout_ui(r.h.world(), 1280, 720, {app::Rect{{0, 0}, {1280, 90}}}));
    ASSERT_EQ(cover.size(), 1u);
    EXPECT_EQ(cover[0].min, Vec2(0, 0));
    EXPECT_EQ(cover[0].max, Vec2(1280, 720));
}

TEST(UiDraw, ButtonTintShowsHeldAndDisabled) {
    // The button belongs to no scene object; the tint is worked out from the button alone.
    engine::Button b;
    EXPECT_EQ(app::button_tint(b), (engine::Color{1, 1, 1, 1}));
    b.held = true;
    EXPECT_LT(app::button_tint(b).r, 1.0f);
    // `held` is still set here, so this also covers a button that is switched off while pressed.
    b.interactable = false;
    EXPECT_LT(app::button_tint(b).a, 1.0f);
}

// Shares one font among the tests of the suite, so the file is loaded once and not per test.
class FontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // release() hands the font over to the raw static pointer, so TearDownTestSuite() has to
        // delete it. After a failed load the pointer is null, which delete accepts.
        font_ = app::Font::load(app::kDefaultFontPath, &error_).release();
    }
    static void TearDownTestSuite() { delete font_; }
    // A fatal failure here keeps the test body from running, so the tests can use font_ without
    // checking it again.
    void SetUp() override {
        // The font is a declared dependency (fonts-dejavu-core): missing it is a fault.
        ASSERT_NE(font_, nullptr) << "no font: " << error_;
    }
    static app::Font* font_;
    static std::string error_;
};
app::Font* FontTest::font_ = nullptr;
std::string FontTest::error_;

TEST_F(FontTest, WrapsAtTheBoxWidthAndAligns) {
    app::Rect box{{0, 0}, {200, 100}};
    auto one = font_->layout("Hello", 20, box, engine::TextAlign::UpperLeft);
    EXPECT_EQ(one.lines, 1);
    // One quad per letter.
    EXPECT_EQ(one.quads.size(), 5u);
    std::string long_text = "the quick brown fox jumps over the lazy dog again and again";
    auto wrapped = font_->layout(long_text, 20, box, engine::TextAlign::UpperLeft);
    EXPECT_GT(wrapped.lines, 1);
    EXPECT_LE(wrapped.size.x, 200.5f);
    for (auto& q : wrapped.quads) EXPECT_LE(q.p1.x, 201.0f);
    // The last argument turns wrapping off, so the same text stays on one line however far it runs
    // past the box.
    auto unwrapped = font_->layout(long_text, 20, box, engine::TextAlign::UpperLeft, false);
    EXPECT_EQ(unwrapped.lines, 1);
    // Line breaks in the text count even where nothing needs wrapping, and the empty line between
    // the two breaks is a line too.
    EXPECT_EQ(font_->layout("a\nb\n\nc", 20, box, engine::TextAlign::UpperLeft).lines, 4);

    // Alignment moves the block: left starts at the box, right ends at it, centre between.
    auto left = font_->layout("Hi", 30, box, engine::TextAlign::MiddleLeft);
    auto right = font_->layout("Hi", 30, box, engine::TextAlign::MiddleRight);
    auto centre = font_->layout("Hi", 30, box, engine::TextAlign::MiddleCenter);
    // A glyph's quad need not start exactly where its line does, so a few pixels are allowed on
    // either side.
    EXPECT_NEAR(left.quads.front().p0.x, 0, 4);
    EXPECT_NEAR(right.quads.back().p1.x, 200, 4);
    float mid = (centre.quads.front().p0.x + centre.quads.back().p1.x) / 2;
    EXPECT_NEAR(mid, 100, 4);
    auto upper = font_->layout("Hi", 30, box, engine::TextAlign::UpperCenter);
    auto lower = font_->layout("Hi", 30, box, engine::TextAlign::LowerCenter);
    // With y pointing up, the upper block has the larger y. The box is 100 tall and the text 30,
    // so the two must lie well apart.
    EXPECT_GT(upper.quads.front().p1.y, lower.quads.front().p1.y + 40);
    EXPECT_LE(upper.quads.front().p1.y, 100.5f);
    EXPECT_GE(lower.quads.front().p0.y, -10.0f);  // descender room below the baseline
    // Bigger text is wider in proportion.
    EXPECT_NEAR(font_->line_width("Fieldhaul", 40), 2 * font_->line_width("Fieldhaul", 20), 0.5f);
}

TEST_F(FontTest, Utf8AndMissingGlyphs) {
    // The bytes c3 a9 carry the bits 3 and 0x29: 3 * 64 + 0x29 = 0xe9. The bytes e2 82 ac carry 2,
    // 2 and 0x2c, which make 0x20ac.
    EXPECT_EQ(app::decode_utf8("a\xc3\xa9\xe2\x82\xac"), (std::vector<uint32_t>{'a', 0xe9, 0x20ac}));
    // The literal is split because a hex escape takes every hex digit that follows, and 'a' is
    // one.
    EXPECT_EQ(app::decode_utf8("\xff" "a"), (std::vector<uint32_t>{0xfffd, 'a'}));
    // Decoded without the length check, these bytes would give 0x2f, a plain '/'. Here, as in the
    // next line, each byte of the broken sequence gives one 0xfffd.
    EXPECT_EQ(app::decode_utf8("\xc0\xaf"), (std::vector<uint32_t>{0xfffd, 0xfffd}));  // overlong
    EXPECT_EQ(app::decode_utf8("\xe2\x82"), (std::vector<uint32_t>{0xfffd, 0xfffd}));  // cut short
    EXPECT_TRUE(font_->has_glyph(0x20ac));
    app::Rect box{{0, 0}, {500, 50}};
    // A glyph the atlas lacks draws as '?', so nothing is silently dropped.
    auto l = font_->layout("\xe4\xb8\xad", 20, box, engine::TextAlign::UpperLeft);
    auto q = font_->layout("?", 20, box, engine::TextAlign::UpperLeft);
    ASSERT_EQ(l.quads.size(), 1u);
    // The same place in the atlas means the same glyph picture, so the missing character was drawn
    // as a question mark.
    EXPECT_EQ(l.quads[0].uv_top_left, q.quads[0].uv_top_left);
    std::string err;
    // A failed load returns null and gives the reason in `err`, the text that SetUp() prints for
    // the real font.
    EXPECT_EQ(app::Font::load("/nonexistent.ttf", &err), nullptr);
    EXPECT_NE(err.find("cannot be read"), std::string::npos);
}

}  // namespace
