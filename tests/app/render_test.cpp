// Draws small scenes offscreen and checks pixels. Skips when no GL context can be made
// (SDL's offscreen driver over EGL needs no X server).

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "app/gl.h"
#include "app/gl_context.h"
#include "app/gl_util.h"
#include "app/ground_mesh.h"
#include "app/render_target.h"
#include "app/renderer.h"
#include "app/ui_draw.h"
#include "engine/media/media.h"
#include "engine/testing/harness.h"
#include "glm/gtc/matrix_transform.hpp"
#include "tests/app/offscreen_render_test.h"

namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

class RenderTest : public OffscreenRenderTest<320, 180> {
protected:
    // Pixel at x, y measured from the bottom-left (the UI's frame).
    static Color at(const std::vector<uint8_t>& px, int x, int y) {
        size_t i = (static_cast<size_t>(kH - 1 - y) * kW + static_cast<size_t>(x)) * 4;
        return Color{px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f, 1};
    }

    engine::Camera& camera(Vec3 pos, Vec3 look, int depth = 0, Color bg = Color{0, 0, 0, 1}) {
        auto& o = h_.object("Camera " + std::to_string(depth));
        o.transform().set_position(pos);
        o.transform().look_at(look);
        auto& c = o.add_component<engine::Camera>();
        c.depth = depth;
        c.background = bg;
        return c;
    }
    void sun(Vec3 euler) {
        auto& o = h_.object("Sun");
        o.transform().set_euler_angles(euler);
        o.add_component<engine::Light>().kind = 0;
    }
    engine::SceneObject& canvas() {
        auto& c = h_.object("Canvas");
        c.add_component<engine::Canvas>();
        return c;
    }
    engine::SceneObject& panel(engine::SceneObject& parent, Vec2 anchor, Vec2 size, Color col) {
        auto& o = h_.object("Panel", &parent);
        auto& rt = o.add_component<engine::RectTransform>();
        rt.anchor_min = rt.anchor_max = rt.pivot = anchor;
        rt.size = size;
        o.add_component<engine::Image>().color = col;
        return o;
    }

    // Screen pixel (from the bottom-left) of a world point seen by `cam`.
    static engine::Vec2 project(const engine::Camera& cam, Vec3 p) {
        engine::Vec4 c = app::Renderer::projection_matrix(cam, float(kW) / kH) * app::Renderer::view_matrix(cam) * engine::Vec4(p, 1);
        return Vec2((c.x / c.w * 0.5f + 0.5f) * kW, (c.y / c.w * 0.5f + 0.5f) * kH);
    }
    static float brightness(Color c) { return (c.r + c.g + c.b) / 3; }
    static bool at_is(const std::vector<uint8_t>& px, int x, int y, Color c) {
        Color p = at(px, x, y);
        return std::abs(p.r - c.r) < 0.02f && std::abs(p.g - c.g) < 0.02f && std::abs(p.b - c.b) < 0.02f;
    }
    static float floor_at(const std::vector<uint8_t>& px, const engine::Camera& cam, Vec3 p) {
        Vec2 s = project(cam, p);
        if (!(s.x >= 0 && s.x < kW && s.y >= 0 && s.y < kH)) {
            ADD_FAILURE() << "(" << p.x << ", " << p.y << ", " << p.z << ") is off the screen";
            return 0;
        }
        return brightness(at(px, int(s.x), int(s.y)));
    }
    // A plane `size` m across, grey enough that the sunlit floor does not saturate (which
    // would hide a shadow's edge).
    void grey_floor(float size = 30) {
        auto& floor = h_.object("Floor");
        floor.transform().set_local_scale(Vec3(size, 1, size));
        auto& fr = floor.add_component<engine::MeshRenderer>();
        fr.mesh = engine::MeshKind::Plane;
        fr.material().color = Color{0.6f, 0.6f, 0.6f, 1};
    }
    // Frames enough for what stopped moving to count as standing still.
    static constexpr int kSettle = app::StillTracker::kStillFrames + 2;
    // Draws `frames` frames; whether the still shadow map was drawn again in any.
    bool redrawn_within(int frames) {
        bool any = false;
        for (int i = 0; i < frames; ++i) {
            draw();
            any |= renderer_->stats().still_redrawn;
        }
        return any;
    }
};

