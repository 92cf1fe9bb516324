// Every screen of the shipped game with the banners it shows: no control or text under an
// ad, and a click at each button's centre reaches that button, on several screen sizes.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "app/ad_view.h"
#include "app/renderer.h"
#include "app/vehicle_link.h"
#include "app/ui_layout.h"
#include "tests/e2e/every_screen.h"
#include "tests/e2e/shipped_game.h"

namespace {

using e2e::Game;

struct Screen {
    float w, h;
};
constexpr Screen kScreens[] = {{1280, 720}, {800, 480}, {1920, 1080}, {2400, 1080}, {1024, 768}};

bool under(const engine::SceneObject* o, const engine::SceneObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

std::string describe(const app::Rect& r) {
    return "(" + std::to_string(static_cast<int>(r.min.x)) + "," + std::to_string(static_cast<int>(r.min.y)) + ")-(" +
           std::to_string(static_cast<int>(r.max.x)) + "," + std::to_string(static_cast<int>(r.max.y)) + ")";
}

bool contains(const app::Rect& outer, const app::Rect& inner) {
    return inner.min.x >= outer.min.x - 0.5f && inner.min.y >= outer.min.y - 0.5f && inner.max.x <= outer.max.x + 0.5f &&
           inner.max.y <= outer.max.y + 0.5f;
}

bool plate(const app::UiNode& n, const Screen& s) {
    engine::Vec2 size = n.rect.size();
    return n.image && !n.backdrop && n.image->color.a > 0.05f && size.x > 0 && size.y > 0 && size.x * size.y < 0.5f * s.w * s.h;
}

/// Plates and buttons either hold one another or stand apart: one that covers part of
/// another hides its edge and reads as a fault.
void expect_no_plate_on_plate(const std::vector<app::UiNode>& nodes, const Screen& s) {
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!plate(nodes[i], s)) continue;
        for (size_t j = i + 1; j < nodes.size(); ++j) {
            if (!plate(nodes[j], s)) continue;
            const app::Rect &a = nodes[i].rect, &b = nodes[j].rect;
            // Touching edges are no overlap: rects are shrunk by half a pixel.
            app::Rect sa{a.min + 0.5f, a.max - 0.5f}, sb{b.min + 0.5f, b.max - 0.5f};
            if (!app::overlaps(sa, sb) || contains(a, b) || contains(b, a)) continue;
            ADD_FAILURE() << nodes[j].object->name << " " << describe(b) << " covers part of " << nodes[i].object->name << " "
                          << describe(a);
        }
    }
}

/// Roughly where a label's words sit in its rectangle: DejaVu Sans runs about 0.58 em a
/// character.
app::Rect words_of(const app::UiNode& n) {
    const engine::Text& t = *n.text;
    const float px = static_cast<float>(t.font_size) * n.scale;
    size_t longest = 0, lines = 1, run = 0;
    for (char ch : t.text) {
        if (ch == '\n') ++lines, run = 0;
        else longest = std::max(longest, ++run);
    }
    const engine::Vec2 r = n.rect.size();
    const engine::Vec2 size(std::min(0.58f * px * static_cast<float>(longest), r.x), std::min(1.2f * px * static_cast<float>(lines), r.y));
    const int a = static_cast<int>(t.alignment), column = a % 3, row = a / 3;
    engine::Vec2 c = n.rect.centre();
    if (column == 0) c.x = n.rect.min.x + size.x * 0.5f;
    if (column == 2) c.x = n.rect.max.x - size.x * 0.5f;
    if (row == 0) c.y = n.rect.max.y - size.y * 0.5f;
    if (row == 2) c.y = n.rect.min.y + size.y * 0.5f;
    return app::Rect{c - size * 0.5f, c + size * 0.5f};
}

/// No plate drawn after a label covers its words.
void expect_words_uncovered(const std::vector<app::UiNode>& nodes, const Screen& s) {
    for (size_t i = 0; i < nodes.size(); ++i) {
        const app::UiNode& n = nodes[i];
        if (!n.text || n.text->text.empty() || n.text->color.a < 0.05f) continue;
        const app::Rect words = words_of(n);
        for (size_t j = i + 1; j < nodes.size(); ++j)
            if (plate(nodes[j], s) && app::overlaps(words, nodes[j].rect))
                ADD_FAILURE() << nodes[j].object->name << " " << describe(nodes[j].rect) << " covers the words \"" << n.text->text
                              << "\" of " << n.object->name << " " << describe(words);
    }
}

