/*
 * Draws one frame of a World with OpenGL: shadows first, then solid meshes, sky, see-through
 * meshes and effects, and last the UI at the target's full size. The render method picks a camera
 * and a view size and hands the 3D part to draw_world, which gathers lights, has the draw lists
 * collected and passes them as instanced batches to draw_batches. The lit shader is compiled in
 * variants by light counts, shadow lookup and texture lookup. Four of these slots are chosen per
 * frame, and each program receives the frame's uniforms when first bound. The bound program,
 * texture and materials are remembered in frame_progs_ and the programs themselves, so code that
 * binds something else in between must reset that state. init must succeed before anything is
 * rendered, as it builds the program the others fall back to.
 */
#include "app/renderer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "app/font.h"
#include "app/font_lookup.h"
#include "app/gl.h"
#include "app/gl_util.h"
#include "app/meshes.h"
#include "app/render_shaders.h"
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

// These limits size the arrays in Lights and bound the counts that go into the program key. The
// key in mesh_program leaves 16 values for the point count, so a point limit of 16 or more would
// make different variants share a key.
constexpr int kMaxDirLights = 4;
constexpr int kMaxPointLights = 8;
// Parts the solid draws are handed to the rasteriser threads in (see draw_batches).
constexpr int kSolidParts = 4;
// The kinds init uploads into meshes_. mesh_for looks its last resort up with at(), which throws
// for a kind that was never put there.
constexpr engine::MeshKind kMeshKinds[] = {engine::MeshKind::Box,   engine::MeshKind::Cylinder, engine::MeshKind::Sphere,
                                           engine::MeshKind::Wedge, engine::MeshKind::Plane,    engine::MeshKind::Capsule,
                                           engine::MeshKind::Cone,  engine::MeshKind::Tyre,
                                           engine::MeshKind::Fuselage, engine::MeshKind::FuselageGlass, engine::MeshKind::Wing,
                                           engine::MeshKind::Fin, engine::MeshKind::Nacelle, engine::MeshKind::Propeller,
                                           engine::MeshKind::Star, engine::MeshKind::Ring, engine::MeshKind::Counterweight};

Vec3 rgb(Color c) { return Vec3(c.r, c.g, c.b); }

// The world pose without scale.
Mat4 pose(const engine::Transform& t) { return glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation()); }


// Texture units of the lit programs.
constexpr int kMainTextureUnit = 0, kShadowUnit = 1;



}  // namespace

// The frame's enabled lights, packed into arrays that go to the shader as they are. Just the first
// nd directional and np point or spot entries are filled; the rest hold no meaningful values.
// Entry 0 of the directional ones is the light that casts the shadows, so the World's order of
// lights decides which one does.
struct Renderer::Lights {
    Vec3 dir_dir[kMaxDirLights], dir_col[kMaxDirLights];
    Vec3 pt_pos[kMaxPointLights], pt_col[kMaxPointLights], pt_dir[kMaxPointLights];
    float pt_range[kMaxPointLights], pt_cone[kMaxPointLights];
    int nd = 0, np = 0;

    explicit Lights(engine::World& world) {
        for (engine::Light* l : world.live<engine::Light>()) {
            // Lights that add nothing are left out before counting, so they neither take one of
            // the limited places nor select a shader variant with a longer loop.
            if (!l->enabled || l->intensity <= 0) continue;
            Vec3 col = rgb(l->color) * l->intensity;
            if (l->kind == 0) {
                // The index moves on in the second assignment, so direction and colour land in the
                // same slot. A fifth directional light is dropped here and does not fall through
                // to the point lights.
                if (nd < kMaxDirLights) dir_dir[nd] = l->transform().forward(), dir_col[nd++] = col;
            } else if (np < kMaxPointLights) {
                pt_pos[np] = l->transform().position();
                pt_col[np] = col;
                // The floor keeps the range above zero, even for a light whose range is zero or
                // negative.
                pt_range[np] = std::max(0.01f, l->range);
                pt_dir[np] = l->transform().forward();
                // A spot (kind 2) stores the cosine of 30 degrees, about 0.866, as its limit.
                // Other kinds store -2, which is below every possible cosine, so no direction can
                // fall outside it.
                pt_cone[np] = l->kind == 2 ? std::cos(glm::radians(30.0f)) : -2.0f;
                ++np;
            }
        }
    }
};

