// Every level's HUD drawn offscreen on the shipped content, on both themes and in every
// weather: each label must stand out from the pixels right around its letters by the
// usual accessibility ratios (4.5:1, or 3:1 for text taller than 24 px).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/gl_context.h"
#include "app/render_target.h"
#include "app/renderer.h"
#include "app/runner.h"
#include "app/ui_draw.h"
#include "app/ui_layout.h"
#include "engine/store/store.h"
#include "game/level/Game_Controller.h"
#include "game/shell/Keys.h"
#include "tests/app/offscreen_surface_test.h"
#include "tests/e2e/shipped_game.h"

namespace {

// Each case starts its own runner, passes the briefing, draws one frame into an offscreen target
// and reads the pixels back. The UI is then laid out at the same size, and each visible text's
// rectangle and colour go to measure, which sorts the pixels of that rectangle into letters and
// surroundings and compares their luminance. kW and kH feed the runner options, the target, the
// layout and the pixel indexing alike, so the rectangles only line up with the image while all of
// them use this one size.
constexpr int kW = 1280, kH = 720;

// Undoes the sRGB curve, since luminance has to be summed in linear light: a stored 0.5 becomes
// about 0.214.
float channel(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float luminance(float r, float g, float b) { return 0.2126f * channel(r) + 0.7152f * channel(g) + 0.0722f * channel(b); }
// The order of the arguments does not matter. Equal luminances give 1, black against white gives
// 1.05 / 0.05 = 21, and the 0.05 also keeps the divisor above zero.
float ratio(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

struct Image {
    std::vector<uint8_t> px;  // rows from the top
    float lum(int x, int y) const {  // y from the bottom, as the UI measures
        // Flips y to a row from the top: y = 0 reads row 719. Nothing is bounds-checked here, so
        // callers must clamp x and y first, as measure does.
        size_t i = (static_cast<size_t>(kH - 1 - y) * kW + static_cast<size_t>(x)) * 4;
        return luminance(px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f);
    }
    // Each channel may be off by about 22 of 255 steps. Edge pixels blended further towards the
    // background do not count as letters.
    bool near(int x, int y, engine::Color c) const {
        size_t i = (static_cast<size_t>(kH - 1 - y) * kW + static_cast<size_t>(x)) * 4;
        return std::abs(px[i] / 255.0f - c.r) < 0.09f && std::abs(px[i + 1] / 255.0f - c.g) < 0.09f &&
               std::abs(px[i + 2] / 255.0f - c.b) < 0.09f;
    }
};

struct Measure {
    // While this is false the ratio stays 0 and means nothing.
    bool found = false;
    float ratio = 0;
};

// The letters are the pixels of the text's own colour inside its box; what they are read
// against is the median of the pixels two to three pixels out from them.
Measure measure(const Image& img, const app::Rect& box, engine::Color c) {
    // Both ends are inclusive after clamping: a box from x = 1270 to 1300 keeps 1270 to 1279, ten
    // columns. A box wholly off screen ends up with no width or height and is reported as not
    // found.
    int x0 = std::max(0, static_cast<int>(box.min.x)), x1 = std::min(kW - 1, static_cast<int>(box.max.x));
    int y0 = std::max(0, static_cast<int>(box.min.y)), y1 = std::min(kH - 1, static_cast<int>(box.max.y));
    if (x1 <= x0 || y1 <= y0) return {};
    int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
    std::vector<uint8_t> fill(static_cast<size_t>(bw * bh), 0);
    std::vector<float> letters;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (img.near(x, y, c)) {
                fill[static_cast<size_t>((y - y0) * bw + (x - x0))] = 1;
                letters.push_back(img.lum(x, y));
            }
    if (letters.size() < 4) return {};
    std::vector<float> around;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            if (fill[static_cast<size_t>((y - y0) * bw + (x - x0))]) continue;
            // 99 means no letter pixel in the 7 by 7 window. Distance is the larger of the two
            // offsets, so dx = 2, dy = -1 counts as 2.
            int nearest = 99;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    int xx = x + dx - x0, yy = y + dy - y0;
                    if (xx < 0 || yy < 0 || xx >= bw || yy >= bh || !fill[static_cast<size_t>(yy * bw + xx)]) continue;
                    nearest = std::min(nearest, std::max(std::abs(dx), std::abs(dy)));
                }
            // Pixels at distance 1 are left out because smoothed letter edges mix both colours and
            // would pull the median towards the text.
            if (nearest >= 2 && nearest <= 3) around.push_back(img.lum(x, y));
        }
    if (around.empty()) return {};
    // Only the middle element needs to be in place, so a full sort is avoided; an even count takes
    // the upper middle.
    std::nth_element(around.begin(), around.begin() + static_cast<long>(around.size() / 2), around.end());
    float bg = around[around.size() / 2];
    std::nth_element(letters.begin(), letters.begin() + static_cast<long>(letters.size() / 2), letters.end());
    return {true, ratio(letters[letters.size() / 2], bg)};
}

class HudContrast : public OffscreenSurfaceTest<kW, kH> {};

TEST_F(HudContrast, EveryLabelReadsOnEveryLevelThemeAndWeather) {
    struct Case {
        int level, mission;
    };
    std::vector<Case> cases;
    for (int l = 0; l < 15; ++l) cases.push_back({l, 0});  // both themes among them
    for (int m = 1; m < 6; ++m) cases.push_back({m == 1 ? 10 : 0, m});  // mission B; dusk, night, fog, rain
    int labels = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level + 1) + " mission " + std::to_string(c.mission));
        app::RunnerSettings s;
        s.options.headless = true;
        s.options.scene = "gameplay";
        s.options.level = c.level;
        s.options.mission = c.mission;
        s.options.width = kW;
        s.options.height = kH;
        s.content_dir = e2e::content_dir();
        s.log_to_stderr = false;
        s.progress_every = 0;
        s.print = [](const std::string&) {};
        // A new in-memory store for each case, so no progress carries over; the key must be set
        // before the store moves into the settings.
        auto store = std::make_unique<engine::MemoryStore>();
        store->set_int(game::keys::T_Once, 1);  // past the tutorial: the HUD itself
        s.store = std::move(store);
        app::Runner runner(std::move(s));
        ASSERT_TRUE(runner.start());
        for (int i = 0; i < 30; ++i) runner.frame();
        game::Game_Controller* gc = game::Game_Controller::Instance(runner.world());
        ASSERT_NE(gc, nullptr);
        gc->okbtn();  // the briefing away, the clock running
        for (int i = 0; i < 30; ++i) runner.frame();

        app::Renderer renderer(runner.world().log());
        std::string e;
        ASSERT_TRUE(renderer.init(&e)) << e;
        app::RenderTarget target;
        ASSERT_TRUE(target.resize(kW, kH));
        target.bind();
        renderer.render(runner.world(), kW, kH);
        Image img{target.read_rgba()};

        // No frame runs between the drawing and this layout, so the rectangles describe the same
        // moment as the pixels.
        std::vector<app::UiNode> nodes = app::layout_ui(runner.world(), kW, kH);
        size_t from = app::first_unhidden_text(nodes);
        for (size_t i = from; i < nodes.size(); ++i) {
            const app::UiNode& n = nodes[i];
            // Text under half opacity is skipped: it blends with what is behind it, and its own
            // colour could not be matched in the image.
            if (!n.text || n.text->text.empty() || n.text->color.a < 0.5f) continue;
            // Height as drawn: a font size of 30 at scale 0.75 is 22.5 px and must reach 4.5.
            float px = static_cast<float>(n.text->font_size) * n.scale;
            Measure m = measure(img, n.rect, n.text->color);
            EXPECT_TRUE(m.found) << n.object->name << " (\"" << n.text->text << "\") cannot be found on screen";
            if (!m.found) continue;
            ++labels;
            EXPECT_GE(m.ratio, px > 24 ? 3.0f : 4.5f) << n.object->name << " (\"" << n.text->text << "\", " << px << " px)";
        }
    }
    // With 20 cases, more than 60 labels must be measured, so a run that draws hardly any text
    // cannot pass.
    EXPECT_GT(labels, static_cast<int>(cases.size()) * 3) << "too few labels measured to judge";
}

}  // namespace
