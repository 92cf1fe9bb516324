#pragma once
// Draws a World as its components describe it, every frame, into the bound target:
//   - the enabled Camera with the highest depth (ties: the first in scene order); with
//     none, only the UI draws over the clear colour
//   - RenderSettings: the sky (a gradient from the skybox material's colour at the top
//     to a pale horizon), ambient light and exponential fog
//   - MeshRenderer procedural meshes (app/meshes.h) with their material: colour,
//     main texture (a Texture asset's pixels or pattern, app/textures.h), texture scale
//     and the "_MainTex" offset, emission; lit by up to 4 directional and 8 point/spot
//     Lights; transparent colours (alpha < 1) draw after the solid ones, far to near
//   - SpriteRenderer as camera-facing quads; ParticleSystem as soft billboards rising
//     from the object while it emits; LensFlare as a glow at its light
//   - the UI over it all (app/ui_draw.h)
// Needs a current GL 3.3 context with the functions loaded (app/gl.h).

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/media/media.h"

namespace engine {
class World;
class Log;
class Camera;
}  // namespace engine

namespace app {

class Font;
class UiDraw;

struct FrameStats {
    int mesh_draws = 0;
    int transparent_draws = 0;
    int billboards = 0;
    int ui_quads = 0;
    bool had_camera = false;
};

class Renderer {
public:
    explicit Renderer(engine::Log& log);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Compiles shaders, makes meshes and loads the font. False (and `error`) when the
    /// context cannot do it.
    bool init(std::string* error = nullptr, const std::string& font_path = {});
    /// Draws one frame into the bound framebuffer of size w x h.
    void render(engine::World& world, int w, int h);
    const FrameStats& stats() const { return stats_; }

    /// The camera a frame would use (exposed for tests).
    static engine::Camera* pick_camera(engine::World& world);
    /// View and projection of a camera for an aspect ratio (GL clip space).
    static engine::Mat4 view_matrix(const engine::Camera& c);
    static engine::Mat4 projection_matrix(const engine::Camera& c, float aspect);

    /// GL texture for a Texture asset name (0 = none; unknown names are logged once).
    unsigned texture_for(engine::World& world, const std::string& name);

private:
    struct Mesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int count = 0;
    };
    struct Particle {
        engine::Vec3 pos, vel;
        float age, life, size;
    };
    struct Emitter {
        std::vector<Particle> particles;
        float carry = 0;
        bool seen = false;
    };
    struct MeshProgram {
        unsigned id = 0;
        // Names are string literals of the renderer: compared by address, then added.
        std::vector<std::pair<const char*, int>> locations;
        int location(const char* name);
    };
    /// The lit program for these light counts (compiled on first use).
    MeshProgram* mesh_program(int dir_count, int point_count, std::string* error);

    struct CachedTexture {
        std::weak_ptr<engine::Texture> asset;
        unsigned id = 0;
    };

    void draw_sky(engine::World& world, const engine::Camera& cam, const engine::Mat4& inv_vp, engine::Vec3 eye);
    void draw_billboards(engine::World& world, const engine::Mat4& vp, engine::Vec3 eye, engine::Vec3 right, engine::Vec3 up,
                         float dt);
    void draw_flares(engine::World& world, const engine::Mat4& vp, engine::Vec3 eye, int w, int h);

    engine::Log& log_;
    FrameStats stats_;
    std::map<int, MeshProgram> mesh_progs_;
    unsigned sky_prog_ = 0;
    std::map<engine::MeshKind, Mesh> meshes_;
    unsigned sky_vao_ = 0;
    unsigned white_tex_ = 0;
    std::unordered_map<std::string, CachedTexture> textures_;
    std::unordered_map<std::string, bool> warned_;
    std::unordered_map<uint64_t, Emitter> emitters_;
    uint32_t rng_ = 12345;
    std::unique_ptr<UiDraw> ui_;
};

}  // namespace app