Renderer::Renderer(engine::Log& log) : log_(log), ui_(std::make_unique<UiDraw>(log)) {}

// Defined here because UiDraw is an incomplete type in the header, and the unique_ptr to it needs
// the full type to be destroyed. The GL names are deleted by hand and so need the context still
// current; without loaded functions nothing was created and there is nothing to delete.
Renderer::~Renderer() {
    if (!gl::loaded()) return;
    auto free_mesh = [](Mesh& m) {
        gl::DeleteVertexArrays(1, &m.vao);
        gl::DeleteBuffers(1, &m.vbo);
        gl::DeleteBuffers(1, &m.ibo);
    };
    for (auto& [k, m] : meshes_) free_mesh(m);
    for (auto& [k, m] : detailed_meshes_) free_mesh(m);
    for (auto& [k, t] : textures_)
        if (t.id) gl::DeleteTextures(1, &t.id);
    if (sky_vao_) gl::DeleteVertexArrays(1, &sky_vao_);
    if (instance_vbo_) gl::DeleteBuffers(1, &instance_vbo_);
    for (auto& [k, p] : mesh_progs_) gl::DeleteProgram(p.id);
    if (sky_prog_) gl::DeleteProgram(sky_prog_);
    if (depth_prog_) gl::DeleteProgram(depth_prog_);
}

// Copies a mesh into GL buffers and records its layout in a vertex array. A vertex is three floats
// at offset 0, three at offset 3 and two at offset 6. The vertex array stays bound on return,
// which is why init binds 0 after its loop.
Renderer::Mesh Renderer::upload_mesh(const MeshData& d) {
    Mesh m;
    gl::GenVertexArrays(1, &m.vao);
    gl::BindVertexArray(m.vao);
    gl::GenBuffers(1, &m.vbo);
    gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertices.size() * sizeof(float)), d.vertices.data(), GL_STATIC_DRAW);
    gl::GenBuffers(1, &m.ibo);
    // The index buffer binding is stored in the bound vertex array, so this has to come after
    // BindVertexArray. draw_batches relies on it when it passes a null index pointer.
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
    // Attributes 3 to 9 carry per-instance data: a divisor of 1 advances them once per instance,
    // not per vertex. Their pointers are not set here, because the place in the shared instance
    // buffer differs from draw to draw; draw_batches calls bind_instances before each one.
    for (unsigned a = 3; a <= 9; ++a) {
        gl::EnableVertexAttribArray(a);
        gl::VertexAttribDivisor(a, 1);
    }
    m.count = static_cast<int>(d.indices.size());
    return m;
}

// Walks from the wanted level down to 1, then takes the full mesh, which is level 0 and kept in
// meshes_. If level 3 is asked for and the kind has levels 0 and 1, the lookups for 3 and 2 miss
// and level 1 is returned.
const Renderer::Mesh& Renderer::mesh_for(engine::MeshKind kind, MeshDetail detail) const {
    // A level the kind lacks: the next lower-numbered one it has (every cut is uploaded,
    // so this only serves kinds with fewer levels).
    for (int d = static_cast<int>(detail); d > 0; --d) {
        auto it = detailed_meshes_.find({kind, static_cast<MeshDetail>(d)});
        if (it != detailed_meshes_.end()) return it->second;
    }
    return meshes_.at(kind);
}

// Builds what each frame depends on and stops at the first failure, with the reason in error when
// the caller gave one.
bool Renderer::init(std::string* error, const std::string& font_path) {
    if (!gl::loaded()) {
        if (error) *error = "GL functions are not loaded";
        return false;
    }
    std::string e;
    sky_prog_ = build_program(shaders::sky_vs, shaders::sky_fs, &e);
    if (sky_prog_) depth_prog_ = build_program(shaders::depth_vs, shaders::depth_fs, &e);
    // The variant with one directional light, shadow and texture is compiled up front because
    // pick_programs uses it as its last fallback. Without it a failed build could leave a frame
    // with no lit program at all.
    if (!sky_prog_ || !depth_prog_ || !mesh_program(1, 0, true, true, &e)) {
        if (error) *error = "renderer shaders: " + e;
        return false;
    }
    gl::GenBuffers(1, &instance_vbo_);
    for (engine::MeshKind k : kMeshKinds) {
        meshes_[k] = upload_mesh(make_mesh(k));
        for (int d = 1; d < detail_count(k); ++d) detailed_meshes_[{k, MeshDetail(d)}] = upload_mesh(make_mesh(k, MeshDetail(d)));
    }
    gl::BindVertexArray(0);
    // The sky is drawn without vertex attributes, but a core profile still wants a vertex array
    // bound for a draw, so it gets an empty one.
    gl::GenVertexArrays(1, &sky_vao_);
    if (!ui_->init(&e, font_path.empty() ? find_ui_font() : font_path)) {
        if (error) *error = "UI: " + e;
        return false;
    }
    return true;
}

