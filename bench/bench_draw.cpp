// The heaviest view of the shipped game drawn at 1280 x 720 with the sun's shadows, side
// by side with the fill limit of the same GL: clearing the target and drawing one
// full-screen textured quad. Each draw ends with glFinish, so the figure is the real
// cost on software GL. The heaviest view is found once: every level of the first
// mission is played 4 s in by the autopilot and the one that draws the most wins
// (LEVEL=N in the environment draws that level's view instead, e.g. 3 for the plane's).

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/gl.h"
#include "app/gl_util.h"
#include "app/render_shaders.h"
#include "bench/heaviest_view.h"
#include "bench/offscreen_gl.h"
#include "engine/ui/ui.h"
#include "glm/gtc/matrix_transform.hpp"
#include "glm/gtc/type_ptr.hpp"

namespace {

using bench::gl;
using bench::Heaviest;
using bench::heaviest;
using bench::heaviest_or_skip;

void report(benchmark::State& state) {
    const app::FrameStats& st = gl().renderer->stats();
    state.counters["level"] = heaviest().level;
    state.counters["draws"] = st.mesh_draws + st.transparent_draws;
    state.counters["calls"] = st.batches + st.transparent_draws;
    state.counters["ui_calls"] = st.ui_draws;
    state.counters["culled"] = st.culled;
    state.counters["casters"] = st.shadow_casters;
    state.counters["moving"] = st.moving_casters;
    state.counters["unshadowed"] = st.unshadowed;
    state.counters["puffs"] = st.billboards;
    state.counters["points"] = st.point_lights;
    state.counters["tris"] = static_cast<double>(st.triangles);
    state.counters["shadow_tris"] = static_cast<double>(st.shadow_triangles);
    state.counters["shadow_calls"] = st.shadow_calls;
    state.counters["materials"] = st.material_sets;
    state.counters["programs"] = st.programs_set_up;
    state.counters["switches"] = st.program_switches;
    state.counters["binds"] = st.texture_binds;
}

void draw_heaviest(benchmark::State& state, bool shadows, float scale, int texels = app::Renderer::kShadowTexels) {
    Heaviest* found = heaviest_or_skip(state);
    if (!found) return;
    Heaviest& h = *found;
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

// Where the heaviest view's fragments go, pass by pass (app/render_census.h): the
// fragments past the depth test a pixel, each pass's time between glFinish calls, and
// the regions with the most. The table goes to stderr once; the figures of the last
// frame are the counters. Its times are not a frame's: the census stalls every pass.
void BM_HeaviestViewFragments(benchmark::State& state) {
    Heaviest* found = heaviest_or_skip(state);
    if (!found) return;
    Heaviest& h = *found;
    app::FragmentCensus& census = gl().renderer->census();
    census.set_on(true);
    gl().draw(h.runner->world());
    for (auto _ : state) gl().draw(h.runner->world());
    census.set_on(false);
    const app::CensusFrame& f = census.last();
    static bool told = false;
    if (!told) std::fprintf(stderr, "level %d\n%s", h.level, app::describe(f).c_str());
    told = true;
    report(state);
    const double pixels = static_cast<double>(f.width) * f.height;
    double all = 0, work = 0;
    for (size_t i = 0; i < f.passes.size(); ++i) {
        const app::PassCensus& p = f.passes[i];
        std::string name = app::census_pass_name(static_cast<app::CensusPass>(i));
        std::replace(name.begin(), name.end(), ' ', '_');
        state.counters[name + "_px"] = p.shaded / pixels;
        state.counters[name + "_ms"] = p.work_ms;
        all += p.shaded;
        work += p.work_ms;
    }
    state.counters["all_px"] = all / pixels;
    state.counters["work_ms"] = work;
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

// The lit program's vertex stage with its outputs packed 4, 3 or 2 to a draw (see
// BM_CallCost); the pixels use every number, so none is left out by the compiler.
// `dir` is "out" for the vertex stage and "in" for the pixels'.
std::string packed_outputs(int outputs, const char* dir) {
    const std::string d = dir;
    std::string s = "#define OUTPUTS " + std::to_string(outputs) + "\nuniform mat4 u_shadow_vp;\n";
    if (outputs == 4) return s + d + " vec3 v_world; " + d + " vec3 v_normal; " + d + " vec2 v_uv; " + d + " vec3 v_shadow;\n";
    s += d + " vec4 v_world; " + d + " vec4 v_normal;\n";
    return outputs == 3 ? s + d + " vec3 v_shadow;\n" : s;
}

std::string packed_vs(int outputs) {
    // The game's inputs, as its own program declares them.
    const std::string game = app::shaders::mesh_vs;
    std::string s = game.substr(0, game.find("uniform")) + "uniform mat4 u_viewproj;\n" + packed_outputs(outputs, "out");
    s += R"(
void main() {
    vec4 w = mat4(i_m0, i_m1, i_m2, i_m3) * vec4(a_pos, 1.0);
    vec3 n = mat3(i_n0, i_n1, i_n2) * a_normal;
#if OUTPUTS == 4
    v_world = w.xyz; v_normal = n; v_uv = a_uv; v_shadow = (u_shadow_vp * w).xyz;
#elif OUTPUTS == 3
    v_world = vec4(w.xyz, a_uv.x); v_normal = vec4(n, a_uv.y); v_shadow = (u_shadow_vp * w).xyz;
#else
    v_world = vec4(w.xyz, a_uv.x); v_normal = vec4(n, a_uv.y);
#endif
    gl_Position = u_viewproj * w;
}
)";
    return s;
}

std::string packed_fs(int outputs) {
    std::string s = "#version 330 core\n" + packed_outputs(outputs, "in");
    s += R"(
out vec4 frag;
void main() {
#if OUTPUTS == 4
    vec3 w = v_world, n = v_normal, s = v_shadow; vec2 uv = v_uv;
#elif OUTPUTS == 3
    vec3 w = v_world.xyz, n = v_normal.xyz, s = v_shadow; vec2 uv = vec2(v_world.w, v_normal.w);
#else
    vec3 w = v_world.xyz, n = v_normal.xyz, s = (u_shadow_vp * vec4(w, 1.0)).xyz; vec2 uv = vec2(v_world.w, v_normal.w);
#endif
    frag = vec4(fract(w * 0.1) * 0.3 + normalize(n) * 0.3 + s * 0.2 + vec3(uv, 0.0) * 0.2, 1.0);
}
)";
    return s;
}

// What a draw costs the calling thread of software GL, whatever the picture: the game's
// lit program draws N small patches of M triangles each over the target, in one of
// these ways (the argument's first part):
//   0 one instanced call of N instances
//   1 N instanced calls of one each, the instance attributes pointed anew before each
//     (what a batch of its own per mesh and material costs)
//   2 as 1, and a material's uniforms set before each call
//   3 as 1, and one of two textures bound before each call
//   4 as 1, the front face flipped before each call
//   5 one call of one buffer holding all N patches in world space (merged)
//   6 as 0, the instances uploaded again before the call (a stream buffer each frame)
//   7 as 1, a program switch before each call (two programs in turns)
//   8 as 0, by the shadow map's program (no outputs but the position)
//   9 as 0, every patch past the view's edge (the vertex work and the clip test alone)
//   10 as 0, every patch turned away (culled after the vertex work)
//   11 as 1, the draws handed to the rasteriser threads (glFlush) after each call
//   12 as 1, two meshes in turns, each in a vertex array of its own
//   13 the same two meshes in one buffer and one vertex array, each call naming its
//      first index, vertex and instance (GL 4.2), no attribute pointed anew
//   14-16 as 0, by programs that hand the same numbers to the pixels in 4, 3 and 2
//      outputs (world position, normal, texture place and shadow place as the game's
//      program has them; the texture place packed into the first two's fourth number;
//      and the shadow place left to the pixels as well)
// The CPU column is the calling thread's time a frame, which is what the rasteriser
// threads wait on before they can start.
struct CallCost {
    unsigned prog = 0, prog2 = 0, depth = 0, packed[3] = {0, 0, 0}, vao2 = 0, vbo2 = 0, ibo2 = 0, both_vao = 0, both_vbo = 0, both_ibo = 0, vao = 0, vbo = 0, ibo = 0, inst = 0, merged_vao = 0, merged_vbo = 0, merged_ibo = 0;
    unsigned tex[2] = {0, 0};
    int count = 0, merged_count = 0;
    std::vector<float> instances;
    std::string error;
    using DrawBase = void (*)(GLenum, GLsizei, GLenum, const void*, GLsizei, GLint, GLuint);
    DrawBase draw_base = nullptr;

