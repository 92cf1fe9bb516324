#include "app/save_notice.h"

#include <algorithm>
#include <cstring>

#include "app/ad_view.h"
#include "app/guidance.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/store/store.h"

namespace app {

namespace {

float overlap_area(const Rect& a, const Rect& b) {
    float x = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x);
    float y = std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y);
    return x > 0 && y > 0 ? x * y : 0.0f;
}

struct Spots {
    std::vector<Rect> controls, words;
    float best = -1;
    std::optional<SaveNotice> chosen;

    /// Tries a box of `box_w` x `box_h` at each spot of rows `step` apart from the top and
    /// the bottom edge, `columns` spots across; keeps the one on the fewest controls,
    /// then the fewest words.
    void place(const char* text, float px, float box_w, float box_h, float w, float h, float margin, float step, int columns) {
        for (float top = h - margin, bottom = margin + box_h; top - box_h >= margin - 0.5f; top -= step, bottom += step) {
            for (float row : {top, bottom}) {
                if (row > h - margin + 0.5f) continue;
                for (int c = 0; c < columns; ++c) {
                    // The middle first, then outward to either side.
                    const int k = (c + 1) / 2;
                    const float slack = (w - 2 * margin - box_w) * 0.5f;
                    const float off = columns > 1 ? slack * static_cast<float>(k) / static_cast<float>(columns / 2) : 0.0f;
                    const float left = margin + slack + (c % 2 ? -off : off);
                    try_box(Rect{{left, row - box_h}, {left + box_w, row}}, text, px);
                }
            }
        }
    }
    void try_box(const Rect& r, const char* text, float px) {
        float on_controls = 0, on_words = 0;
        for (const Rect& c : controls) on_controls += overlap_area(r, c);
        for (const Rect& t : words) on_words += overlap_area(r, t);
        const float score = on_controls * 1000.0f + on_words;
        if (best < 0 || score < best) {
            best = score;
            chosen = SaveNotice{r, px, text};
        }
    }
    bool clear_of_controls() const { return chosen && best < 1000.0f; }
};

}  // namespace

std::optional<SaveNotice> save_notice(engine::World& world, float w, float h, const std::vector<UiNode>& nodes) {
    if (world.store().can_save() || w <= 0 || h <= 0) return std::nullopt;
    std::optional<Guidance> g = level_guidance(world, w, h, nodes);
    return save_notice(world, w, h, nodes, g ? &*g : nullptr);
}

std::optional<SaveNotice> save_notice(engine::World& world, float w, float h, const std::vector<UiNode>& nodes,
                                      const Guidance* level) {
    if (world.store().can_save() || w <= 0 || h <= 0) return std::nullopt;
    const float u = ui_fit_scale(w, h);
    // Never below 14 px, so it reads on a small window too.
    const float px = std::max(14.0f, 20.0f * u);
    const float margin = std::max(4.0f, 8.0f * u);
    Spots spots;
    spots.controls = ad_rects(world, w, h);
    for (const UiNode& node : nodes) {
        // A tap-anywhere button over the whole screen cannot be kept clear of (and the
        // notice takes no presses).
        const bool whole_screen = node.rect.size().x * node.rect.size().y >= 0.5f * w * h;
        if ((node.button || node.slider) && !whole_screen) spots.controls.push_back(node.rect);
        // Words and the HUD's gauges, not a panel's dimming.
        else if ((node.text && !node.text->text.empty() && node.text->color.a > 0) || (node.image && !node.backdrop))
            spots.words.push_back(node.rect);
    }
    // The wheel dots are drawn over the HUD, not laid out with it.
    if (std::optional<Rect> dots = level_wheel_dots_plate(world, w, h, level)) spots.words.push_back(*dots);
    // DejaVu Sans runs about 0.58 em a character in mixed case; a narrow screen wraps it.
    auto width_of = [&](const char* text) { return 0.58f * px * static_cast<float>(std::strlen(text)) + 2 * px; };
    const float long_w = std::min(width_of(kCannotSaveText), w - 2 * margin);
    const int lines = width_of(kCannotSaveText) > long_w ? 2 : 1;
    const float long_h = px * (1.35f * static_cast<float>(lines) + 0.7f);
    spots.place(kCannotSaveText, px, long_w, long_h, w, h, margin, long_h + margin, 3);
    if (!spots.clear_of_controls()) {
        const float short_w = std::min(width_of(kCannotSaveShort), w - 2 * margin), short_h = px * 2.05f;
        spots.best = -1;
        spots.place(kCannotSaveShort, px, short_w, short_h, w, h, margin, short_h * 0.5f, 9);
    }
    return spots.chosen;
}

}  // namespace app