// The finite check comes first because a NaN would pass through clamp unchanged; it and infinity
// give full size. A value of 0.1 becomes 0.25.
void Renderer::set_render_scale(float s) { render_scale_ = std::isfinite(s) ? std::clamp(s, 0.25f, 1.0f) : 1.0f; }

// The new size and radius are read by the next draw_world. A radius that is not finite falls back
// to the default, since clamp cannot catch a NaN.
void Renderer::set_shadows(bool on, int texels, float radius) {
    shadows_ = on;
    shadow_texels_ = std::clamp(texels, 256, 4096);
    shadow_radius_ = std::isfinite(radius) ? std::clamp(radius, 5.0f, 500.0f) : kShadowRadius;
}

// How far off a surface its shadow is looked up (a texel and a half), so a face does
// not shade itself.
float Renderer::shadow_lookup_offset() const { return 2 * shadow_view_.radius / static_cast<float>(shadow_texels_) * 1.5f; }

// Asks GL once per name and keeps the answer. A uniform the variant does not use gives -1, which
// is kept too; GL ignores uniform calls on location -1, so callers can set every name on any
// variant.
int Renderer::MeshProgram::location(const char* name) {
    for (auto& [n, l] : locations)
        if (n == name) return l;
    int l = gl::GetUniformLocation(id, name);
    locations.emplace_back(name, l);
    return l;
}

Renderer::MeshProgram* Renderer::mesh_program(int dir_count, int point_count, bool shadow, bool textured, std::string* error) {
    // Packs the four choices into one number. Two directional and three point lights with shadow
    // and no texture give ((2 * 16 + 3) * 2 + 1) * 2 + 0 = 142.
    int key = ((dir_count * 16 + point_count) * 2 + (shadow ? 1 : 0)) * 2 + (textured ? 1 : 0);
    auto it = mesh_progs_.find(key);
    if (it != mesh_progs_.end()) return &it->second;
    // The version directive has to come before the defines, and these before the shader text that
    // tests them, so shaders::mesh_fs cannot carry a version line of its own.
    std::string fs = "#version 330 core\n#define DIR_COUNT " + std::to_string(dir_count) + "\n#define PT_COUNT " +
                     std::to_string(point_count) + "\n#define SHADOW " + (shadow ? "1" : "0") + "\n#define TEXTURED " +
                     (textured ? "1" : "0") + "\n" + shaders::mesh_fs;
    unsigned id = build_program(shaders::mesh_vs, fs.c_str(), error);
    if (!id) return nullptr;
    // Stored only after a successful build. A std::map does not move its elements when others are
    // added, so the pointers handed out, and those in frame_progs_, stay valid as more variants
    // are built.
    MeshProgram& p = mesh_progs_[key];
    p.id = id;
    p.textured = textured;
    return &p;
}

// The strict comparison keeps the earlier camera when depths are equal. Returns null when no
// camera is enabled.
engine::Camera* Renderer::pick_camera(engine::World& world) {
    engine::Camera* best = nullptr;
    for (engine::Camera* c : world.live<engine::Camera>())
        if (c->enabled && (!best || c->depth > best->depth)) best = c;
    return best;
}

// Inverts the camera's pose without its scale, so a scaled camera object does not stretch the
// view, and then mirrors Z. The mirroring reverses triangle winding, which draw_batches makes up
// for with its front face setting.
Mat4 Renderer::view_matrix(const engine::Camera& c) {
    // The world is left-handed (+Z forward); GL's eye space looks down -Z.
    return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(pose(c.transform()));
}

