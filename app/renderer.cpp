#include "app/renderer.h"

#include <algorithm>
#include <cmath>

#include "app/font.h"
#include "app/gl.h"
#include "app/gl_util.h"
#include "app/meshes.h"
#include "app/textures.h"
#include "app/ui_draw.h"
#include "engine/core/world.h"
#include "engine/media/assets.h"
#include "glm/gtc/type_ptr.hpp"

namespace app {

namespace {

using engine::Color;
using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

constexpr int kMaxDirLights = 4;
constexpr int kMaxPointLights = 8;

const char* kMeshVS = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_model;
uniform mat4 u_viewproj;
uniform mat3 u_normal_mat;
uniform vec4 u_uv;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
void main() {
    vec4 w = u_model * vec4(a_pos, 1.0);
    v_world = w.xyz;
    v_normal = u_normal_mat * a_normal;
    v_uv = a_uv * u_uv.xy + u_uv.zw;
    gl_Position = u_viewproj * w;
}
)";

const char* kMeshFS = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
out vec4 frag;
uniform vec4 u_color;
uniform sampler2D u_tex;
uniform vec3 u_emission;
uniform vec3 u_ambient;
uniform vec3 u_eye;
uniform float u_spec_power;
uniform float u_spec_strength;
// DIR_COUNT and PT_COUNT are defined per program: loops of a constant length unroll,
// which software GL needs to stay fast.
uniform vec3 u_dir_dir[DIR_COUNT + 1];
uniform vec3 u_dir_col[DIR_COUNT + 1];
uniform vec3 u_pt_pos[PT_COUNT + 1];
uniform vec3 u_pt_col[PT_COUNT + 1];
uniform float u_pt_range[PT_COUNT + 1];
uniform vec3 u_pt_dir[PT_COUNT + 1];
uniform float u_pt_cone[PT_COUNT + 1];
uniform int u_fog;
uniform vec3 u_fog_color;
uniform float u_fog_density;
void main() {
    vec4 base = u_color * texture(u_tex, v_uv);
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(u_eye - v_world);
    // Sky above, ground bounce below.
    vec3 light = u_ambient * (0.8 + 0.2 * n.y);
    vec3 specular = vec3(0.0);
    for (int i = 0; i < DIR_COUNT; ++i) {
        vec3 l = -u_dir_dir[i];
        float d = max(dot(n, l), 0.0);
        light += u_dir_col[i] * d;
        vec3 h = normalize(l + v);
        specular += u_dir_col[i] * pow(max(dot(n, h), 0.0), u_spec_power) * step(0.0001, d);
    }
    for (int i = 0; i < PT_COUNT; ++i) {
        vec3 to = u_pt_pos[i] - v_world;
        float dist = length(to);
        vec3 l = to / max(dist, 0.0001);
        float att = clamp(1.0 - dist / u_pt_range[i], 0.0, 1.0);
        att *= att;
        if (u_pt_cone[i] > -1.5) att *= smoothstep(u_pt_cone[i], u_pt_cone[i] + 0.08, dot(-l, u_pt_dir[i]));
        float d = max(dot(n, l), 0.0);
        light += u_pt_col[i] * d * att;
        vec3 h = normalize(l + v);
        specular += u_pt_col[i] * pow(max(dot(n, h), 0.0), u_spec_power) * att * step(0.0001, d);
    }
    vec3 c = base.rgb * light + specular * u_spec_strength + u_emission;
    if (u_fog == 1) {
        float f = u_fog_density * length(u_eye - v_world);
        c = mix(u_fog_color, c, exp(-f * f));
    }
    frag = vec4(c, base.a);
}
)";

const char* kSkyVS = R"(#version 330 core
out vec2 v_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFS = R"(#version 330 core
in vec2 v_ndc;
out vec4 frag;
uniform mat4 u_inv_vp;
uniform vec3 u_eye;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_ground;
void main() {
    vec4 far = u_inv_vp * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - u_eye);
    float up = dir.y;
    vec3 c = up > 0.0 ? mix(u_horizon, u_zenith, pow(clamp(up, 0.0, 1.0), 0.6))
                      : mix(u_horizon, u_ground, clamp(-up * 4.0, 0.0, 1.0));
    frag = vec4(c, 1.0);
}
)";

