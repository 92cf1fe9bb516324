#pragma once
// A test suite that draws offscreen: one GL context of W x H for the whole suite (SDL's
// offscreen driver over EGL needs no X server).

#include <gtest/gtest.h>

#include <string>

#include "app/gl_context.h"

template <int W, int H>
class OffscreenSurfaceTest : public ::testing::Test {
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
    }

    inline static app::GlSurface* surface_ = nullptr;
    inline static std::string why_;
};