// Limits each input so the matrix stays finite. Clip distances of 0 and 0 become 0.01 and 0.02, as
// the far plane is kept at twice the near one or more, and the field of view stays short of 180
// degrees, where its tangent blows up.
Mat4 Renderer::projection_matrix(const engine::Camera& c, float aspect) {
    float near_clip = std::max(0.01f, c.near_clip);
    float far_clip = std::max(near_clip * 2, c.far_clip);
    float fov = std::clamp(c.field_of_view, 1.0f, 179.0f);
    return glm::perspective(glm::radians(fov), std::max(aspect, 1e-4f), near_clip, far_clip);
}

// Looks the asset up on every call, even when a texture is cached, so an asset replaced under the
// same name is noticed and uploaded again. An asset's pixels are used if there are enough of them;
// otherwise its pattern is drawn.
unsigned Renderer::texture_for(engine::World& world, const std::string& name) {
    if (name.empty()) return 0;
    auto asset = world.assets().get<engine::Texture>(name);
    auto it = textures_.find(name);
    if (it != textures_.end()) {
        // The weak pointer tells the asset this texture was made from without keeping it alive.
        // For a name with no asset both sides are null, so the miss is served from the cache as 0
        // until an asset of that name appears.
        if (it->second.asset.lock() == asset) return it->second.id;
        if (it->second.id) gl::DeleteTextures(1, &it->second.id);
        textures_.erase(it);
    }
    CachedTexture ct;
    ct.asset = asset;
    if (!asset) {
        // The lookup adds a false entry for a new name, so the warning is logged the first time
        // and not again.
        if (!warned_[name]) log_.warning("renderer: no texture named \"" + name + "\"; drawing without it");
        warned_[name] = true;
    } else if (asset->width > 0 && asset->height > 0 &&
               asset->rgba.size() >= static_cast<size_t>(asset->width) * static_cast<size_t>(asset->height) * 4) {
        // The buffer must hold four bytes per pixel: a 64 by 64 texture needs at least 16384. One
        // with fewer, or without a size, takes the pattern branch below.
        ct.id = make_texture(asset->width, asset->height, asset->rgba.data(), true, true);
    } else {
        bool known = true;
        Pixels p = make_pattern(asset->pattern, asset->tint, 128, &known);
        if (!known && !warned_[name])
            log_.warning("renderer: texture \"" + name + "\" has an unknown pattern \"" + asset->pattern + "\"; drawing it plain");
        // A known pattern clears the mark, so a later asset of this name with an unknown pattern
        // is reported again.
        warned_[name] = !known;
        ct.id = make_texture(p.width, p.height, p.rgba.data(), true, true);
    }
    textures_[name] = ct;
    return ct.id;
}

// Colours the background from three tones. With fog the horizon takes the fog's colour, so distant
// things fade into it; without, it is the zenith moved 55 percent toward white, so a channel of
// 0.2 becomes 0.64. The ground tone is 55 percent of the horizon.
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
    // The sky writes no depth, so what is drawn later is not hidden by it. LEQUAL lets through
    // fragments at the cleared depth of 1, which LESS would reject. Both are put back below, as
    // later draws expect them.
    gl::DepthMask(GL_FALSE);
    gl::DepthFunc(GL_LEQUAL);
    gl::BindVertexArray(sky_vao_);
    gl::DrawArrays(GL_TRIANGLES, 0, 3);
    gl::DepthMask(GL_TRUE);
    gl::DepthFunc(GL_LESS);
}


