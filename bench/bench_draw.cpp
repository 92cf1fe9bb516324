// The heaviest view of the shipped game drawn at 1280 x 720 with the sun's shadows, side
// by side with the fill limit of the same GL: clearing the target and drawing one
// full-screen textured quad. Each draw ends with glFinish, so the figure is the real
// cost on software GL. The heaviest view is found once: every level of the first
// mission is played 4 s in by the autopilot and the one that draws the most wins.

#include <benchmark/benchmark.h>

#include <memory>

#include "app/gl.h"
#include "app/gl_util.h"
#include "app/runner.h"
#include "bench/offscreen_gl.h"
#include "engine/store/store.h"
#include "engine/ui/ui.h"

namespace {

using bench::gl;

std::unique_ptr<app::Runner> play_level(int level) {
    app::RunnerSettings s;
    s.options.headless = true;
    s.options.autopilot = true;
    s.options.scene = "gameplay";
    s.options.level = level;
    s.options.mission = 0;
    s.content_dir = std::string(FIELDHAUL_SOURCE_DIR) + "/content";
    s.log_to_stderr = false;
    s.store = std::make_unique<engine::MemoryStore>();
    s.progress_every = 0;
    s.print = [](const std::string&) {};
    auto r = std::make_unique<app::Runner>(std::move(s));
    if (!r->start()) return nullptr;
    for (int i = 0; i < 240; ++i) r->frame();
    return r;
}

struct Heaviest {
    std::unique_ptr<app::Runner> runner;
    int level = -1;
    int draws = 0;
};

Heaviest& heaviest() {
    static Heaviest h = [] {
        Heaviest best;
        for (int level = 0; level < 15; ++level) {
            auto r = play_level(level);
            if (!r) continue;
            gl().renderer->set_shadows(true);
            gl().draw(r->world());
            int draws = gl().renderer->stats().mesh_draws + gl().renderer->stats().transparent_draws;
            if (draws > best.draws) best.runner = std::move(r), best.level = level, best.draws = draws;
        }
        return best;
    }();
    return h;
}

void report(benchmark::State& state) {
    const app::FrameStats& st = gl().renderer->stats();
    state.counters["level"] = heaviest().level;
    state.counters["draws"] = st.mesh_draws + st.transparent_draws;
    state.counters["calls"] = st.batches + st.transparent_draws;
    state.counters["culled"] = st.culled;
    state.counters["casters"] = st.shadow_casters;
    state.counters["puffs"] = st.billboards;
}

void draw_heaviest(benchmark::State& state, bool shadows, float scale, int texels = app::Renderer::kShadowTexels) {
    if (!gl().ok()) {
        state.SkipWithError(("no GL context: " + gl().error).c_str());
        return;
    }
    Heaviest& h = heaviest();
    if (!h.runner) {
        state.SkipWithError("no level of the shipped content could be played");
        return;
    }
    gl().renderer->set_shadows(shadows, texels);
    gl().renderer->set_render_scale(scale);
    gl().draw(h.runner->world());
    for (auto _ : state) gl().draw(h.runner->world());
    report(state);
    gl().renderer->set_shadows(true);
    gl().renderer->set_render_scale(1);
}

void BM_HeaviestView(benchmark::State& state) { draw_heaviest(state, true, 1, static_cast<int>(state.range(0))); }
void BM_HeaviestViewNoShadows(benchmark::State& state) { draw_heaviest(state, false, 1); }
void BM_HeaviestViewHalfScale(benchmark::State& state) { draw_heaviest(state, true, 0.5f); }
// The same view without its HUD and ads: what the 3D part costs alone.
void BM_HeaviestViewWithoutUi(benchmark::State& state) {
    std::vector<engine::SceneObject*> shown;
    if (heaviest().runner)
        for (engine::Canvas* c : heaviest().runner->world().live<engine::Canvas>())
            if (c->scene_object().active_self()) shown.push_back(&c->scene_object());
    for (auto* o : shown) o->set_active(false);
    draw_heaviest(state, true, 1);
    for (auto* o : shown) o->set_active(true);
}

const char* kQuadVS = R"(#version 330 core
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* kQuadFS = R"(#version 330 core
in vec2 v_uv;
out vec4 frag;
uniform sampler2D u_tex;
void main() { frag = texture(u_tex, v_uv); }
)";

// What any frame costs at least: clear colour and depth, one textured triangle over
// the whole target.
void BM_FillLimit(benchmark::State& state) {
    if (!gl().ok()) {
        state.SkipWithError(("no GL context: " + gl().error).c_str());
        return;
    }
    std::string err;
    unsigned prog = app::build_program(kQuadVS, kQuadFS, &err);
    if (!prog) {
        state.SkipWithError(err.c_str());
        return;
    }
    std::vector<unsigned char> px(256 * 256 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>(i * 31);
    unsigned tex = app::make_texture(256, 256, px.data(), true, true);
    unsigned vao = 0;
    app::gl::GenVertexArrays(1, &vao);
    auto frame = [&] {
        gl().target.bind();
        app::gl::ClearColor(0.2f, 0.3f, 0.4f, 1);
        app::gl::Enable(GL_DEPTH_TEST);
        app::gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        app::gl::UseProgram(prog);
        app::gl::ActiveTexture(GL_TEXTURE0);
        app::gl::BindTexture(GL_TEXTURE_2D, tex);
        app::gl::BindVertexArray(vao);
        app::gl::DrawArrays(GL_TRIANGLES, 0, 3);
        app::gl::Finish();
    };
    frame();
    for (auto _ : state) frame();
    app::gl::DeleteVertexArrays(1, &vao);
    app::gl::DeleteTextures(1, &tex);
    app::gl::DeleteProgram(prog);
}

}  // namespace

BENCHMARK(BM_FillLimit)->Unit(benchmark::kMillisecond)->UseRealTime();
// The argument is the shadow map's size in texels (the game's default first).
BENCHMARK(BM_HeaviestView)->Arg(app::Renderer::kShadowTexels)->Arg(2048)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeaviestViewNoShadows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeaviestViewWithoutUi)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeaviestViewHalfScale)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