TEST_F(RenderTest, ALitBoxInFrontOfTheCameraOverItsBackground) {
    camera(Vec3(0, 0, -6), Vec3(0, 0, 0), 0, Color{0, 0, 1, 1});
    box(Vec3(0), Color{1, 0, 0, 1});
    sun(Vec3(0, 0, 0));  // shining along +Z, onto the face the camera sees
    auto px = draw();
    Color mid = at(px, kW / 2, kH / 2);
    EXPECT_GT(mid.r, 0.8f);
    EXPECT_LT(mid.g, 0.2f);
    Color corner = at(px, 2, 2);
    EXPECT_LT(corner.r, 0.05f);
    EXPECT_GT(corner.b, 0.95f);
    EXPECT_EQ(renderer_->stats().mesh_draws, 1);
    // +X is to the right on screen: a box moved right leaves the centre.
    h_.world().find_object("Box")->transform().set_position(Vec3(2.5f, 0, 0));
    px = draw();
    EXPECT_GT(at(px, kW / 2, kH / 2).b, 0.95f);
    EXPECT_GT(at(px, kW * 3 / 4, kH / 2).r, 0.5f);
}

TEST_F(RenderTest, TheEnabledCameraWithTheHighestDepthDraws) {
    camera(Vec3(0, 0, -6), Vec3(0, 0, 0), 0, Color{0, 0, 1, 1});
    auto& away = camera(Vec3(0, 0, -6), Vec3(0, 0, -20), 3, Color{0, 1, 0, 1});
    box(Vec3(0), Color{1, 0, 0, 1});
    sun(Vec3(0));
    EXPECT_GT(at(draw(), kW / 2, kH / 2).g, 0.95f);  // the looking-away camera: background
    away.enabled = false;
    EXPECT_GT(at(draw(), kW / 2, kH / 2).r, 0.8f);
}

TEST_F(RenderTest, DisabledOrInactiveRenderersAndTransparentColours) {
    camera(Vec3(0, 0, -6), Vec3(0, 0, 0), 0, Color{0, 0, 0, 1});
    auto& r = box(Vec3(0), Color{1, 1, 1, 1});
    sun(Vec3(0));
    r.enabled = false;
    EXPECT_LT(at(draw(), kW / 2, kH / 2).r, 0.05f);
    r.enabled = true;
    r.scene_object().set_active(false);
    EXPECT_LT(at(draw(), kW / 2, kH / 2).r, 0.05f);
    r.scene_object().set_active(true);
    r.material().color = Color{1, 1, 1, 0.5f};
    Color half = at(draw(), kW / 2, kH / 2);
    EXPECT_GT(half.r, 0.3f);
    EXPECT_LT(half.r, 0.7f);
    EXPECT_EQ(renderer_->stats().transparent_draws, 1);
}

TEST_F(RenderTest, TextureOffsetMovesTheMainTexture) {
    camera(Vec3(0, 0, -3), Vec3(0, 0, 0), 0);
    auto tex = h_.world().assets().get_or_create<engine::Texture>("halves");
    tex->width = 2;
    tex->height = 1;
    tex->rgba = {255, 0, 0, 255, 0, 255, 0, 255};  // red left, green right
    auto& o = h_.object("Quad");
    o.transform().set_euler_angles(Vec3(-90, 0, 0));  // the plane faces the camera (-Z)
    o.transform().set_local_scale(Vec3(4, 1, 4));
    auto& r = o.add_component<engine::MeshRenderer>();
    r.mesh = engine::MeshKind::Plane;
    r.material().main_texture = "halves";
    r.material().emission = Color{0, 0, 0, 1};
    auto& rs = h_.object("Settings").add_component<engine::RenderSettings>();
    rs.ambient = Color{1, 1, 1, 1};
    auto px = draw();
    Color left = at(px, kW / 2 - 30, kH / 2), right = at(px, kW / 2 + 30, kH / 2);
    EXPECT_NE(left.r > left.g, right.r > right.g);  // two halves
    r.material().set_texture_offset("_MainTex", Vec2(0.5f, 0));
    auto moved = draw();
    EXPECT_NEAR(at(moved, kW / 2 - 30, kH / 2).r, right.r, 0.15f);
    EXPECT_NEAR(at(moved, kW / 2 + 30, kH / 2).r, left.r, 0.15f);
    // An unknown texture name draws plain and says so once.
    r.material().main_texture = "nowhere";
    draw();
    draw();
    EXPECT_EQ(h_.log().count(engine::LogLevel::Warning, "\"nowhere\""), 1u);
}

