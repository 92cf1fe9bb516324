// What the solid draws change between calls: programs set up and switched, textures
// bound, materials given. Offscreen, like the other draw tests.

#include <gtest/gtest.h>

#include <vector>

#include "app/renderer.h"
#include "engine/media/media.h"
#include "tests/app/offscreen_render_test.h"

namespace {

using engine::Color;
using engine::Vec3;

class RenderStateTest : public OffscreenRenderTest<320, 180> {
protected:
    void SetUp() override {
        OffscreenRenderTest::SetUp();
        if (HasFatalFailure()) return;
        auto& cam = h_.object("Camera");
        cam.transform().set_position(Vec3(0, 0, -10));
        cam.transform().look_at(Vec3(0));
        cam.add_component<engine::Camera>().background = Color{0, 0, 1, 1};
        h_.object("Sun").add_component<engine::Light>().kind = 0;
        h_.world().assets().get_or_create<engine::Texture>("checks")->pattern = "checker";
        h_.world().assets().get_or_create<engine::Texture>("bricks")->pattern = "bricks";
    }
    engine::MeshRenderer& textured(Vec3 pos, const char* texture) {
        auto& r = box(pos, Color{1, 1, 1, 1}, 1);
        r.material().main_texture = texture;
        return r;
    }
    // Middle of the picture, from the top-left (the rows read_rgba gives).
    static Color middle(const std::vector<uint8_t>& px) {
        size_t i = (static_cast<size_t>(kH / 2) * kW + kW / 2) * 4;
        return Color{px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f, 1};
    }
};

// Plain and textured boxes at interleaved distances: the plain ones go first, then each
// texture's, so a frame binds each program and each texture once.
TEST_F(RenderStateTest, EachProgramAndTextureIsTakenUpOncePerFrame) {
    box(Vec3(-3, 0, 0), Color{1, 0, 0, 1}, 1);
    textured(Vec3(-2, 1, 2), "checks");
    box(Vec3(-1, 0, 4), Color{0, 1, 0, 1}, 1);
    textured(Vec3(0, -1, 6), "bricks");
    textured(Vec3(1, 1, 8), "checks");
    box(Vec3(2, 0, 10), Color{0, 0, 1, 1}, 1);
    draw();
    const app::FrameStats& st = renderer_->stats();
    EXPECT_EQ(st.mesh_draws, 6);
    EXPECT_EQ(st.batches, 6);  // a material each
    EXPECT_EQ(st.material_sets, 6);
    EXPECT_EQ(st.programs_set_up, 2);
    EXPECT_EQ(st.program_switches, 2);
    EXPECT_EQ(st.texture_binds, 2);

    // Far past the shadow's box: a third program, for that box alone.
    box(Vec3(0, 0, 300), Color{1, 1, 0, 1}, 40);
    draw();
    EXPECT_EQ(st.unshadowed, 1);
    EXPECT_EQ(st.programs_set_up, 3);
    EXPECT_EQ(st.program_switches, 3);
    EXPECT_EQ(st.texture_binds, 2);
}

TEST_F(RenderStateTest, AFrameOfPlainThingsSetsUpOneProgram) {
    for (int i = 0; i < 3; ++i) box(Vec3(float(i) * 2 - 2, 0, 0), Color{0.3f * float(i), 0.5f, 0.2f, 1}, 1);
    draw();
    EXPECT_EQ(renderer_->stats().programs_set_up, 1);
    EXPECT_EQ(renderer_->stats().program_switches, 1);
    EXPECT_EQ(renderer_->stats().texture_binds, 0);
    EXPECT_EQ(renderer_->stats().material_sets, 3);
}

// A program keeps the material it was last given within a frame, not into the next: a
// colour changed between frames shows.
TEST_F(RenderStateTest, AMaterialChangedBetweenFramesShowsInTheNextFrame) {
    auto& r = box(Vec3(0), Color{1, 0, 0, 1}, 2);
    Color first = middle(draw());
    EXPECT_GT(first.r, first.g + 0.3f);
    r.material().color = Color{0, 1, 0, 1};
    r.material().emission = Color{0, 0, 0.8f, 1};
    Color second = middle(draw());
    EXPECT_GT(second.g, second.r + 0.3f);
    EXPECT_GT(second.b, 0.75f);
    // Given a texture, it takes the textured program in the same frame.
    r.material().main_texture = "checks";
    draw();
    EXPECT_EQ(renderer_->stats().texture_binds, 1);
}

}  // namespace
