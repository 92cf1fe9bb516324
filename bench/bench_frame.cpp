// The cost of one frame of a scene with a few hundred objects: the world's step
// (behaviours, physics), the drawing into a 1280 x 720 offscreen target (finished on
// the GPU side with glFinish, so the figure is the real cost on software GL), and both.
// GL figures need a context: SDL's offscreen driver (EGL) makes one without X.

#include <benchmark/benchmark.h>

#include <memory>

#include "app/demo_scene.h"
#include "app/gl.h"
#include "bench/offscreen_gl.h"
#include "engine/core/world.h"
#include "game/register.h"

namespace {

struct Scene {
    std::unique_ptr<engine::World> world;
    explicit Scene(int extra_boxes) {
        world = std::make_unique<engine::World>();
        world->log().to_stderr = false;
        world->log().capture = false;
        app::DemoOptions o;
        o.extra_boxes = extra_boxes;
        world->begin_batch();
        app::build_demo_scene(*world, o);
        world->end_batch();
        // Let the falling crates settle, as a running level would have.
        for (int i = 0; i < 240; ++i) world->step();
    }
    size_t objects() const { return world->object_count(); }
};

using bench::gl;

void report(benchmark::State& state, const Scene& s, bool drawn) {
    state.counters["objects"] = static_cast<double>(s.objects());
    if (drawn) state.counters["draws"] = gl().renderer->stats().mesh_draws;
}

void BM_FrameStep(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    for (auto _ : state) s.world->step();
    report(state, s, false);
}

void BM_FrameRender(benchmark::State& state) {
    if (!gl().ok()) {
        state.SkipWithError(("no GL context: " + gl().error).c_str());
        return;
    }
    Scene s(static_cast<int>(state.range(0)));
    gl().draw(*s.world);  // first use: shader variants, textures
    for (auto _ : state) gl().draw(*s.world);
    report(state, s, true);
}

void BM_Frame(benchmark::State& state) {
    if (!gl().ok()) {
        state.SkipWithError(("no GL context: " + gl().error).c_str());
        return;
    }
    Scene s(static_cast<int>(state.range(0)));
    gl().draw(*s.world);
    for (auto _ : state) {
        s.world->step();
        gl().draw(*s.world);
    }
    report(state, s, true);
}

void BM_Readback(benchmark::State& state) {
    if (!gl().ok()) {
        state.SkipWithError(("no GL context: " + gl().error).c_str());
        return;
    }
    Scene s(0);
    gl().draw(*s.world);
    for (auto _ : state) benchmark::DoNotOptimize(gl().target.read_rgba());
}

}  // namespace

BENCHMARK(BM_FrameStep)->Arg(0)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRender)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Frame)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Readback)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