TEST_F(RenderTest, UiImagesFillAndSitWhereTheirAnchorsSay) {
    auto& c = canvas();
    panel(c, Vec2(0, 0), Vec2(100, 40), Color{1, 0, 0, 1});  // bottom-left
    auto& bar = panel(c, Vec2(1, 1), Vec2(100, 40), Color{0, 1, 0, 1});  // top-right
    auto& img = *bar.get_component<engine::Image>();
    img.fill_method = engine::FillMethod::Horizontal;
    img.set_fill_amount(0.5f);
    auto px = draw();
    EXPECT_GT(at(px, 10, 10).r, 0.95f);
    EXPECT_LT(at(px, 150, 10).r, 0.15f);  // the clear colour without a camera
    EXPECT_GT(at(px, kW - 90, kH - 10).g, 0.95f);  // left half of the bar is filled
    EXPECT_LT(at(px, kW - 10, kH - 10).g, 0.15f);  // right half is not
    img.set_fill_amount(0);
    EXPECT_LT(at(draw(), kW - 90, kH - 10).g, 0.15f);
    EXPECT_EQ(renderer_->stats().had_camera, false);
}

TEST_F(RenderTest, TextDrawsInsideItsRect) {
    auto& c = canvas();
    auto& o = h_.object("Label", &c);
    auto& rt = o.add_component<engine::RectTransform>();
    rt.anchor_min = rt.anchor_max = rt.pivot = Vec2(0.5f);
    rt.size = Vec2(200, 60);
    auto& t = o.add_component<engine::Text>();
    t.text = "MMMM";
    t.font_size = 40;
    t.color = Color{1, 1, 0, 1};
    auto px = draw();
    int lit = 0, outside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            bool on = at(px, x, y).r > 0.5f;
            bool in = x >= 60 && x < 260 && y >= 60 && y < 120;
            lit += on && in;
            outside += on && !in;
        }
    EXPECT_GT(lit, 500);
    EXPECT_EQ(outside, 0);
    t.text.clear();
    px = draw();
    EXPECT_LT(at(px, kW / 2, kH / 2).r, 0.15f);
}

// The batch keeps one draw for every run of one texture: plain colours and soft discs
// join the open run, a new texture starts another. Each quad overlaps the one before, so
// a run drawn out of order shows in the overlaps.
TEST_F(RenderTest, TheUiBatchDrawsInOrderInOneCallPerTexture) {
    const unsigned char white[4] = {255, 255, 255, 255}, red[4] = {200, 0, 0, 255};
    const unsigned plain = app::make_texture(1, 1, white, true, false), tex = app::make_texture(1, 1, red, true, false);
    // A distance texture that is inside the glyph everywhere: text draws its own colour.
    const unsigned glyph = app::make_texture(1, 1, white, true, false);
    app::QuadBatch b;
    std::string e;
    ASSERT_TRUE(b.init(&e)) << e;
    b.set_plain_texture(plain);
    struct Piece {
        unsigned texture;
        app::BatchMode mode;
        Color colour;
        Color seen;  // in the part no later piece covers
    };
    const Color green{0, 1, 0, 1}, blue{0, 0, 1, 1}, yellow{1, 1, 0, 1}, magenta{1, 0, 1, 1}, one{1, 1, 1, 1};
    const Color texel{200 / 255.0f, 0, 0, 1};
    const Piece pieces[] = {
        {plain, app::BatchMode::Textured, green, green},         // plain: opens the run
        {tex, app::BatchMode::Textured, one, texel},             // the run takes this texture
        {plain, app::BatchMode::Textured, blue, blue},           // plain again, same run
        {plain, app::BatchMode::SoftDisc, yellow, yellow},       // a disc, same run
        {glyph, app::BatchMode::DistanceText, magenta, magenta},  // a second run
        {tex, app::BatchMode::Textured, one, texel},             // a third
    };
    // Pieces 40 px wide, 20 px apart: each covers the right half of the one before.
    auto place = [](size_t i) {
        const float x = 20 + 20 * static_cast<float>(i);
        return app::Rect{Vec2(x, 60), Vec2(x + 40, 100)};
    };
    target_.bind();
    app::gl::Viewport(0, 0, kW, kH);
    app::gl::ClearColor(0, 0, 0, 1);
    app::gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    app::gl::Disable(GL_DEPTH_TEST);
    app::gl::Enable(GL_BLEND);
    app::gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    b.begin(glm::ortho(0.0f, float(kW), 0.0f, float(kH)));
    for (size_t i = 0; i < std::size(pieces); ++i) {
        b.use(pieces[i].texture, pieces[i].mode);
        b.rect(place(i), Vec2(0), Vec2(1), pieces[i].colour);
    }
    b.flush();
    app::gl::Disable(GL_BLEND);
    EXPECT_EQ(b.draws(), 3);
    EXPECT_EQ(b.quads_drawn(), 6);
    const auto px = target_.read_rgba();
    for (size_t i = 0; i < std::size(pieces); ++i) {
        // The left half of each piece is its own; the last piece is wholly its own. The
        // disc is looked at near its centre, where it is opaque.
        const app::Rect r = place(i);
        const int x = i == 3 ? int(r.min.x + 18) : int(r.min.x + 10), y = 80;
        const Color c = at(px, x, y), want = pieces[i].seen;
        EXPECT_NEAR(c.r, want.r, 0.03f) << "piece " << i;
        EXPECT_NEAR(c.g, want.g, 0.03f) << "piece " << i;
        EXPECT_NEAR(c.b, want.b, 0.03f) << "piece " << i;
    }
    // Nothing is queued after a flush, and a new texture with nothing queued draws nothing.
    b.reset_count();
    b.use(tex, app::BatchMode::Textured);
    b.flush();
    EXPECT_EQ(b.draws(), 0);
    app::gl::DeleteTextures(1, &plain);
    app::gl::DeleteTextures(1, &tex);
    app::gl::DeleteTextures(1, &glyph);
}

