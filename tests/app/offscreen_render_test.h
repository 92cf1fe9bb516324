#pragma once
// A test suite that draws small scenes offscreen: one GL context for the suite (SDL's
// offscreen driver over EGL needs no X server), a renderer and a target of W x H a test.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/gl_context.h"
#include "app/render_target.h"
#include "app/renderer.h"
#include "engine/media/media.h"
#include "engine/testing/harness.h"

template <int W, int H>
class OffscreenRenderTest : public ::testing::Test {
protected:
    static constexpr int kW = W, kH = H;
    static void SetUpTestSuite() {
        app::SurfaceOptions o;
        o.width = W;
        o.height = H;
        surface_ = app::GlSurface::open(o, &why_).release();
    }
    static void TearDownTestSuite() {
        delete surface_;
        surface_ = nullptr;
    }
    void SetUp() override {
        // Software GL (Mesa, offscreen) is a declared dependency: no context is a fault.
        ASSERT_NE(surface_, nullptr) << "no GL context: " << why_;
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