Vec3 rgb(Color c) { return Vec3(c.r, c.g, c.b); }

uint64_t key_of(const engine::Object& o) {
    return (static_cast<uint64_t>(o.handle_index()) << 32) | o.handle_generation();
}

// The world pose without scale.
Mat4 pose(const engine::Transform& t) { return glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation()); }

}  // namespace

Renderer::Renderer(engine::Log& log) : log_(log), ui_(std::make_unique<UiDraw>(log)) {}

Renderer::~Renderer() {
    if (!gl::loaded()) return;
    for (auto& [k, m] : meshes_) {
        gl::DeleteVertexArrays(1, &m.vao);
        gl::DeleteBuffers(1, &m.vbo);
        gl::DeleteBuffers(1, &m.ibo);
    }
    for (auto& [k, t] : textures_)
        if (t.id) gl::DeleteTextures(1, &t.id);
    if (white_tex_) gl::DeleteTextures(1, &white_tex_);
    if (sky_vao_) gl::DeleteVertexArrays(1, &sky_vao_);
    for (auto& [k, p] : mesh_progs_) gl::DeleteProgram(p.id);
    if (sky_prog_) gl::DeleteProgram(sky_prog_);
}

bool Renderer::init(std::string* error, const std::string& font_path) {
    if (!gl::loaded()) {
        if (error) *error = "GL functions are not loaded";
        return false;
    }
    std::string e;
    sky_prog_ = build_program(kSkyVS, kSkyFS, &e);
    if (!sky_prog_ || !mesh_program(1, 0, &e)) {
        if (error) *error = "renderer shaders: " + e;
        return false;
    }
    for (engine::MeshKind k : {engine::MeshKind::Box, engine::MeshKind::Cylinder, engine::MeshKind::Sphere, engine::MeshKind::Wedge,
                               engine::MeshKind::Plane, engine::MeshKind::Capsule, engine::MeshKind::Cone}) {
        MeshData d = make_mesh(k);
        Mesh m;
        gl::GenVertexArrays(1, &m.vao);
        gl::BindVertexArray(m.vao);
        gl::GenBuffers(1, &m.vbo);
        gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertices.size() * sizeof(float)), d.vertices.data(), GL_STATIC_DRAW);
        gl::GenBuffers(1, &m.ibo);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indices.size() * sizeof(uint32_t)), d.indices.data(),
                       GL_STATIC_DRAW);
        const GLsizei stride = MeshData::kStride * sizeof(float);
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        gl::EnableVertexAttribArray(1);
        gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        gl::EnableVertexAttribArray(2);
        gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        m.count = static_cast<int>(d.indices.size());
        meshes_[k] = m;
    }
    gl::BindVertexArray(0);
    gl::GenVertexArrays(1, &sky_vao_);
    const unsigned char white[4] = {255, 255, 255, 255};
    white_tex_ = make_texture(1, 1, white, true, false);
    if (!ui_->init(&e, font_path.empty() ? kDefaultFontPath : font_path)) {
        if (error) *error = "UI: " + e;
        return false;
    }
    return true;
}

int Renderer::MeshProgram::location(const char* name) {
    for (auto& [n, l] : locations)
        if (n == name) return l;
    int l = gl::GetUniformLocation(id, name);
    locations.emplace_back(name, l);
    return l;
}

Renderer::MeshProgram* Renderer::mesh_program(int dir_count, int point_count, std::string* error) {
    int key = dir_count * 16 + point_count;
    auto it = mesh_progs_.find(key);
    if (it != mesh_progs_.end()) return &it->second;
    std::string fs = "#version 330 core\n#define DIR_COUNT " + std::to_string(dir_count) + "\n#define PT_COUNT " +
                     std::to_string(point_count) + "\n" + kMeshFS;
    unsigned id = build_program(kMeshVS, fs.c_str(), error);
    if (!id) return nullptr;
    MeshProgram& p = mesh_progs_[key];
    p.id = id;
    return &p;
}

engine::Camera* Renderer::pick_camera(engine::World& world) {
    engine::Camera* best = nullptr;
    for (engine::Camera* c : world.find_all<engine::Camera>())
        if (c->enabled && (!best || c->depth > best->depth)) best = c;
    return best;
}

Mat4 Renderer::view_matrix(const engine::Camera& c) {
    // The world is left-handed (+Z forward); GL's eye space looks down -Z.
    return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(pose(c.transform()));
}