// Draws the 3D view, scaled if asked, and then the UI over it. The counters are reset first, so
// stats() describes the last frame.
void Renderer::render(engine::World& world, int w, int h) {
    stats_ = {};
    ui_->batch().reset_count();
    GLint target = 0;
    // The caller's framebuffer is remembered because the scaled view binds another one; the result
    // is stretched onto it and the UI drawn into it.
    gl::GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    engine::Camera* cam = pick_camera(world);
    Color bg = cam ? cam->background : Color{0.1f, 0.1f, 0.12f, 1};

    // The 3D view, smaller when scaled, then stretched onto the target under the UI.
    int vw = w, vh = h;
    // A scale within a thousandth of 1 counts as full size and skips the extra target and the
    // stretching. At 0.75 a target of 1280 by 720 gets a view of 960 by 540.
    bool scaled = cam && render_scale_ < 0.999f;
    if (scaled) {
        vw = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * render_scale_)));
        vh = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * render_scale_)));
        if (!scaled_) scaled_ = std::make_unique<RenderTarget>();
        if (scaled_->resize(vw, vh)) {
            scaled_->bind();
        } else {
            // If the smaller target cannot be made, the frame is drawn at full size. The flag must
            // be cleared too, as the blit and the UI's cover depend on it.
            scaled = false;
            vw = w, vh = h;
        }
    }
    gl::Viewport(0, 0, vw, vh);
    gl::Enable(GL_DEPTH_TEST);
    gl::Disable(GL_BLEND);
    census_.begin_frame(vw, vh);

    if (cam) {
        stats_.had_camera = true;
        // The UI covers the view pixel for pixel only when the view is not scaled.
        draw_world(world, *cam, vw, vh, bg, !scaled);
    } else {
        clear_view(bg);
    }
    if (scaled) scaled_->blit_to(static_cast<unsigned>(target), w, h);
    gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<unsigned>(target));
    gl::Viewport(0, 0, w, h);

    gl::Disable(GL_DEPTH_TEST);
    census_.pass(CensusPass::Hud, !scaled);
    ui_->draw(world, w, h, *this);
    ui_->draw_save_notice(world, w, h);
    ui_->draw_ads(world, w, h);
    stats_.ui_quads = ui_->batch().quads_drawn();
    stats_.ui_draws = ui_->batch().draws();
    census_.end_frame();
    // Leaves no vertex array or program of the renderer bound for the next user of the context.
    gl::BindVertexArray(0);
    gl::UseProgram(0);
}

void Renderer::clear_view(Color bg) {
    gl::ClearColor(bg.r, bg.g, bg.b, 1);
    // A clear obeys the depth mask, so with depth writes off the depth buffer would keep its old
    // contents.
    gl::DepthMask(GL_TRUE);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Draws batches in the order given, changing program, texture, material and winding only where
// needed. The first index of a batch counts from base, the start of its list in the shared
// instance buffer. Expects the frame's programs to be picked and the main texture unit to be
// active.
void Renderer::draw_batches(const std::vector<Batch>& batches, size_t base, int* drawn, int parts) {
    long total = 0, sent = 0;
    // The total is needed only to place the flushes, so it is not added up for a single part.
    if (parts > 1)
        for (const Batch& b : batches) total += static_cast<long>(mesh_for(b.mesh, b.detail).count / 3) * b.count;
    int part = 1;
    bool floors = false;
    FramePrograms& fp = frame_progs_;
    for (const Batch& b : batches) {
        const engine::Material* mat = b.material;
        const unsigned tex = b.texture;
        MeshProgram& p = use_program(!b.unshadowed, tex != 0);
        // Plain programs read no main texture; a plain batch on the textured fallback
        // reads white.
        const unsigned read = p.textured ? (tex ? tex : ui_->white_texture()) : 0;
        // The remembered texture holds across program switches, since the binding belongs to the
        // texture unit. It is trusted only once texture_known is set this frame, as other drawing
        // may have changed the unit since the last one.
        if (read && !(fp.texture_known && fp.texture == read)) {
            gl::BindTexture(GL_TEXTURE_2D, read);
            fp.texture = read;
            fp.texture_known = true;
            ++stats_.texture_binds;
        }
        // Each program keeps the material it was last given.
        if (p.material != mat) {
            auto loc = [&p](const char* n) { return p.location(n); };
            engine::Vec2 off = mat->get_texture_offset("_MainTex");
            gl::Uniform4f(loc("u_uv"), mat->texture_scale.x, mat->texture_scale.y, off.x, off.y);
            gl::Uniform4f(loc("u_color"), mat->color.r, mat->color.g, mat->color.b, mat->color.a);
            gl::Uniform3f(loc("u_emission"), mat->emission.r, mat->emission.g, mat->emission.b);
            float smooth = std::clamp(mat->smoothness, 0.0f, 1.0f);
            // Squaring spends more of the range on smooth materials: smoothness 0 gives a power of
            // 4, 0.5 gives 34 and 1 gives 124. The strength on the next line is 0.7 for smoothness
            // 0.5 and metallic 1.
            gl::Uniform1f(loc("u_spec_power"), 4 + smooth * smooth * 120);
            gl::Uniform1f(loc("u_spec_strength"), 0.05f + 0.5f * smooth + 0.4f * std::clamp(mat->metallic, 0.0f, 1.0f));
            p.material = mat;
            ++stats_.material_sets;
        }
        if (b.unshadowed) stats_.unshadowed += b.count;
        // The census changes pass once, at the first floor batch, so the order of the batches
        // decides what is counted as floor.
        if (b.floor && !floors) census_.pass(CensusPass::Floors);
        floors = floors || b.floor;
        const Mesh& m = mesh_for(b.mesh, b.detail);
        // The left-handed view flips winding; a mirrored object flips it back.
        gl::FrontFace(b.mirrored ? GL_CCW : GL_CW);
        bind_instances(m, base + static_cast<size_t>(b.first));
        gl::DrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr, b.count);
        *drawn += b.count;
        const long triangles = static_cast<long>(m.count / 3) * b.count;
        stats_.triangles += triangles;
        sent += triangles;
        // Compares in whole numbers, without dividing the total. With 1000 triangles in 4 parts
        // the flushes come once 250, 500 and 750 are sent. A batch is never split, and one that
        // passes several marks still causes one flush. The last part is not flushed here.
        if (part < parts && sent * parts >= total * part) {
            gl::Flush();
            ++part;
        }
    }
}