TEST_F(RenderTest, SkyFogAndParticlesDrawWithoutFaults) {
    camera(Vec3(0, 1, -6), Vec3(0, 1, 0), 0, Color{0, 0, 0, 1});
    auto& rs = h_.object("Settings").add_component<engine::RenderSettings>();
    rs.skybox = std::make_shared<engine::Material>();
    rs.skybox->color = Color{0.2f, 0.4f, 0.9f, 1};
    rs.fog = true;
    auto& ps = h_.object("Smoke").add_component<engine::ParticleSystem>();
    ps.rate = 60;
    h_.object("Flag").add_component<engine::SpriteRenderer>();
    for (int i = 0; i < 30; ++i) {
        h_.step();
        draw();
    }
    auto px = draw();
    Color top = at(px, kW / 2, kH - 2);
    EXPECT_GT(top.b, 0.5f);  // the sky, not the black clear colour
    EXPECT_GT(renderer_->stats().billboards, 10);
    ps.stop();
    for (int i = 0; i < 240; ++i) {
        h_.step();
        draw();
    }
    EXPECT_EQ(renderer_->stats().billboards, 1);  // the sprite alone once the smoke died
}

// Puffs behind the camera, or too far off to make a pixel, cost nothing: a snowfall is
// thousands of flakes and only those in view are drawn.
TEST_F(RenderTest, OnlyPuffsInViewAndBigEnoughAreDrawn) {
    camera(Vec3(0, 1, 0), Vec3(0, 1, 10));
    struct Case {
        const char* what;
        Vec3 at;
        float size;
        bool drawn;
    } cases[] = {
        {"ahead", {0, 0, 6}, 0.3f, true},
        {"behind the camera", {0, 0, -6}, 0.3f, false},
        {"ahead, but a speck at 400 m", {0, 0, 400}, 0.05f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& o = h_.object(c.what);
        o.transform().set_position(c.at);
        auto& ps = o.add_component<engine::ParticleSystem>();
        ps.rate = 60;
        ps.size = c.size;
        for (int i = 0; i < 20; ++i) {
            h_.step();
            draw();
        }
        EXPECT_EQ(renderer_->stats().billboards > 0, c.drawn);
        o.set_active(false);
    }
    // Running the effects on without drawing fills them as drawing would.
    auto& o = h_.object("Later");
    o.transform().set_position(Vec3(0, 0, 6));
    o.add_component<engine::ParticleSystem>().rate = 60;
    renderer_->advance_effects(h_.world(), 1.0f);
    draw();
    EXPECT_GT(renderer_->stats().billboards, 20);
}

// A box held up over a floor, the sun straight above: its shadow lies on the floor
// under it, with a soft edge; without shadows the floor there is as bright as elsewhere.
TEST_F(RenderTest, ABoxLitFromAboveShadowsTheFloorUnderIt) {
    auto& cam = camera(Vec3(0, 7, -9), Vec3(0, 0, 0), 0, Color{0, 0, 1, 1});
    grey_floor();
    box(Vec3(0, 2.5f, 0), Color{1, 0, 0, 1}, 2);
    sun(Vec3(90, 0, 0));
    renderer_->set_shadows(true, 512, 12);
    Vec2 under = project(cam, Vec3(0, 0, 0)), beside = project(cam, Vec3(3.5f, 0, 0));
    auto px = draw();
    float dark = brightness(at(px, int(under.x), int(under.y)));
    float lit = brightness(at(px, int(beside.x), int(beside.y)));
    EXPECT_LT(dark, lit * 0.7f) << "no shadow under the box";
    // Shade keeps some of the sun: the floor there stays readable.
    EXPECT_GT(dark, lit * 0.3f) << "shade as black as night";
    EXPECT_GT(lit, 0.5f);
    EXPECT_GT(renderer_->stats().shadow_casters, 0);
    // Across the edge (the shadow is 2 m wide, x -1..1) the floor goes from shaded to
    // lit through shades between: filtered, not a hard step.
    int between = 0;
    for (float x = 0.6f; x < 1.4f; x += 0.01f) {
        Vec2 p = project(cam, Vec3(x, 0, 0));
        float b = brightness(at(px, int(p.x), int(p.y)));
        between += b > dark + 0.15f * (lit - dark) && b < lit - 0.15f * (lit - dark);
    }
    EXPECT_GT(between, 0) << "hard shadow edge";
    renderer_->set_shadows(false);
    px = draw();
    EXPECT_NEAR(brightness(at(px, int(under.x), int(under.y))), lit, 0.05f);
    EXPECT_EQ(renderer_->stats().shadow_casters, 0);
}

TEST_F(RenderTest, OutOfViewRenderersAreSkippedAndSameMaterialsShareADrawCall) {
    camera(Vec3(0, 0, -10), Vec3(0, 0, 0), 0);
    sun(Vec3(0));
    auto shared = std::make_shared<engine::Material>();
    for (int i = 0; i < 5; ++i) box(Vec3(float(i) - 2, 0, 0), Color{1, 1, 1, 1}, 0.5f).set_material(shared);
    box(Vec3(0, 0, -30), Color{1, 0, 0, 1});  // behind the camera
    box(Vec3(0, 2, 0), Color{0, 1, 0, 1});    // its own material
    draw();
    const auto& st = renderer_->stats();
    EXPECT_EQ(st.mesh_draws, 6);
    EXPECT_EQ(st.culled, 1);
    EXPECT_EQ(st.batches, 2);
}

// The 3D view drawn at half size still fills the target; the UI keeps sharp edges.
TEST_F(RenderTest, RenderScaleShrinksTheViewButNotTheUi) {
    camera(Vec3(0, 0, -6), Vec3(0, 0, 0), 0, Color{0, 0, 1, 1});
    box(Vec3(0), Color{1, 0, 0, 1});
    sun(Vec3(0));
    auto& c = canvas();
    panel(c, Vec2(0, 0), Vec2(101, 41), Color{0, 1, 0, 1});
    for (float scale : {1.0f, 0.5f, 0.0f}) {
        renderer_->set_render_scale(scale);
        auto px = draw();
        SCOPED_TRACE(scale);
        EXPECT_GT(at(px, kW / 2, kH / 2).r, 0.8f);
        EXPECT_GT(at(px, kW - 3, kH - 3).b, 0.9f);
        EXPECT_GT(at(px, 100, 40).g, 0.95f);
        EXPECT_LT(at(px, 101, 40).g, 0.05f);
    }
    EXPECT_FLOAT_EQ(renderer_->render_scale(), 0.25f);
}

// What stands still is kept in a shadow map of its own; it is drawn again when what it
// holds or its box changes, and not while the camera moves a little or time passes.
TEST_F(RenderTest, TheStillShadowMapIsDrawnAgainOnlyWhenWhatItHoldsOrItsBoxChanges) {
    auto& cam = camera(Vec3(0, 7, -9), Vec3(0, 0, 0), 0, Color{0, 0, 1, 1});
    grey_floor();
    auto& first = box(Vec3(-2, 2.5f, 0), Color{1, 0, 0, 1}, 1.5f);
    sun(Vec3(90, 0, 0));
    auto& light = h_->find_first<engine::Light>()->transform();
    renderer_->set_shadows(true, 512, 12);
    draw();
    ASSERT_TRUE(redrawn_within(kSettle)) << "what stands still never went into its map";
    ASSERT_FALSE(redrawn_within(kSettle));
    engine::MeshRenderer* added = nullptr;
    struct Case {
        const char* what;
        std::function<void()> change;
        bool at_once, later;
        std::optional<Vec3> dark, lit;  // floor points in and out of a shadow on the first frame
    } cases[] = {
        {"nothing changes", [] {}, false, false, {}, {}},
        {"the camera moves a metre", [&] { cam.transform().translate(Vec3(1, 0, 0)); }, false, false, {}, {}},
        {"a caster is added", [&] { added = &box(Vec3(2, 2.5f, 0), Color{0, 1, 0, 1}, 1.5f); }, false, true, Vec3(2, 0, 0), {}},
        // It leaves the map at once and joins it again once it has stood for a while.
        {"a still caster moves", [&] { first.transform().translate(Vec3(0, 0, 1.5f)); }, true, true, Vec3(-2, 0, 1.9f),
         Vec3(-2, 0, -0.5f)},
        {"a caster is removed", [&] { h_->destroy(added->scene_object()); h_.step(); }, true, false, {}, Vec3(2, 0, 0)},
        // Past the still map's margin (128 texels of 4.7 cm), the still box kept in it.
        {"the camera moves 8 m", [&] { cam.transform().translate(Vec3(8, 0, 0)); }, true, false, {}, {}},
        {"the light turns", [&] { light.set_euler_angles(Vec3(70, 20, 0)); }, true, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        auto px = draw();
        EXPECT_EQ(renderer_->stats().still_redrawn, c.at_once);
        float open = c.dark || c.lit ? floor_at(px, cam, Vec3(0, 0, -4)) : 0;
        if (c.dark) {
            EXPECT_LT(floor_at(px, cam, *c.dark), open * 0.7f) << "no shadow where it stands";
        }
        if (c.lit) {
            EXPECT_NEAR(floor_at(px, cam, *c.lit), open, 0.05f) << "a shadow left behind";
        }
        EXPECT_EQ(redrawn_within(kSettle), c.later);
    }
}

// A moving caster's shadow is where the caster is on every frame, and its moves do not
// draw the still map again: a rigid body's parts never join it; something a script moves
// leaves it once, when it starts.
TEST_F(RenderTest, AMovingCastersShadowFollowsItEveryFrame) {
    // From high above, so no box stands between the camera and a shadow beside a box.
    auto& cam = camera(Vec3(0, 20, -1), Vec3(0, 0, 0), 0, Color{0, 0, 1, 1});
    grey_floor();
    // The sun 45 degrees up in the west: a box's shadow falls its height east of it.
    sun(Vec3(45, 90, 0));
    box(Vec3(-4, 1.2f, 3), Color{1, 0, 0, 1}, 1);
    auto& body = box(Vec3(-3, 1.2f, 0), Color{0, 1, 0, 1}, 1);
    body.scene_object().add_component<engine::RigidBody>();
    auto& scripted = box(Vec3(-3, 1.2f, -3), Color{0, 1, 1, 1}, 1);
    renderer_->set_shadows(true, 512, 20);
    redrawn_within(kSettle);
    int redraws = 0;
    for (int f = 1; f <= 12; ++f) {
        SCOPED_TRACE(f);
        float x = -3 + 0.5f * static_cast<float>(f);
        body.transform().set_position(Vec3(x, 1.2f, 0));
        scripted.transform().set_position(Vec3(x, 1.2f, -3));
        auto px = draw();
        redraws += renderer_->stats().still_redrawn;
        EXPECT_EQ(renderer_->stats().moving_casters, 2);
        float open = floor_at(px, cam, Vec3(-4, 0, -1.5f));
        for (float z : {0.0f, -3.0f}) {
            EXPECT_LT(floor_at(px, cam, Vec3(x + 1.2f, 0, z)), open * 0.7f) << "no shadow beside the mover at z " << z;
            // In the shadow four frames ago.
            if (f >= 4) {
                EXPECT_NEAR(floor_at(px, cam, Vec3(x - 0.8f, 0, z)), open, 0.05f) << "a shadow left behind at z " << z;
            }
        }
        EXPECT_LT(floor_at(px, cam, Vec3(-2.8f, 0, 3)), open * 0.7f) << "the still box's shadow";
    }
    EXPECT_EQ(redraws, 1);
}

// The shadow map's program reads no material and draws both faces: casters of one mesh
// share a call whatever their colours, and a mirrored one still throws its shadow.
TEST_F(RenderTest, CastersOfOneMeshShareAShadowCallWhateverTheirMaterials) {
    auto& cam = camera(Vec3(0, 20, -1), Vec3(0, 0, 0), 0, Color{0, 0, 1, 1});
    grey_floor();
    sun(Vec3(45, 90, 0));  // shadows fall a box's height east of it
    const Color colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}};
    const float zs[] = {-4.5f, -1.5f, 1.5f, 4.5f};
    for (int i = 0; i < 4; ++i) {
        auto& b = box(Vec3(-3, 1.2f, zs[i]), colours[i], 1);
        b.scene_object().add_component<engine::RigidBody>();  // moving: drawn into the map each frame
        if (i == 3) b.transform().set_local_scale(Vec3(-1, 1, 1));
    }
    renderer_->set_shadows(true, 512, 20);
    auto px = draw();
    EXPECT_EQ(renderer_->stats().moving_casters, 4);
    EXPECT_EQ(renderer_->stats().shadow_calls - (renderer_->stats().still_redrawn ? 1 : 0), 1);
    const float open = floor_at(px, cam, Vec3(-4.5f, 0, 0));
    for (float z : zs) EXPECT_LT(floor_at(px, cam, Vec3(-1.8f, 0, z)), open * 0.7f) << "no shadow beside the box at z " << z;
}