Mat4 Renderer::projection_matrix(const engine::Camera& c, float aspect) {
    float near_clip = std::max(0.01f, c.near_clip);
    float far_clip = std::max(near_clip * 2, c.far_clip);
    float fov = std::clamp(c.field_of_view, 1.0f, 179.0f);
    return glm::perspective(glm::radians(fov), std::max(aspect, 1e-4f), near_clip, far_clip);
}

unsigned Renderer::texture_for(engine::World& world, const std::string& name) {
    if (name.empty()) return 0;
    auto asset = world.assets().get<engine::Texture>(name);
    auto it = textures_.find(name);
    if (it != textures_.end()) {
        if (it->second.asset.lock() == asset) return it->second.id;
        if (it->second.id) gl::DeleteTextures(1, &it->second.id);
        textures_.erase(it);
    }
    CachedTexture ct;
    ct.asset = asset;
    if (!asset) {
        if (!warned_[name]) log_.warning("renderer: no texture named \"" + name + "\"; drawing without it");
        warned_[name] = true;
    } else if (asset->width > 0 && asset->height > 0 &&
               asset->rgba.size() >= static_cast<size_t>(asset->width) * static_cast<size_t>(asset->height) * 4) {
        ct.id = make_texture(asset->width, asset->height, asset->rgba.data(), true, true);
    } else {
        bool known = true;
        Pixels p = make_pattern(asset->pattern, asset->tint, 128, &known);
        if (!known && !warned_[name])
            log_.warning("renderer: texture \"" + name + "\" has an unknown pattern \"" + asset->pattern + "\"; drawing it plain");
        warned_[name] = !known;
        ct.id = make_texture(p.width, p.height, p.rgba.data(), true, true);
    }
    textures_[name] = ct;
    return ct.id;
}

void Renderer::draw_sky(engine::World& world, const engine::Camera& cam, const Mat4& inv_vp, Vec3 eye) {
    auto* rs = world.find_first<engine::RenderSettings>();
    if (!rs || !rs->skybox) return;  // the clear colour is the background
    Vec3 zenith = rgb(rs->skybox->color);
    Vec3 horizon = rs->fog ? rgb(rs->fog_color) : glm::mix(zenith, Vec3(1), 0.55f);
    Vec3 ground = horizon * 0.55f;
    (void)cam;
    gl::UseProgram(sky_prog_);
    gl::UniformMatrix4fv(gl::GetUniformLocation(sky_prog_, "u_inv_vp"), 1, GL_FALSE, glm::value_ptr(inv_vp));
    gl::Uniform3fv(gl::GetUniformLocation(sky_prog_, "u_eye"), 1, glm::value_ptr(eye));
    gl::Uniform3fv(gl::GetUniformLocation(sky_prog_, "u_zenith"), 1, glm::value_ptr(zenith));
    gl::Uniform3fv(gl::GetUniformLocation(sky_prog_, "u_horizon"), 1, glm::value_ptr(horizon));
    gl::Uniform3fv(gl::GetUniformLocation(sky_prog_, "u_ground"), 1, glm::value_ptr(ground));
    gl::DepthMask(GL_FALSE);
    gl::DepthFunc(GL_LEQUAL);
    gl::BindVertexArray(sky_vao_);
    gl::DrawArrays(GL_TRIANGLES, 0, 3);
    gl::DepthMask(GL_TRUE);
    gl::DepthFunc(GL_LESS);
}