// Fills the frame's four program slots and forgets what the last frame had bound or set up. Call
// it after frame_uniforms_ is filled and before the first draw_batches. When the frame has no
// shadow, both shadow rows hold the same programs, so batches in and out of the shadow's box cause
// no switch.
void Renderer::pick_programs(const Lights& lights, bool shadow) {
    // A program that will not build falls back to the simplest.
    std::string perr;
    FramePrograms& fp = frame_progs_;
    for (int shadowed = 0; shadowed < 2; ++shadowed)
        for (int textured = 0; textured < 2; ++textured) {
            MeshProgram* p = mesh_program(lights.nd, lights.np, shadow && shadowed, textured, &perr);
            if (!p) {
                if (!warned_["program"]) log_.error("renderer: " + perr);
                warned_["program"] = true;
                // Tries the small variant without shadow first, which can keep the wanted texture
                // setting, and then the one init is known to have built.
                p = mesh_program(1, 0, false, textured, &perr);
                if (!p) p = mesh_program(1, 0, true, true, &perr);  // built by init
            }
            fp.by[shadowed][textured] = p;
        }
    fp.ready.clear();
    fp.current = nullptr;
    fp.texture_known = false;
    // Material pointers outlive a frame, their values may not.
    for (auto& [key, p] : mesh_progs_) p.material = nullptr;
}

// Compares with the bound program first, so runs of like batches cost nothing. The ready list has
// at most four entries, which makes a linear search enough.
Renderer::MeshProgram& Renderer::use_program(bool shadowed, bool textured) {
    FramePrograms& fp = frame_progs_;
    MeshProgram* p = fp.by[shadowed][textured];
    if (p == fp.current) return *p;
    fp.current = p;
    // Binding comes before set_up_program, because uniform calls write to the program in use.
    gl::UseProgram(p->id);
    ++stats_.program_switches;
    if (std::find(fp.ready.begin(), fp.ready.end(), p) != fp.ready.end()) return *p;
    fp.ready.push_back(p);
    set_up_program(*p, frame_uniforms_.shadow && shadowed);
    return *p;
}

