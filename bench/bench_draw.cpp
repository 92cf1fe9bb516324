// The heaviest view of the shipped game drawn at 1280 x 720 with the sun's shadows, side
// by side with the fill limit of the same GL: clearing the target and drawing one
// full-screen textured quad. Each draw ends with glFinish, so the figure is the real
// cost on software GL. The heaviest view is found once: every level of the first
// mission is played 4 s in by the autopilot and the one that draws the most wins
// (LEVEL=N in the environment draws that level's view instead, e.g. 3 for the plane's).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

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
        const char* only = std::getenv("LEVEL");
        const int first = only ? std::atoi(only) : 0, last = only ? first : 14;
        for (int level = first; level <= last; ++level) {
            auto r = play_level(level);
            if (!r) continue;
            gl().renderer->set_shadows(true);
            gl().draw(r->world());
            int draws = gl().renderer->stats().mesh_draws + gl().renderer->stats().transparent_draws;
            if (draws > best.draws) best.runner = std::move(r), best.level = level, best.draws = draws;
        }
        // Falling snow takes its lifetime to fill the sky: draw the steady state.
        if (best.runner) gl().renderer->advance_effects(best.runner->world(), 16);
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
    state.counters["moving"] = st.moving_casters;
    state.counters["unshadowed"] = st.unshadowed;
    state.counters["puffs"] = st.billboards;
    state.counters["points"] = st.point_lights;
    state.counters["tris"] = static_cast<double>(st.triangles);
    state.counters["shadow_tris"] = static_cast<double>(st.shadow_triangles);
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
struct FillLimit {
    unsigned prog = 0, tex = 0, vao = 0;
    std::string error;
    FillLimit() {
        prog = app::build_program(kQuadVS, kQuadFS, &error);
        if (!prog) return;
        std::vector<unsigned char> px(256 * 256 * 4);
        for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>(i * 31);
        tex = app::make_texture(256, 256, px.data(), true, true);
        app::gl::GenVertexArrays(1, &vao);
    }
    ~FillLimit() {
        if (vao) app::gl::DeleteVertexArrays(1, &vao);
        if (tex) app::gl::DeleteTextures(1, &tex);
        if (prog) app::gl::DeleteProgram(prog);
    }
    FillLimit(const FillLimit&) = delete;
    FillLimit& operator=(const FillLimit&) = delete;
    void frame() const {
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
    }
};

void BM_FillLimit(benchmark::State& state) {
    if (!gl().ok()) {
        state.SkipWithError(("no GL context: " + gl().error).c_str());
        return;
    }
    FillLimit fill;
    if (!fill.prog) {
        state.SkipWithError(fill.error.c_str());
        return;
    }
    fill.frame();
    for (auto _ : state) fill.frame();
}

double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The heaviest view with shadows and the fill limit drawn in turns, frame by frame, so
// both see the same moment of a shared machine: the ratio is the median of the pairs'.
void BM_HeaviestViewAgainstFillLimit(benchmark::State& state) {
    if (!gl().ok()) {
        state.SkipWithError(("no GL context: " + gl().error).c_str());
        return;
    }
    Heaviest& h = heaviest();
    FillLimit fill;
    if (!h.runner || !fill.prog) {
        state.SkipWithError(!h.runner ? "no level of the shipped content could be played" : fill.error.c_str());
        return;
    }
    // 0: the game as it ships; 1: without shadows; 2: the 3D view at 3/4 of the size;
    // 3: a 256-texel map (the map pass nearly free: what is left is the lookups);
    // 4: every caster drawn into the map each frame, none kept from the frame before
    // (what a frame costs when the still map is drawn again, less that map's fill).
    const int variant = static_cast<int>(state.range(0));
    if (variant == 3)
        gl().renderer->set_shadows(true, 256);
    else
        gl().renderer->set_shadows(variant != 1);
    gl().renderer->set_still_shadows(variant != 4);
    gl().renderer->set_render_scale(variant == 2 ? 0.75f : 1.0f);
    using clock = std::chrono::steady_clock;
    auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::vector<double> fills, views, ratios, fill_work, view_work;
    fill.frame();
    gl().draw(h.runner->world());
    for (auto _ : state) {
        double w0 = process_cpu_ms();
        auto t0 = clock::now();
        fill.frame();
        auto t1 = clock::now();
        double w1 = process_cpu_ms();
        gl().draw(h.runner->world());
        auto t2 = clock::now();
        double w2 = process_cpu_ms();
        fills.push_back(ms(t1 - t0));
        views.push_back(ms(t2 - t1));
        ratios.push_back(views.back() / std::max(1e-6, fills.back()));
        fill_work.push_back(w1 - w0);
        view_work.push_back(w2 - w1);
    }
    report(state);
    state.counters["fill_ms"] = median(fills);
    state.counters["view_ms"] = median(views);
    state.counters["ratio"] = median(ratios);
    // CPU time of every thread (the caller's and the rasteriser's): the work a frame
    // is, which a busy machine moves less than the time it takes.
    state.counters["fill_work_ms"] = median(fill_work);
    state.counters["view_work_ms"] = median(view_work);
    state.counters["work_ratio"] = median(view_work) / std::max(1e-6, median(fill_work));
    // The quickest frames: the nearest a shared machine comes to an idle one (the loop
    // runs at least once).
    double fill_min = *std::min_element(fills.begin(), fills.end()), view_min = *std::min_element(views.begin(), views.end());
    state.counters["fill_min_ms"] = fill_min;
    state.counters["view_min_ms"] = view_min;
    state.counters["min_ratio"] = view_min / std::max(1e-6, fill_min);
    gl().renderer->set_shadows(true);
    gl().renderer->set_still_shadows(true);
    gl().renderer->set_render_scale(1);
}

}  // namespace

BENCHMARK(BM_FillLimit)->Unit(benchmark::kMillisecond)->UseRealTime();
// The argument is the shadow map's size in texels (the game's default first).
BENCHMARK(BM_HeaviestView)->Arg(app::Renderer::kShadowTexels)->Arg(2048)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeaviestViewNoShadows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeaviestViewWithoutUi)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeaviestViewHalfScale)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeaviestViewAgainstFillLimit)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