void Renderer::render(engine::World& world, int w, int h) {
    stats_ = {};
    ui_->batch().reset_count();
    engine::Camera* cam = pick_camera(world);
    Color bg = cam ? cam->background : Color{0.1f, 0.1f, 0.12f, 1};
    gl::Viewport(0, 0, w, h);
    gl::ClearColor(bg.r, bg.g, bg.b, 1);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (cam) {
        stats_.had_camera = true;
        float aspect = static_cast<float>(w) / static_cast<float>(std::max(h, 1));
        Mat4 view = view_matrix(*cam), proj = projection_matrix(*cam, aspect);
        Mat4 vp = proj * view;
        Vec3 eye = cam->transform().position();

        auto* rs = world.find_first<engine::RenderSettings>();
        Vec3 ambient = rs ? rgb(rs->ambient) : Vec3(0.4f, 0.4f, 0.45f);

        // Lights.
        Vec3 dir_dir[kMaxDirLights], dir_col[kMaxDirLights];
        Vec3 pt_pos[kMaxPointLights], pt_col[kMaxPointLights], pt_dir[kMaxPointLights];
        float pt_range[kMaxPointLights], pt_cone[kMaxPointLights];
        int nd = 0, np = 0;
        for (engine::Light* l : world.find_all<engine::Light>()) {
            if (!l->enabled || l->intensity <= 0) continue;
            Vec3 col = rgb(l->color) * l->intensity;
            if (l->kind == 0) {
                if (nd < kMaxDirLights) dir_dir[nd] = l->transform().forward(), dir_col[nd++] = col;
            } else if (np < kMaxPointLights) {
                pt_pos[np] = l->transform().position();
                pt_col[np] = col;
                pt_range[np] = std::max(0.01f, l->range);
                pt_dir[np] = l->transform().forward();
                pt_cone[np] = l->kind == 2 ? std::cos(glm::radians(30.0f)) : -2.0f;
                ++np;
            }
        }

        std::string perr;
        MeshProgram* prog = mesh_program(nd, np, &perr);
        if (!prog) {
            if (!warned_["program"]) log_.error("renderer: " + perr);
            warned_["program"] = true;
            prog = mesh_program(1, 0, &perr);
        }
        gl::UseProgram(prog->id);
        auto loc = [prog](const char* n) { return prog->location(n); };
        gl::UniformMatrix4fv(loc("u_viewproj"), 1, GL_FALSE, glm::value_ptr(vp));
        gl::Uniform3fv(loc("u_eye"), 1, glm::value_ptr(eye));
        gl::Uniform3fv(loc("u_ambient"), 1, glm::value_ptr(ambient));
        if (nd) {
            gl::Uniform3fv(loc("u_dir_dir"), nd, glm::value_ptr(dir_dir[0]));
            gl::Uniform3fv(loc("u_dir_col"), nd, glm::value_ptr(dir_col[0]));
        }
        if (np) {
            gl::Uniform3fv(loc("u_pt_pos"), np, glm::value_ptr(pt_pos[0]));
            gl::Uniform3fv(loc("u_pt_col"), np, glm::value_ptr(pt_col[0]));
            gl::Uniform3fv(loc("u_pt_dir"), np, glm::value_ptr(pt_dir[0]));
            gl::Uniform1fv(loc("u_pt_range"), np, pt_range);
            gl::Uniform1fv(loc("u_pt_cone"), np, pt_cone);
        }
        bool fog = rs && rs->fog;
        gl::Uniform1i(loc("u_fog"), fog ? 1 : 0);
        if (fog) {
            gl::Uniform3fv(loc("u_fog_color"), 1, glm::value_ptr(rgb(rs->fog_color)));
            gl::Uniform1f(loc("u_fog_density"), std::max(0.0f, rs->fog_density));
        }
        gl::Uniform1i(loc("u_tex"), 0);
        gl::ActiveTexture(GL_TEXTURE0);

        struct Item {
            const engine::MeshRenderer* r;
            Mat4 model;
            float dist;
        };
        std::vector<Item> transparent;
        static const engine::Material kDefault;
        gl::Enable(GL_CULL_FACE);
        gl::CullFace(GL_BACK);
        auto draw_item = [&](const engine::MeshRenderer& r, const Mat4& model) {
            auto it = meshes_.find(r.mesh);
            if (it == meshes_.end()) return;
            const engine::Material* m = r.current_material();
            if (!m) m = &kDefault;
            glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(model)));
            // A mirrored object (negative scale) turns its triangles inside out.
            bool mirrored = glm::determinant(glm::mat3(model)) < 0;
            // The left-handed view flips winding once more.
            gl::FrontFace(mirrored ? GL_CCW : GL_CW);
            gl::UniformMatrix4fv(loc("u_model"), 1, GL_FALSE, glm::value_ptr(model));
            gl::UniformMatrix3fv(loc("u_normal_mat"), 1, GL_FALSE, glm::value_ptr(nm));
            engine::Vec2 off = m->get_texture_offset("_MainTex");
            gl::Uniform4f(loc("u_uv"), m->texture_scale.x, m->texture_scale.y, off.x, off.y);
            gl::Uniform4f(loc("u_color"), m->color.r, m->color.g, m->color.b, m->color.a);
            gl::Uniform3f(loc("u_emission"), m->emission.r, m->emission.g, m->emission.b);
            float smooth = std::clamp(m->smoothness, 0.0f, 1.0f);
            gl::Uniform1f(loc("u_spec_power"), 4 + smooth * smooth * 120);
            gl::Uniform1f(loc("u_spec_strength"), 0.05f + 0.5f * smooth + 0.4f * std::clamp(m->metallic, 0.0f, 1.0f));
            unsigned tex = texture_for(world, m->main_texture);
            gl::BindTexture(GL_TEXTURE_2D, tex ? tex : white_tex_);
            gl::BindVertexArray(it->second.vao);
            gl::DrawElements(GL_TRIANGLES, it->second.count, GL_UNSIGNED_INT, nullptr);
        };
        std::vector<Item> opaque;
        for (engine::MeshRenderer* r : world.find_all<engine::MeshRenderer>()) {
            if (!r->enabled || r->mesh == engine::MeshKind::None) continue;
            Mat4 model = r->transform().world_matrix();
            const engine::Material* m = r->current_material();
            Item item{r, model, glm::length(Vec3(model[3]) - eye)};
            if (m && m->color.a < 0.999f) {
                if (m->color.a > 0.001f) transparent.push_back(item);
                continue;
            }
            opaque.push_back(item);
        }
        // Near to far, so hidden pixels fail the depth test before they are shaded.
        std::sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) { return a.dist < b.dist; });
        for (auto& o : opaque) {
            draw_item(*o.r, o.model);
            ++stats_.mesh_draws;
        }
        gl::Disable(GL_CULL_FACE);
        // The sky fills only what the solid objects left uncovered.
        draw_sky(world, *cam, glm::inverse(vp), eye);
        gl::UseProgram(prog->id);
        gl::Enable(GL_CULL_FACE);
        if (!transparent.empty()) {
            std::sort(transparent.begin(), transparent.end(), [](const Item& a, const Item& b) { return a.dist > b.dist; });
            gl::Enable(GL_BLEND);
            gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            gl::DepthMask(GL_FALSE);
            for (auto& t : transparent) {
                draw_item(*t.r, t.model);
                ++stats_.transparent_draws;
            }
            gl::DepthMask(GL_TRUE);
            gl::Disable(GL_BLEND);
        }
        gl::Disable(GL_CULL_FACE);
        gl::FrontFace(GL_CCW);

        Mat4 cam_pose = pose(cam->transform());
        float dt = world.clock().delta_time();
        draw_billboards(world, vp, eye, Vec3(cam_pose[0]), Vec3(cam_pose[1]), dt);
        draw_flares(world, vp, eye, w, h);
    }

    gl::Disable(GL_DEPTH_TEST);
    ui_->draw(world, w, h, *this);
    ui_->draw_ads(world, w, h);
    stats_.ui_quads = ui_->batch().quads_drawn();
    gl::BindVertexArray(0);
    gl::UseProgram(0);
}