// The kept map copied under the live box gives the picture drawing every caster into the
// live box each frame gives, with the box off the still map's centre and a slanting sun.
TEST_F(RenderTest, KeptStillShadowsLookAsIfEveryCasterWereDrawnEachFrame) {
    auto& cam = camera(Vec3(0, 7, -9), Vec3(0, 0, 0), 0, Color{0, 0, 1, 1});
    grey_floor();
    box(Vec3(-3, 1, 0), Color{1, 0, 0, 1}, 1);
    box(Vec3(0, 3, 2), Color{0, 1, 0, 1}, 2);
    box(Vec3(3, 0.5f, -1), Color{1, 1, 0, 1}, 1);
    // A slope and no curved mesh: those draw coarse when small, but whole into the still map.
    box(Vec3(1, 1.5f, -2), Color{1, 1, 1, 1}, 0.8f).mesh = engine::MeshKind::Wedge;
    sun(Vec3(55, 30, 0));
    renderer_->set_shadows(true, 512, 12);
    redrawn_within(kSettle);
    cam.transform().translate(Vec3(2.3f, 0, 1.1f));
    auto kept = draw();
    ASSERT_FALSE(renderer_->stats().still_redrawn);
    ASSERT_EQ(renderer_->stats().moving_casters, 0);
    int casters = renderer_->stats().shadow_casters;
    renderer_->set_still_shadows(false);
    auto each = draw();
    EXPECT_EQ(renderer_->stats().moving_casters, casters);
    renderer_->set_shadows(false);
    auto none = draw();
    int differ = 0, shaded = 0;
    for (size_t i = 0; i < kept.size(); i += 4) {
        int d = 0, s = 0;
        for (size_t c = 0; c < 3; ++c) {
            d = std::max(d, std::abs(int(kept[i + c]) - int(each[i + c])));
            s = std::max(s, std::abs(int(kept[i + c]) - int(none[i + c])));
        }
        differ += d > 2;
        shaded += s > 20;
    }
    EXPECT_GT(shaded, kW * kH / 100) << "too little shadow to compare";
    EXPECT_EQ(differ, 0);
}

