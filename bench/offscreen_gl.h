#pragma once
// A GL context without a window (SDL's offscreen driver over EGL), a renderer and a
// 1280 x 720 target, for the benchmarks that draw. `draw` ends with glFinish, so the
// figure is the real cost on software GL.

#include <memory>
#include <string>

#include "app/gl.h"
#include "app/gl_context.h"
#include "app/render_target.h"
#include "app/renderer.h"
#include "engine/core/world.h"

namespace bench {

constexpr int kW = 1280, kH = 720;

struct OffscreenGl {
    std::unique_ptr<app::GlSurface> surface;
    std::unique_ptr<app::Renderer> renderer;
    app::RenderTarget target;
    engine::Log log;
    std::string error;
    OffscreenGl() {
        log.to_stderr = false;
        app::SurfaceOptions o;
        o.width = kW;
        o.height = kH;
        surface = app::GlSurface::open(o, &error);
        if (!surface) return;
        renderer = std::make_unique<app::Renderer>(log);
        if (!renderer->init(&error) || !target.resize(kW, kH)) renderer.reset();
    }
    ~OffscreenGl() { renderer.reset(); }
    bool ok() const { return static_cast<bool>(renderer); }
    void draw(engine::World& w) {
        target.bind();
        renderer->render(w, kW, kH);
        app::gl::Finish();
    }
};

/// The one context of the program, made on first use.
inline OffscreenGl& gl() {
    static OffscreenGl g;
    return g;
}

}  // namespace bench