// Gives the bound program everything that stays the same over the frame: camera, lights, fog and
// shadow. Materials are left to draw_batches.
void Renderer::set_up_program(MeshProgram& p, bool with_shadow) {
    ++stats_.programs_set_up;
    const FrameUniforms& f = frame_uniforms_;
    assert(f.lights && "a lit program is set up only inside draw_world");
    const Lights& lights = *f.lights;
    const engine::RenderSettings* rs = f.settings;
    auto loc = [&p](const char* n) { return p.location(n); };
    gl::UniformMatrix4fv(loc("u_viewproj"), 1, GL_FALSE, glm::value_ptr(f.vp));
    gl::Uniform3fv(loc("u_eye"), 1, glm::value_ptr(f.eye));
    gl::Uniform3fv(loc("u_ambient"), 1, glm::value_ptr(f.ambient));
    // With no lights of a kind there is nothing to upload, and the shader variant was built for
    // that count.
    if (lights.nd) {
        gl::Uniform3fv(loc("u_dir_dir"), lights.nd, glm::value_ptr(lights.dir_dir[0]));
        gl::Uniform3fv(loc("u_dir_col"), lights.nd, glm::value_ptr(lights.dir_col[0]));
    }
    if (lights.np) {
        gl::Uniform3fv(loc("u_pt_pos"), lights.np, glm::value_ptr(lights.pt_pos[0]));
        gl::Uniform3fv(loc("u_pt_col"), lights.np, glm::value_ptr(lights.pt_col[0]));
        gl::Uniform3fv(loc("u_pt_dir"), lights.np, glm::value_ptr(lights.pt_dir[0]));
        gl::Uniform1fv(loc("u_pt_range"), lights.np, lights.pt_range);
        gl::Uniform1fv(loc("u_pt_cone"), lights.np, lights.pt_cone);
    }
    bool fog = rs && rs->fog;
    gl::Uniform1i(loc("u_fog"), fog ? 1 : 0);
    if (fog) {
        // The colour is a temporary, which lives until the end of this call; its pointer must not
        // be kept past it.
        gl::Uniform3fv(loc("u_fog_color"), 1, glm::value_ptr(rgb(rs->fog_color)));
        gl::Uniform1f(loc("u_fog_density"), std::max(0.0f, rs->fog_density));
    }
    gl::Uniform1i(loc("u_tex"), kMainTextureUnit);
    gl::Uniform1i(loc("u_shadow"), kShadowUnit);
    if (with_shadow) {
        // Clip space to texture space. The map covers the still box; shadows fade out
        // toward the rim of the live box inside it.
        Mat4 to_tex = glm::translate(Mat4(1), Vec3(0.5f)) * glm::scale(Mat4(1), Vec3(0.5f));
        Mat4 svp = to_tex * shadow_boxes_.still.view_proj;
        gl::UniformMatrix4fv(loc("u_shadow_vp"), 1, GL_FALSE, glm::value_ptr(svp));
        // Rescales a coordinate in the still map to one in the live box, where 0 and 1 are its
        // edges. With a map of 1024 texels, a live box of 768 and an offset of 128, the scale is
        // 1.333 and the shift -0.167: texel 128, at 0.125, lands on 0, and texel 896, at 0.875, on
        // 1.
        const float live = static_cast<float>(shadow_texels_), map = static_cast<float>(shadow_boxes_.still_texels);
        gl::Uniform4f(loc("u_shadow_live"), map / live, map / live, -static_cast<float>(shadow_boxes_.offset_x) / live,
                      -static_cast<float>(shadow_boxes_.offset_y) / live);
        gl::Uniform1f(loc("u_shadow_offset"), shadow_lookup_offset());
    } else {
        gl::UniformMatrix4fv(loc("u_shadow_vp"), 1, GL_FALSE, glm::value_ptr(Mat4(1)));
        gl::Uniform1f(loc("u_shadow_offset"), 0);
    }
}