// The map reaches past the box shadows show in (so that box can move without the
// still casters being drawn again), but shadows still end at that box's rim as they did.
TEST_F(RenderTest, ShadowsEndAtTheLiveBoxEvenWhereTheMapReachesFurther) {
    auto& cam = camera(Vec3(0, 12, -20), Vec3(0, 0, -12), 0, Color{0, 0, 1, 1});
    grey_floor(60);
    sun(Vec3(90, 0, 0));
    // 8 m either side of the focus, the map 128 texels (4 m) further.
    renderer_->set_shadows(true, 512, 8);
    const Vec3 focus = app::shadow_focus(cam.transform().position(), cam.transform().forward(), 8);
    // Small boxes held up, so the camera sees the floor right under them.
    box(Vec3(focus.x + 4, 3, focus.z), Color{1, 0, 0, 1}, 0.5f);
    box(Vec3(focus.x - 9.5f, 1, focus.z), Color{1, 0, 0, 1}, 0.5f);
    redrawn_within(kSettle);
    auto px = draw();
    ASSERT_EQ(renderer_->stats().shadow_casters, 2) << "both boxes in the map";
    // The far box cannot be shadowed: drawn by the program without the lookup.
    EXPECT_EQ(renderer_->stats().unshadowed, 1);
    float open = floor_at(px, cam, Vec3(focus.x, 0, focus.z));
    EXPECT_LT(floor_at(px, cam, Vec3(focus.x + 4, 0, focus.z)), open * 0.7f) << "no shadow inside the box";
    EXPECT_NEAR(floor_at(px, cam, Vec3(focus.x - 9.5f, 0, focus.z)), floor_at(px, cam, Vec3(focus.x - 9.5f, 0, focus.z + 1)), 0.02f)
        << "a shadow past the box's rim";
}