/// Where the driven vehicle's solid boxes land on a w x h screen (pixels from the
/// bottom left); nothing when no vehicle or camera is up or it is behind the camera.
std::optional<app::Rect> vehicle_on_screen(engine::World& world, const Screen& s) {
    engine::SceneObject* v = app::driven_vehicle_object(world);
    engine::Camera* cam = app::Renderer::pick_camera(world);
    if (!v || !cam) return std::nullopt;
    const engine::Mat4 vp = app::Renderer::projection_matrix(*cam, s.w / s.h) * app::Renderer::view_matrix(*cam);
    std::optional<app::Rect> out;
    std::vector<engine::SceneObject*> parts{v};
    for (size_t i = 0; i < parts.size(); ++i) {
        for (engine::SceneObject* c : parts[i]->children()) parts.push_back(c);
        auto* box = parts[i]->get_component<engine::BoxCollider>();
        if (!box || box->is_trigger || !box->enabled) continue;
        const engine::Mat4 m = parts[i]->transform().world_matrix();
        for (int k = 0; k < 8; ++k) {
            engine::Vec3 corner = box->center.get() + box->size.get() * 0.5f * engine::Vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
            glm::vec4 clip = vp * m * glm::vec4(corner, 1);
            if (clip.w <= 0.01f) return std::nullopt;
            engine::Vec2 p((clip.x / clip.w * 0.5f + 0.5f) * s.w, (clip.y / clip.w * 0.5f + 0.5f) * s.h);
            if (!out) out = app::Rect{p, p};
            out->min = glm::min(out->min, p);
            out->max = glm::max(out->max, p);
        }
    }
    return out;
}

/// Checks the screen as it is now; `front` is the panel the player works in (its buttons
/// must all be reachable). Returns how many banners were up, so a state cannot pass by
/// showing none.
size_t check_screen(engine::World& w, const std::string& state, const engine::SceneObject* front, bool clear_of_vehicle) {
    size_t banners = 0;
    for (const Screen s : kScreens) {
        SCOPED_TRACE(state + " at " + std::to_string(static_cast<int>(s.w)) + "x" + std::to_string(static_cast<int>(s.h)));
        std::vector<app::Rect> ads = app::ad_rects(w, s.w, s.h);
        banners = std::max(banners, ads.size());
        std::vector<app::UiNode> nodes = app::layout_ui(w, s.w, s.h);
        expect_no_plate_on_plate(nodes, s);
        expect_words_uncovered(nodes, s);
        // A hint over the driving view leaves the vehicle in sight.
        if (clear_of_vehicle) {
            std::optional<app::Rect> vehicle = vehicle_on_screen(w, s);
            EXPECT_TRUE(vehicle) << "the vehicle is not in view";
            for (const app::UiNode& n : nodes) {
                if (!vehicle || !under(n.object, front) || !(plate(n, s) || n.button)) continue;
                EXPECT_FALSE(app::overlaps(n.rect, *vehicle))
                    << n.object->name << " " << describe(n.rect) << " covers the vehicle at " << describe(*vehicle);
            }
        }
        int reached = 0;
        for (const app::UiNode& n : nodes) {
            bool shows = n.button || n.slider || (n.text && !n.text->text.empty());
            if (!shows) continue;
            for (const app::Rect& a : ads)
                EXPECT_FALSE(app::overlaps(n.rect, a)) << n.object->name << " " << describe(n.rect) << " under the ad at " << describe(a);
            EXPECT_GE(n.rect.min.x, -0.5f) << n.object->name << " off screen";
            EXPECT_GE(n.rect.min.y, -0.5f) << n.object->name << " off screen";
            EXPECT_LE(n.rect.max.x, s.w + 0.5f) << n.object->name << " off screen";
            EXPECT_LE(n.rect.max.y, s.h + 0.5f) << n.object->name << " off screen";
            if (!n.button || !under(n.object, front)) continue;
            int hit = app::hit_test(nodes, n.rect.centre());
            EXPECT_GE(hit, 0) << n.object->name << " cannot be clicked";
            if (hit < 0) continue;
            EXPECT_EQ(app::button_for(nodes[static_cast<size_t>(hit)]), n.button)
                << "a click at the centre of " << n.object->name << " lands on " << nodes[static_cast<size_t>(hit)].object->name;
            ++reached;
        }
        EXPECT_GT(reached, 0) << "no button of " << front->name << " on screen";
    }
    return banners;
}

TEST(ClearOfAds, EveryMenuAndGameplayScreenKeepsItsControlsAndTitlesClear) {
    Game g(false);
    // The most banners any screen of each part had up, so a part cannot pass by showing none.
    std::map<std::string, size_t> most;
    e2e::walk_every_screen(g, [&](const e2e::ScreenStep& s) {
        engine::SceneObject* front = g.world().find_object(s.front, false);
        if (!front) return;
        size_t& m = most[s.part];
        m = std::max(m, check_screen(g.world(), s.state, front, s.clear_of_vehicle));
    });
    EXPECT_GE(most["menu"], 2u) << "the menu showed no banners: nothing was checked";
    EXPECT_GE(most["level 1"], 2u) << "the level showed no banners: nothing was checked";
}

}  // namespace
