// The fragment census against pixels that can be counted by hand, and the lit programs
// chosen per draw (with or without the texture's and the shadow's lookups).

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/media/media.h"
#include "tests/app/offscreen_render_test.h"

namespace {

using engine::Color;
using engine::Vec3;

class CensusTest : public OffscreenRenderTest<160, 90> {
protected:
    void SetUp() override {
        OffscreenRenderTest::SetUp();
        auto& cam = h_.object("Camera");
        cam.transform().set_position(Vec3(0, 0, -10));
        cam.transform().look_at(Vec3(0, 0, 0));
        cam.add_component<engine::Camera>().background = kBackground;
    }
    static long pixels_not(const std::vector<uint8_t>& px, Color c) {
        long n = 0;
        for (size_t i = 0; i + 3 < px.size(); i += 4)
            n += px[i] != static_cast<uint8_t>(c.r * 255) || px[i + 1] != static_cast<uint8_t>(c.g * 255) ||
                 px[i + 2] != static_cast<uint8_t>(c.b * 255);
        return n;
    }
    const app::PassCensus& pass(app::CensusPass p) const {
        return renderer_->census().last().passes[static_cast<size_t>(p)];
    }

    static constexpr Color kBackground{0, 0, 0, 1};
};

// One box: every pixel it covers is shaded once, nothing else is; a box wholly behind
// it is drawn after it (nearest first) and shades nothing; the sky fills the rest; and
// counting changes no pixel.
TEST_F(CensusTest, CountsEachPixelShadedAndHiddenThingsShadeNothing) {
    box(Vec3(0, 0, 0), Color{0.8f, 0.2f, 0.2f, 1}, 4);
    const auto plain = draw();
    const long covered = pixels_not(plain, kBackground);
    ASSERT_GT(covered, 500);
    ASSERT_LT(covered, kW * kH / 2);

    renderer_->census().set_on(true);
    EXPECT_EQ(draw(), plain) << "the census changed the picture";
    EXPECT_EQ(pass(app::CensusPass::Solids).shaded, covered);
    EXPECT_EQ(pass(app::CensusPass::Sky).shaded, 0);  // no sky set: the clear colour shows
    const app::CensusFrame& f = renderer_->census().last();
    EXPECT_DOUBLE_EQ(f.depth_share[1], static_cast<double>(covered) / (kW * kH));
    EXPECT_DOUBLE_EQ(f.depth_share[0] + f.depth_share[1], 1.0);
    ASSERT_FALSE(f.worst.empty());
    // The region with the most fragments holds the middle of the view, where the box is.
    EXPECT_EQ(f.worst.front().x, kW / 2 / app::FragmentCensus::kRegion * app::FragmentCensus::kRegion);
    EXPECT_EQ(f.worst.front().y, kH / 2 / app::FragmentCensus::kRegion * app::FragmentCensus::kRegion);
    EXPECT_GT(f.worst.front().per_pixel, 0.1);

    box(Vec3(0, 0, 6), Color{0.2f, 0.8f, 0.2f, 1}, 2);  // behind, smaller: hidden
    auto& rs = h_.object("Settings").add_component<engine::RenderSettings>();
    rs.skybox = std::make_shared<engine::Material>();
    rs.skybox->color = Color{0.2f, 0.4f, 0.9f, 1};
    draw();
    EXPECT_EQ(renderer_->stats().batches, 2);
    EXPECT_EQ(pass(app::CensusPass::Solids).shaded, covered);  // the far one failed the depth test
    EXPECT_EQ(pass(app::CensusPass::Sky).shaded, kW * kH - covered);
    renderer_->census().set_on(false);
}

// The view under the UI's opaque parts is never shaded, and the picture is what it
// would be if it were: the panel's colour over it, the view as it was everywhere else.
// A see-through panel leaves the view shaded under it.
TEST_F(CensusTest, TheViewUnderAnOpaquePanelIsNotShaded) {
    box(Vec3(0, 0, 0), Color{0.8f, 0.2f, 0.2f, 1}, 4);
    renderer_->census().set_on(true);
    const auto bare = draw();
    const double box_px = pass(app::CensusPass::Solids).shaded;
    ASSERT_GT(box_px, 500);

    auto& canvas = h_.object("Canvas");
    canvas.add_component<engine::Canvas>();
    auto& panel = h_.object("Panel", &canvas);
    auto& rt = panel.add_component<engine::RectTransform>();
    rt.anchor_min = rt.anchor_max = engine::Vec2(0.5f);
    rt.size = engine::Vec2(30, 16);  // inside the box's square
    auto& image = panel.add_component<engine::Image>();
    const Color magenta{1, 0, 1, 1};

    image.color = magenta;
    const auto covered = draw();
    long under = 0;
    for (size_t i = 0; i + 3 < covered.size(); i += 4) {
        const bool panel_px = covered[i] == 255 && covered[i + 1] == 0 && covered[i + 2] == 255;
        under += panel_px;
        if (!panel_px) {
            ASSERT_TRUE(std::equal(covered.begin() + static_cast<long>(i), covered.begin() + static_cast<long>(i) + 4,
                                   bare.begin() + static_cast<long>(i)))
                << "pixel " << i / 4 << " off the panel changed";
        }
    }
    ASSERT_GT(under, 300);
    EXPECT_EQ(pass(app::CensusPass::HudCover).shaded, under);
    EXPECT_EQ(pass(app::CensusPass::Solids).shaded, box_px - under);

    image.color = Color{1, 0, 1, 0.5f};
    draw();
    EXPECT_EQ(pass(app::CensusPass::HudCover).shaded, 0);
    EXPECT_EQ(pass(app::CensusPass::Solids).shaded, box_px);

    // Drawn smaller and stretched, the view's pixels are not the UI's: nothing is left
    // unshaded, and off the panel the picture is the scaled view's.
    image.color = magenta;
    renderer_->set_render_scale(0.5f);
    const auto scaled_bare = [&] {
        image.color.a = 0;
        auto px = draw();
        image.color.a = 1;
        return px;
    }();
    const auto scaled = draw();
    EXPECT_EQ(pass(app::CensusPass::HudCover).shaded, 0);
    for (size_t i = 0; i + 3 < scaled.size(); i += 4) {
        if (scaled[i] == 255 && scaled[i + 1] == 0 && scaled[i + 2] == 255) continue;
        ASSERT_EQ(scaled[i], scaled_bare[i]) << "pixel " << i / 4 << " off the panel changed at half scale";
        ASSERT_EQ(scaled[i + 1], scaled_bare[i + 1]) << "pixel " << i / 4;
        ASSERT_EQ(scaled[i + 2], scaled_bare[i + 2]) << "pixel " << i / 4;
    }
    renderer_->set_render_scale(1);
    renderer_->census().set_on(false);
}

// Plain and textured materials, inside the sun's shadow box and far outside it, in one
// frame: each takes a program of its own, and the texture still shows on every textured
// one (a plain program would draw it in its flat colour).
TEST_F(CensusTest, TexturedThingsShowTheirTextureWhateverProgramTheShadowsGiveThem) {
    auto tex = h_.world().assets().get_or_create<engine::Texture>("halves");
    tex->width = 2;
    tex->height = 1;
    tex->rgba = {255, 0, 0, 255, 0, 255, 0, 255};  // red left, green right
    auto& sun = h_.object("Sun");
    sun.transform().set_euler_angles(Vec3(50, 30, 0));
    sun.add_component<engine::Light>().kind = 0;
    auto& rs = h_.object("Settings").add_component<engine::RenderSettings>();
    rs.ambient = Color{1, 1, 1, 1};
    renderer_->set_shadows(true, 256, 12);  // the near boxes inside, the far ones 100 m out
    struct Case {
        Vec3 pos;
        bool textured;
    } cases[] = {{{-2.5f, 0, 0}, true}, {{2.5f, 0, 0}, false}, {{-60, 0, 120}, true}, {{60, 0, 120}, false}};
    for (const Case& c : cases) {
        // Planes facing the camera, 2 m across near, 30 m far.
        auto& o = h_.object("Plane");
        o.transform().set_position(c.pos);
        o.transform().set_euler_angles(Vec3(-90, 0, 0));
        o.transform().set_local_scale(Vec3(c.pos.z > 50 ? 30 : 2));
        auto& r = o.add_component<engine::MeshRenderer>();
        r.mesh = engine::MeshKind::Plane;
        r.material().color = Color{0.5f, 0.5f, 0.5f, 1};
        if (c.textured) r.material().main_texture = "halves";
    }
    draw();
    const auto px = draw();
    EXPECT_EQ(renderer_->stats().unshadowed, 2);
    auto centre_of = [&](Vec3 p) {
        const engine::Camera& cam = *app::Renderer::pick_camera(h_.world());
        engine::Vec4 c = app::Renderer::projection_matrix(cam, float(kW) / kH) * app::Renderer::view_matrix(cam) * engine::Vec4(p, 1);
        return std::pair<int, int>(int((c.x / c.w * 0.5f + 0.5f) * kW), int((c.y / c.w * 0.5f + 0.5f) * kH));
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto [x, y] = centre_of(cases[i].pos);
        ASSERT_TRUE(x > 3 && x < kW - 4 && y > 0 && y < kH) << i;
        const size_t row = static_cast<size_t>(kH - 1 - y) * kW;
        const uint8_t* left = &px[(row + static_cast<size_t>(x - 3)) * 4];
        const uint8_t* right = &px[(row + static_cast<size_t>(x + 3)) * 4];
        // The texture's halves meet at the plane's middle: red one side, green the other.
        const bool halves = (left[0] > left[1]) != (right[0] > right[1]);
        EXPECT_EQ(halves, cases[i].textured) << "box " << i;
        if (!cases[i].textured) {
            EXPECT_NEAR(left[0], left[1], 2) << "plain box " << i << " took a texture";
        }
    }
}

}  // namespace