// The ground's blocks out of view are left out of its draws, those in view all drawn
// (no hole where the background would show through), and a block that comes back into
// view is drawn again as it was.
TEST_F(RenderTest, GroundBlocksOutOfViewLeftOutAndDrawnAgainWhenBack) {
    const Color bg{1, 0, 1, 1};
    auto& cam = camera(Vec3(64, 6, 64), Vec3(120, 0, 120), 0, bg);
    sun(Vec3(50, 30, 0));
    auto& ground = h_.object("Ground");
    auto& t = ground.add_component<engine::Terrain>();
    t.columns = t.rows = 2 * app::kTerrainTileCells + 1;
    t.spacing = 2;
    t.material = std::make_shared<engine::Material>();
    t.material->color = Color{0.3f, 0.6f, 0.3f, 1};
    for (int r = 0; r < t.rows; ++r)
        for (int c = 0; c < t.columns; ++c) t.heights.push_back(int(40 * std::sin(c * 0.7) * std::cos(r * 0.5)));
    size_t all = 0;
    for (const auto& p : app::terrain_detail(t).fine) all += p.data.indices.size() / 3;
    auto look = [&](Vec3 at) {
        cam.transform().look_at(at);
        auto px = draw();
        // Every pixel under the horizon is ground.
        int holes = 0;
        for (int y = 0; y < kH / 3; ++y)
            for (int x = 0; x < kW; ++x) holes += at_is(px, x, y, bg);
        EXPECT_EQ(holes, 0) << "background through the ground";
        return std::pair{px, renderer_->stats().triangles};
    };
    const auto [ahead, ahead_tris] = look(Vec3(120, 0, 120));
    EXPECT_LT(ahead_tris, long(all) * 3 / 4) << "blocks behind the eye drawn";
    const auto [aside, aside_tris] = look(Vec3(120, 0, 40));
    EXPECT_NE(aside_tris, ahead_tris);
    const auto [again, again_tris] = look(Vec3(120, 0, 120));
    EXPECT_EQ(again_tris, ahead_tris);
    EXPECT_EQ(again, ahead) << "the same view drawn differently on coming back";
}