void Renderer::draw_billboards(engine::World& world, const Mat4& vp, Vec3 eye, Vec3 right, Vec3 up, float dt) {
    QuadBatch& b = ui_->batch();
    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::DepthMask(GL_FALSE);
    b.begin(vp);

    // Sprites.
    for (engine::SpriteRenderer* s : world.find_all<engine::SpriteRenderer>()) {
        if (!s->enabled || s->color.a <= 0) continue;
        const engine::Transform& t = s->transform();
        Vec3 p = t.position(), sc = t.lossy_scale();
        Vec3 rx = right * (0.5f * sc.x), uy = up * (0.5f * sc.y);
        unsigned tex = texture_for(world, s->sprite);
        b.use(tex ? tex : ui_->white_texture(), BatchMode::Textured);
        b.quad(p - rx - uy, p + rx - uy, p + rx + uy, p - rx + uy, {0, 1}, {1, 0}, s->color);
        ++stats_.billboards;
    }

    // Particles: simulated here, in game time, so a pause freezes them.
    auto rnd = [this] {
        rng_ = rng_ * 1664525u + 1013904223u;
        return static_cast<float>(rng_ >> 8) / 16777216.0f;
    };
    for (auto& [k, e] : emitters_) e.seen = false;
    struct P {
        Vec3 pos;
        float size;
        Color c;
        float dist;
    };
    std::vector<P> draw;
    for (engine::ParticleSystem* ps : world.find_all<engine::ParticleSystem>()) {
        Emitter& e = emitters_[key_of(*ps)];
        e.seen = true;
        const engine::Transform& t = ps->transform();
        Vec3 origin = t.position();
        float scale = std::max(0.05f, glm::length(t.lossy_scale()) / 1.732f);
        if (ps->emitting && ps->rate > 0 && dt > 0) {
            e.carry += ps->rate * dt;
            int n = std::min(static_cast<int>(e.carry), 200);
            e.carry -= static_cast<float>(static_cast<int>(e.carry));
            for (int i = 0; i < n; ++i) {
                Particle p;
                p.pos = origin + Vec3(rnd() - 0.5f, 0, rnd() - 0.5f) * 0.3f * scale;
                p.vel = (t.up() * 1.2f + Vec3(rnd() - 0.5f, rnd() * 0.3f, rnd() - 0.5f) * 0.6f) * scale;
                p.age = 0;
                p.life = 1.5f + rnd();
                p.size = (0.25f + 0.15f * rnd()) * scale;
                e.particles.push_back(p);
            }
        }
        for (auto& p : e.particles) {
            p.age += dt;
            p.pos += p.vel * dt;
        }
        std::erase_if(e.particles, [](const Particle& p) { return p.age >= p.life; });
        for (auto& p : e.particles) {
            float f = p.age / p.life;
            Color c = ps->color;
            c.a *= (1 - f) * std::min(1.0f, f * 8);
            draw.push_back({p.pos, p.size * (1 + 1.5f * f), c, glm::length(p.pos - eye)});
        }
    }
    std::erase_if(emitters_, [](const auto& kv) { return !kv.second.seen; });
    std::sort(draw.begin(), draw.end(), [](const P& a, const P& b) { return a.dist > b.dist; });
    b.use(ui_->white_texture(), BatchMode::SoftDisc);
    for (auto& p : draw) {
        Vec3 rx = right * p.size, uy = up * p.size;
        b.quad(p.pos - rx - uy, p.pos + rx - uy, p.pos + rx + uy, p.pos - rx + uy, {0, 0}, {1, 1}, p.c);
        ++stats_.billboards;
    }
    b.flush();
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
}

