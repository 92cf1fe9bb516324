#pragma once
// A test suite that draws small scenes offscreen: the suite's GL context, and a renderer
// and a target of W x H a test.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/render_target.h"
#include "app/renderer.h"
#include "engine/media/media.h"
#include "engine/testing/harness.h"
#include "tests/app/offscreen_surface_test.h"

template <int W, int H>
class OffscreenRenderTest : public OffscreenSurfaceTest<W, H> {
protected:
    void SetUp() override {
        OffscreenSurfaceTest<W, H>::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        renderer_ = std::make_unique<app::Renderer>(h_.log());
        std::string e;
        ASSERT_TRUE(renderer_->init(&e)) << e;
        ASSERT_TRUE(target_.resize(W, H));
    }
    void TearDown() override { renderer_.reset(); }

    // Draws a frame and returns the pixels (rows from the top).
    std::vector<uint8_t> draw() {
        target_.bind();
        renderer_->render(h_.world(), W, H);
        return target_.read_rgba();
    }
    engine::MeshRenderer& box(engine::Vec3 pos, engine::Color c, float size = 2) {
        auto& o = h_.object("Box");
        o.transform().set_position(pos);
        o.transform().set_local_scale(engine::Vec3(size));
        auto& r = o.add_component<engine::MeshRenderer>();
        r.mesh = engine::MeshKind::Box;
        r.material().color = c;
        return r;
    }

    inline static app::GlSurface* surface_ = nullptr;
    inline static std::string why_;
    engine::testing::Harness h_;
    std::unique_ptr<app::Renderer> renderer_;
    app::RenderTarget target_;
};