    CallCost(int n, int m) {
        std::string fs = std::string("#version 330 core\n#define DIR_COUNT 1\n#define PT_COUNT 0\n#define SHADOW 0\n") +
                         app::shaders::mesh_fs;
        prog = app::build_program(app::shaders::mesh_vs, fs.c_str(), &error);
        std::string fs2 = std::string("#version 330 core\n#define DIR_COUNT 2\n#define PT_COUNT 0\n#define SHADOW 0\n") +
                          app::shaders::mesh_fs;
        if (prog) prog2 = app::build_program(app::shaders::mesh_vs, fs2.c_str(), &error);
        if (prog2) depth = app::build_program(app::shaders::depth_vs, app::shaders::depth_fs, &error);
        for (int i = 0; i < 3 && depth; ++i)
            if (!(packed[i] = app::build_program(packed_vs(4 - i).c_str(), packed_fs(4 - i).c_str(), &error))) depth = 0;
        if (!depth) return;
        // A patch of about m triangles facing the eye, in a unit square.
        const int k = std::max(1, static_cast<int>(std::lround(std::sqrt(m / 2.0))));
        std::vector<float> v;
        std::vector<uint32_t> idx;
        for (int y = 0; y <= k; ++y)
            for (int x = 0; x <= k; ++x) {
                float fx = static_cast<float>(x) / k, fy = static_cast<float>(y) / k;
                v.insert(v.end(), {fx - 0.5f, fy - 0.5f, 0.0f, 0.0f, 0.0f, -1.0f, fx, fy});
            }
        for (int y = 0; y < k; ++y)
            for (int x = 0; x < k; ++x) {
                uint32_t a = static_cast<uint32_t>(y * (k + 1) + x), b = a + 1, c = a + static_cast<uint32_t>(k + 1), d = c + 1;
                idx.insert(idx.end(), {a, c, b, b, c, d});
            }
        count = static_cast<int>(idx.size());
        // The patches in a grid over the view, each about 1/12 of its height.
        const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))));
        std::vector<float> mv;
        std::vector<uint32_t> midx;
        for (int i = 0; i < n; ++i) {
            float cx = -0.9f + 1.8f * (static_cast<float>(i % side) + 0.5f) / static_cast<float>(side);
            float cy = -0.9f + 1.8f * (static_cast<float>(i / side) + 0.5f) / static_cast<float>(side);
            engine::Mat4 model = glm::translate(engine::Mat4(1), engine::Vec3(cx, cy, 0.5f)) *
                                 glm::scale(engine::Mat4(1), engine::Vec3(0.16f, 0.16f, 1));
            const float* f = glm::value_ptr(model);
            instances.insert(instances.end(), f, f + 16);
            const float normal[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            instances.insert(instances.end(), normal, normal + 9);
            uint32_t base = static_cast<uint32_t>(mv.size() / app::MeshData::kStride);
            for (size_t j = 0; j < v.size(); j += app::MeshData::kStride) {
                engine::Vec4 p = model * engine::Vec4(v[j], v[j + 1], v[j + 2], 1);
                mv.insert(mv.end(), {p.x, p.y, p.z, v[j + 3], v[j + 4], v[j + 5], v[j + 6], v[j + 7]});
            }
            for (uint32_t e : idx) midx.push_back(base + e);
        }
        merged_count = static_cast<int>(midx.size());
        make_vao(v, idx, &vao, &vbo, &ibo);
        make_vao(v, idx, &vao2, &vbo2, &ibo2);
        {
            std::vector<float> vv = v;
            vv.insert(vv.end(), v.begin(), v.end());
            std::vector<uint32_t> ii = idx;
            ii.insert(ii.end(), idx.begin(), idx.end());
            make_vao(vv, ii, &both_vao, &both_vbo, &both_ibo);
        }
        make_vao(mv, midx, &merged_vao, &merged_vbo, &merged_ibo);
        app::gl::GenBuffers(1, &inst);
        app::gl::BindBuffer(GL_ARRAY_BUFFER, inst);
        // One more identity instance at the end, for the merged buffer.
        const float identity[25] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
        instances.insert(instances.end(), identity, identity + 25);
        app::gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(float)), instances.data(),
                            GL_STREAM_DRAW);
        const unsigned char a[4] = {200, 180, 160, 255}, b[4] = {120, 140, 160, 255};
        tex[0] = app::make_texture(1, 1, a, true, false);
        tex[1] = app::make_texture(1, 1, b, true, false);
        GLint major = 0, minor = 0;
        app::gl::GetIntegerv(GL_MAJOR_VERSION, &major);
        app::gl::GetIntegerv(GL_MINOR_VERSION, &minor);
        if (major * 10 + minor >= 42)
            draw_base = reinterpret_cast<DrawBase>(SDL_GL_GetProcAddress("glDrawElementsInstancedBaseVertexBaseInstance"));
    }
    ~CallCost() {
        for (unsigned* b : {&vbo, &ibo, &inst, &merged_vbo, &merged_ibo, &vbo2, &ibo2, &both_vbo, &both_ibo})
            if (*b) app::gl::DeleteBuffers(1, b);
        for (unsigned* a : {&vao, &merged_vao, &vao2, &both_vao})
            if (*a) app::gl::DeleteVertexArrays(1, a);
        app::gl::DeleteTextures(2, tex);
        if (prog) app::gl::DeleteProgram(prog);
        if (prog2) app::gl::DeleteProgram(prog2);
        if (depth) app::gl::DeleteProgram(depth);
        for (unsigned p : packed)
            if (p) app::gl::DeleteProgram(p);
    }
    CallCost(const CallCost&) = delete;
    CallCost& operator=(const CallCost&) = delete;

    static void make_vao(const std::vector<float>& v, const std::vector<uint32_t>& idx, unsigned* vao, unsigned* vbo, unsigned* ibo) {
        app::gl::GenVertexArrays(1, vao);
        app::gl::BindVertexArray(*vao);
        app::gl::GenBuffers(1, vbo);
        app::gl::BindBuffer(GL_ARRAY_BUFFER, *vbo);
        app::gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
        app::gl::GenBuffers(1, ibo);
        app::gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, *ibo);
        app::gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                            GL_STATIC_DRAW);
        const GLsizei stride = app::MeshData::kStride * sizeof(float);
        for (unsigned a = 0; a < 3; ++a) app::gl::EnableVertexAttribArray(a);
        app::gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        app::gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        app::gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        for (unsigned a = 3; a <= 9; ++a) {
            app::gl::EnableVertexAttribArray(a);
            app::gl::VertexAttribDivisor(a, 1);
        }
    }
    // Points the instance attributes of the bound VAO at instance `first`.
    void point_instances(size_t first) const {
        app::gl::BindBuffer(GL_ARRAY_BUFFER, inst);
        const GLsizei stride = app::shaders::kInstanceFloats * sizeof(float);
        size_t at = first * static_cast<size_t>(stride);
        for (unsigned c = 0; c < 4; ++c)
            app::gl::VertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(at + c * 4 * sizeof(float)));
        for (unsigned c = 0; c < 3; ++c)
            app::gl::VertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, stride,
                                         reinterpret_cast<void*>(at + (16 + c * 3) * sizeof(float)));
    }
    void setup(unsigned p) const {
        app::gl::UseProgram(p);
        const engine::Mat4 id(1);
        app::gl::UniformMatrix4fv(app::gl::GetUniformLocation(p, "u_viewproj"), 1, GL_FALSE, glm::value_ptr(id));
        app::gl::Uniform4f(app::gl::GetUniformLocation(p, "u_color"), 0.8f, 0.7f, 0.6f, 1);
        app::gl::Uniform4f(app::gl::GetUniformLocation(p, "u_uv"), 1, 1, 0, 0);
        app::gl::Uniform3f(app::gl::GetUniformLocation(p, "u_dir_dir"), 0.3f, -0.8f, 0.5f);
        app::gl::Uniform3f(app::gl::GetUniformLocation(p, "u_dir_col"), 1, 1, 1);
        app::gl::Uniform3f(app::gl::GetUniformLocation(p, "u_ambient"), 0.3f, 0.3f, 0.35f);
        app::gl::Uniform1i(app::gl::GetUniformLocation(p, "u_textured"), 1);
    }
    void frame(int way, int n) {
        gl().target.bind();
        app::gl::ClearColor(0.2f, 0.3f, 0.4f, 1);
        app::gl::Enable(GL_DEPTH_TEST);
        app::gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        app::gl::Enable(GL_CULL_FACE);
        app::gl::FrontFace(GL_CW);
        if (way == 7) setup(prog2);
        setup(prog);
        if (way >= 14) {
            const unsigned p = packed[way - 14];
            app::gl::UseProgram(p);
            const engine::Mat4 id(1);
            app::gl::UniformMatrix4fv(app::gl::GetUniformLocation(p, "u_viewproj"), 1, GL_FALSE, glm::value_ptr(id));
            app::gl::UniformMatrix4fv(app::gl::GetUniformLocation(p, "u_shadow_vp"), 1, GL_FALSE, glm::value_ptr(id));
        } else if (way == 8) {
            app::gl::UseProgram(depth);
            const engine::Mat4 id(1);
            app::gl::UniformMatrix4fv(app::gl::GetUniformLocation(depth, "u_viewproj"), 1, GL_FALSE, glm::value_ptr(id));
        } else if (way == 9 || way == 10) {
            // Shifted past the right edge, or mirrored so every triangle faces away.
            const engine::Mat4 m = way == 9 ? glm::translate(engine::Mat4(1), engine::Vec3(3, 0, 0))
                                            : glm::scale(engine::Mat4(1), engine::Vec3(-1, 1, 1));
            app::gl::UniformMatrix4fv(app::gl::GetUniformLocation(prog, "u_viewproj"), 1, GL_FALSE, glm::value_ptr(m));
        }
        app::gl::ActiveTexture(GL_TEXTURE0);
        app::gl::BindTexture(GL_TEXTURE_2D, tex[0]);
        const int loc_color = app::gl::GetUniformLocation(prog, "u_color");
        if (way == 5) {
            app::gl::BindVertexArray(merged_vao);
            point_instances(static_cast<size_t>(n));
            app::gl::DrawElementsInstanced(GL_TRIANGLES, merged_count, GL_UNSIGNED_INT, nullptr, 1);
        } else if (way == 13) {
            app::gl::BindVertexArray(both_vao);
            point_instances(0);
            // The second copy's indices name the first copy's vertices: the same mesh,
            // reached through another range of the buffer.
            for (int i = 0; i < n; ++i)
                draw_base(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                          reinterpret_cast<void*>(static_cast<size_t>((i & 1) * count) * sizeof(uint32_t)), 1, 0,
                          static_cast<unsigned>(i));
        } else if (way == 0 || way == 6 || (way >= 8 && way <= 10) || way >= 14) {
            app::gl::BindVertexArray(vao);
            if (way == 6)
                app::gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instances.size() * sizeof(float)),
                                       instances.data());
            point_instances(0);
            app::gl::DrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr, n);
        } else {
            app::gl::BindVertexArray(vao);
            for (int i = 0; i < n; ++i) {
                if (way == 12) app::gl::BindVertexArray((i & 1) ? vao2 : vao);
                if (way == 2) app::gl::Uniform4f(loc_color, 0.8f, 0.7f, (i & 1) ? 0.6f : 0.5f, 1);
                if (way == 3) app::gl::BindTexture(GL_TEXTURE_2D, tex[i & 1]);
                if (way == 4) app::gl::FrontFace((i & 1) ? GL_CCW : GL_CW);
                if (way == 7) app::gl::UseProgram((i & 1) ? prog2 : prog);
                point_instances(static_cast<size_t>(i));
                app::gl::DrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr, 1);
                if (way == 11) app::gl::Flush();
            }
        }
        app::gl::Disable(GL_CULL_FACE);
        app::gl::FrontFace(GL_CCW);
        app::gl::Finish();
    }
};