void Renderer::draw_flares(engine::World& world, const Mat4& vp, Vec3 eye, int w, int h) {
    QuadBatch& b = ui_->batch();
    bool any = false;
    for (engine::LensFlare* f : world.find_all<engine::LensFlare>()) {
        if (!f->enabled || f->brightness <= 0) continue;
        auto* l = f->scene_object().get_component<engine::Light>();
        if (l && !l->enabled) continue;
        Vec3 p = (l && l->kind == 0) ? eye - f->transform().forward() * 500.0f : f->transform().position();
        Vec4 clip = vp * Vec4(p, 1);
        if (clip.w <= 0) continue;
        engine::Vec2 ndc(clip.x / clip.w, clip.y / clip.w);
        if (std::abs(ndc.x) > 1.2f || std::abs(ndc.y) > 1.2f) continue;
        if (!any) {
            gl::Disable(GL_DEPTH_TEST);
            gl::Enable(GL_BLEND);
            gl::BlendFunc(GL_SRC_ALPHA, GL_ONE);
            b.begin(glm::ortho(0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h)));
            b.use(ui_->white_texture(), BatchMode::SoftDisc);
            any = true;
        }
        engine::Vec2 s((ndc.x * 0.5f + 0.5f) * static_cast<float>(w), (ndc.y * 0.5f + 0.5f) * static_cast<float>(h));
        float r = 90 * std::min(f->brightness, 3.0f) * static_cast<float>(h) / 720.0f;
        Color c = f->color;
        c.a = std::min(1.0f, 0.6f * f->brightness);
        b.rect(Rect{s - engine::Vec2(r), s + engine::Vec2(r)}, {0, 0}, {1, 1}, c);
    }
    if (any) {
        b.flush();
        gl::Disable(GL_BLEND);
        gl::Enable(GL_DEPTH_TEST);
    }
}

}  // namespace app