// Runs the 3D passes in a fixed order: motion, collecting, shadow map, clear, solids, sky,
// transparent, effects. Limbs and propellers move first so that collecting and shadows see this
// frame's poses.
void Renderer::draw_world(engine::World& world, const engine::Camera& cam, int w, int h, Color bg, bool under_ui) {
    limbs_.update(world, world.clock().delta_time());
    propellers_.update(world, world.clock().delta_time());
    float aspect = static_cast<float>(w) / static_cast<float>(std::max(h, 1));
    Mat4 view = view_matrix(cam), proj = projection_matrix(cam, aspect);
    Mat4 vp = proj * view;
    Mat4 cam_pose = pose(cam.transform());
    Vec3 eye = cam.transform().position();
    Vec3 forward = cam.transform().forward();

    auto* rs = world.find_first<engine::RenderSettings>();
    Vec3 ambient = rs ? rgb(rs->ambient) : Vec3(0.4f, 0.4f, 0.45f);
    Lights lights(world);

    stats_.point_lights = lights.np;
    // Shadows need a directional light. The flag is cleared again below if the map cannot be
    // drawn, and the frame then goes on unshadowed.
    bool shadow = shadows_ && lights.nd > 0;
    shadow_view_ = {};
    if (shadow) {
        shadow_boxes_ = shadow_placer_.place(lights.dir_dir[0], shadow_focus(eye, forward, shadow_radius_), shadow_radius_,
                                             kShadowDepth, shadow_texels_, kStillMargin);
        shadow_view_ = shadow_boxes_.live;
        light_dir_ = glm::normalize(lights.dir_dir[0]);
    }
    // Pixels that one metre covers at one metre from the eye. A 60 degree field of view and a
    // height of 1080 give 1.732 * 0.5 * 1080, about 935.
    const float px_per_m = proj[1][1] * 0.5f * static_cast<float>(h);
    collect(world, eye, vp, px_per_m);
    if (shadow) {
        census_.pass(CensusPass::ShadowMap, false);
        shadow = draw_shadow_map();
    }
    // Cleared only now: copying within the shadow maps makes software GL wait for every
    // draw before it, and a clear of the whole view is a long one.
    clear_view(bg);
    if (under_ui) {
        census_.pass(CensusPass::HudCover, false);
        ui_->draw_cover(world, w, h);
    }

    // What lies wholly outside the shadow's box is drawn by the same program without the
    // shadow's lookup, plain materials without the texture's: software GL runs both sides
    // of a branch. Each is set up when first used (use_program).
    frame_uniforms_ = {vp, eye, ambient, &lights, rs, shadow};
    pick_programs(lights, shadow);
    if (shadow) {
        gl::ActiveTexture(GL_TEXTURE0 + kShadowUnit);
        gl::BindTexture(GL_TEXTURE_2D, shadow_map_->texture());
    }
    // The main unit must be the active one when drawing starts, because draw_batches binds
    // textures to whichever unit is active.
    gl::ActiveTexture(GL_TEXTURE0 + kMainTextureUnit);

    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    census_.pass(CensusPass::Solids);
    draw_batches(opaque_batches_, opaque_base_, &stats_.mesh_draws, kSolidParts);
    stats_.batches = static_cast<int>(opaque_batches_.size());
    gl::Disable(GL_CULL_FACE);
    // The sky fills only what the solid objects left uncovered.
    census_.pass(CensusPass::Sky);
    draw_sky(world, cam, glm::inverse(vp), eye);
    frame_progs_.current = nullptr;  // the sky's program is bound now
    census_.pass(CensusPass::Transparent);
    if (!transparent_.empty()) {
        gl::Enable(GL_CULL_FACE);
        gl::Enable(GL_BLEND);
        // Alpha is blended with a source factor of one, so an opaque target stays opaque: 0.5 over
        // 1 gives 0.5 + 1 * 0.5 = 1, where the colour's factors would leave 0.75.
        gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // See-through things are still tested against the solid ones, but write no depth, so they
        // do not cut holes in each other.
        gl::DepthMask(GL_FALSE);
        // Each item is a batch of its own, since blending depends on the sorted order and grouping
        // by material would break it.
        for (size_t i = 0; i < transparent_.size(); ++i) {
            const DrawItem& t = transparent_[i];
            Batch one{t.mesh, t.material, t.mirrored, static_cast<int>(i), 1, t.detail, t.unshadowed, false, t.texture};
            draw_batches({one}, transparent_base_, &stats_.transparent_draws);
        }
        gl::DepthMask(GL_TRUE);
        gl::Disable(GL_BLEND);
        gl::Disable(GL_CULL_FACE);
    }
    // Back to GL's default winding, as the last batch may have left either one.
    gl::FrontFace(GL_CCW);
    // Takes the map off its unit, so it is not bound for reading while the next frame draws into
    // it.
    if (shadow) {
        gl::ActiveTexture(GL_TEXTURE0 + kShadowUnit);
        gl::BindTexture(GL_TEXTURE_2D, 0);
        gl::ActiveTexture(GL_TEXTURE0 + kMainTextureUnit);
    }

    float dt = world.clock().delta_time();
    census_.pass(CensusPass::Puffs);
    // The first two columns of the camera's unscaled pose are its right and up directions in the
    // world, which turn the quads toward the viewer.
    draw_billboards(world, vp, eye, Vec3(cam_pose[0]), Vec3(cam_pose[1]), dt, px_per_m);
    draw_flares(world, vp, eye, w, h);
    // The lights are a local of this call, so the pointer to them must not outlive it; the assert
    // in set_up_program catches a later use.
    frame_uniforms_.lights = nullptr;
}

}  // namespace app