// Arguments: the way (above), N patches, M triangles a patch.
void BM_CallCost(benchmark::State& state) {
    if (!gl().ok()) {
        state.SkipWithError(("no GL context: " + gl().error).c_str());
        return;
    }
    const int way = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1)), m = static_cast<int>(state.range(2));
    CallCost c(n, m);
    if (!c.depth) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    if (way == 13 && !c.draw_base) {
        state.SkipWithError("no GL 4.2 draw with a base instance");
        return;
    }
    c.frame(way, n);
    for (auto _ : state) c.frame(way, n);
    state.counters["tris"] = static_cast<double>(c.count / 3) * n;
    // The calling thread's time per call and per triangle, the whole frame's over them.
    state.counters["calls"] = way == 0 || way == 5 || way == 6 || (way >= 8 && way <= 10) || way >= 14 ? 1 : n;
}

}  // namespace

BENCHMARK(BM_FillLimit)->Unit(benchmark::kMillisecond)->UseRealTime();
// The argument is the shadow map's size in texels (the game's default first).
BENCHMARK(BM_HeaviestView)->Arg(app::Renderer::kShadowTexels)->Arg(2048)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeaviestViewNoShadows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeaviestViewWithoutUi)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeaviestViewFragments)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_HeaviestViewHalfScale)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeaviestViewAgainstFillLimit)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ways 0-7 of 64 patches of 12 triangles (a box's), then of 128 and 1,024, then the
// calls' fixed cost by N at M = 2.
BENCHMARK(BM_CallCost)
    ->ArgNames({"way", "n", "m"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {64}, {12, 128, 1024}})
    ->ArgsProduct({{0, 1, 5, 11}, {16, 256}, {2}})
    ->ArgsProduct({{8, 9, 10, 14, 15, 16}, {64}, {1024}})
    ->ArgsProduct({{1, 12, 13}, {256}, {12}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();


BENCHMARK_MAIN();
