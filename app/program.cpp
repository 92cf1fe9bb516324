#include "app/program.h"

#include <cstdio>

#include "app/gl_context.h"
#include "app/render_target.h"
#include "app/renderer.h"

namespace app {

namespace {

int run_headless(Runner& runner) {
    const Options& o = runner.settings().options;
    engine::Log& log = runner.world().log();
    if (o.screenshot.empty()) {
        runner.run_headless();
        std::printf("%s\n", runner.summary().c_str());
        return 0;
    }
    std::string err;
    SurfaceOptions so;
    so.width = o.width;
    so.height = o.height;
    auto surface = GlSurface::open(so, &err);
    std::unique_ptr<Renderer> renderer;
    RenderTarget target;
    if (surface) {
        renderer = std::make_unique<Renderer>(log);
        if (!renderer->init(&err)) renderer.reset();
    }
    if (!renderer || !target.resize(o.width, o.height)) {
        log.error("--screenshot: no GL context for drawing (" + (err.empty() ? std::string("render target refused") : err) + ")");
        renderer.reset();
        runner.run_headless();
        std::printf("%s\n", runner.summary().c_str());
        return 1;
    }
    int64_t total = o.frames ? *o.frames : runner.settings().default_frame_limit;
    while (!runner.finished()) {
        runner.frame();
        if (runner.frames_run() > total - kScreenshotWarmupFrames || runner.finished()) {
            target.bind();
            renderer->render(runner.world(), target.width(), target.height());
        }
    }
    if (runner.frames_run() == 0) {
        target.bind();
        renderer->render(runner.world(), target.width(), target.height());
    }
    std::vector<uint8_t> px = target.read_rgba();
    if (!write_png(o.screenshot, target.width(), target.height(), px, &err)) {
        log.error("--screenshot: " + err);
        return 1;
    }
    log.info("screenshot: \"" + o.screenshot + "\" (" + std::to_string(target.width()) + "x" + std::to_string(target.height()) + ")");
    std::printf("%s\n", runner.summary().c_str());
    return 0;
}

}  // namespace

int run_program(RunnerSettings settings) {
    Runner runner(std::move(settings));
    if (!runner.start()) return 2;
    return run_headless(runner);
}

}  // namespace app