// A road's stretch wholly out of view still throws its shadow into the view: a tall
// barrier beside the road, a low sun behind it, and the camera looking down at the
// floor far out in the barrier's shadow.
TEST_F(RenderTest, ARoadStretchOutOfViewStillShadowsWhatIsInView) {
    auto& cam = camera(Vec3(0, 2, -14), Vec3(0, 0, -13.95f), 0, Color{0, 0, 1, 1});
    grey_floor(200);
    auto& road = h_.object("Road").add_component<engine::RoadSpline>();
    road.points = {Vec3(-80, 0, 0), Vec3(0, 0, 0), Vec3(80, 0, 0)};
    road.barriers = {{-1, 0, 1e9f}};
    road.barrier_height = 8;
    ASSERT_EQ(road.fault(), "");
    for (Vec3 p : engine::road_geometry(road).barriers.positions) ASSERT_GT(p.z, 3.5f) << "the barrier on the far side";
    // Shining toward -Z, 20 degrees down: the barrier's shadow reaches 22 m across.
    sun(Vec3(20, 180, 0));
    renderer_->set_shadows(true, 1024, 30);
    const float shaded = floor_at(draw(), cam, Vec3(0, 0, -14));
    road.barriers.clear();
    road.changed();
    const float lit = floor_at(draw(), cam, Vec3(0, 0, -14));
    EXPECT_GT(lit, 0.3f);
    EXPECT_LT(shaded, lit * 0.85f) << "the barrier out of view threw no shadow";
}

}  // namespace
