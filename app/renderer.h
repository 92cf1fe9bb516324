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
//   - the first directional light casts shadows (app/shadow_map.h) from every solid
//     renderer with cast_shadows; everything solid receives them. What stands still
//     (not under a rigid body or an animator, and not moved for a few frames) is drawn
//     into a map of its own only when it or the light's box changes; what moves is
//     drawn each frame, and only when its shadow can reach the view
//   - solid things that would hide the driven vehicle from the camera, or roof it over
//     while the camera looks down on them, draw see-through (app/see_through.h)
//   - Terrain (tiles of the height field) and RoadSpline (deck, kerbs, barriers) as
//     meshes built once per component from the same data as their colliders
//     (app/ground_mesh.h), culled, batched and shadowed like the other solid geometry
//   - renderers outside the view are skipped; the rest draw in instanced batches of one
//     mesh and material (app/render_queue.h); curved meshes only a few pixels wide take
//     a variant with fewer segments, the smaller the fewer. A lit program is set up only
//     when the frame first uses it, and keeps the material it was last given
//   - people's limbs posed by their Animator (app/limb_motion.h); propellers turned
//     with their engine (app/propellers.h)
//   - SpriteRenderer as camera-facing quads; ParticleSystem as soft billboards rising
//     from the object while it emits; LensFlare as a glow at its light
//   - the UI over it all (app/ui_draw.h), always at the full size of the target; the
//     3D view may be drawn smaller (render scale) and stretched under it
// Needs a current GL 3.3 context with the functions loaded (app/gl.h).

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/ground_mesh.h"
#include "app/limb_motion.h"
#include "app/particles.h"
#include "app/propellers.h"
#include "app/render_census.h"
#include "app/render_queue.h"
#include "app/render_target.h"
#include "app/shadow_map.h"
#include "engine/core/math.h"
#include "engine/media/media.h"

namespace engine {
class World;
class Log;
class Camera;
}  // namespace engine

namespace app {

class Font;
struct MeshData;
class UiDraw;

struct FrameStats {
    int mesh_draws = 0;  // solid renderers drawn
    int batches = 0;     // instanced draw calls for them
    int culled = 0;      // renderers outside the view
    int shadow_casters = 0;   // in this frame's map, still or moving
    int moving_casters = 0;   // of them, drawn into it this frame
    bool still_redrawn = false;  // the map of what stands still was drawn again
    int unshadowed = 0;  // drawn without the shadow lookup: wholly outside its box
    int transparent_draws = 0;
    int billboards = 0;
    int ui_quads = 0;
    int ui_draws = 0;  // draw calls of the UI (its cover over the view too), the billboards and the flares
    int point_lights = 0;  // point and spot lights the lit shader loops over
    long triangles = 0;         // of the solid and see-through meshes, in view
    long shadow_triangles = 0;  // drawn into the shadow maps this frame
    int shadow_calls = 0;       // draw calls into them
    int see_through = 0;   // solid things drawn see-through, as they would hide the vehicle
    int material_sets = 0;     // materials given to a lit program
    int programs_set_up = 0;   // lit programs given the frame's uniforms
    int program_switches = 0;  // lit programs bound for solid and transparent draws
    int texture_binds = 0;     // main textures bound for them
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

    /// Share of the target's width and height the 3D view is drawn at (0.25 to 1).
    void set_render_scale(float s);
    float render_scale() const { return render_scale_; }
    /// Sun shadows on or off; the map is texels x texels over a box `radius` metres
    /// round the place the camera looks at.
    static constexpr int kShadowTexels = 768;
    static constexpr float kShadowRadius = 26.0f;
    /// How far toward the light from the box's centre casters may stand (metres).
    static constexpr float kShadowDepth = 150.0f;
    /// Texels the still map reaches past the live box on each side: the view's focus
    /// may move this far before the still map is drawn again.
    static constexpr int kStillMargin = 128;
    void set_shadows(bool on, int texels = kShadowTexels, float radius = kShadowRadius);
    bool shadows() const { return shadows_; }
    /// Whether what stands still keeps a shadow map of its own (on by default; off, every
    /// caster is drawn each frame).
    void set_still_shadows(bool on) { still_shadows_ = on; }

    /// The camera a frame would use (exposed for tests).
    static engine::Camera* pick_camera(engine::World& world);
    /// View and projection of a camera for an aspect ratio (GL clip space).
    static engine::Mat4 view_matrix(const engine::Camera& c);
    static engine::Mat4 projection_matrix(const engine::Camera& c, float aspect);

    /// Runs the particle systems `seconds` on without drawing (a benchmark starts from
    /// the snowfall's steady state, not from its first flakes).
    void advance_effects(engine::World& world, float seconds);

    /// Counts where each frame's fragments go while on (app/render_census.h).
    FragmentCensus& census() { return census_; }

    /// GL texture for a Texture asset name (0 = none; unknown names are logged once).
    unsigned texture_for(engine::World& world, const std::string& name);

private:
    struct Mesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int count = 0;
    };
    struct GroundDraw {
        engine::MeshKind mesh = engine::MeshKind::None;
        engine::MaterialRef material;
        engine::Vec3 centre{0};
        float radius = 0;
        bool casts = true;
        bool floor = false;
        float top = 0;
        int tile = -1;  // of the terrain's tiles, or -1
        int cut = 0;    // of the tile's cuts, 0 the fine one
        /// Culled apart: what of `indices` is in the buffer follows `shown` (by block).
        std::vector<PieceBlock> blocks;
        std::vector<uint32_t> indices;
        std::vector<uint8_t> shown;
    };
    /// The drawn pieces of one Terrain or RoadSpline, with the road's centre line for
    /// the dust test.
    struct GroundMeshes {
        uint32_t revision = 0;
        bool built = false;
        bool seen = false;
        std::vector<GroundDraw> pieces;
        std::vector<TerrainTile> tiles;
        std::vector<int> tile_cut;  // this frame's choice, by tile
        std::vector<engine::Vec3> road_line;  // world space, for `road_model`
        engine::Mat4 road_model{1};
        float road_half_width = 0;
    };
    void free_ground(GroundMeshes& g);
    /// Leaves in a piece's index buffer only its blocks in view (or in the shadow maps'
    /// boxes, when given); false when none is in view.
    bool show_blocks(GroundDraw& d, const engine::Mat4& model, const Frustum& view, const Frustum* light, const Frustum* still);
    /// `still` is the still map's box; `lowest` goes down to the lowest piece in view.
    void collect_ground(engine::World& world, engine::Vec3 eye, const Frustum& view, const Frustum& light, const Frustum& still,
                        float px_per_m, float* lowest);
    template <class C>
    void collect_ground_of(engine::World& world, engine::Vec3 eye, const Frustum& view, const Frustum& light, const Frustum& still,
                           float px_per_m, float* lowest);
    struct Lights;
    struct MeshProgram {
        unsigned id = 0;
        // Names are string literals of the renderer: compared by address, then added.
        std::vector<std::pair<const char*, int>> locations;
        int location(const char* name);
        /// The material its uniforms hold this frame.
        const engine::Material* material = nullptr;
        /// Reads the main texture (a plain batch on it binds white).
        bool textured = true;
    };
    /// The lit program for these light counts (compiled on first use); `shadow` with the
    /// sun's lookup, `textured` with the main texture's.
    MeshProgram* mesh_program(int dir_count, int point_count, bool shadow, bool textured, std::string* error);
    /// This frame's lit programs, by [shadow lookup][texture lookup], each given the
    /// frame's uniforms when first bound.
    struct FramePrograms {
        MeshProgram* by[2][2] = {};
        std::vector<const MeshProgram*> ready;
        MeshProgram* current = nullptr;
        unsigned texture = 0;
        bool texture_known = false;
    };
    /// What the lit programs' uniforms are set from.
    struct FrameUniforms {
        engine::Mat4 vp{1};
        engine::Vec3 eye{0}, ambient{0};
        const Lights* lights = nullptr;  // draw_world's own: cleared when it returns
        const engine::RenderSettings* settings = nullptr;
        bool shadow = false;
    };
    void pick_programs(const Lights& lights, bool shadow);
    /// Binds the lit program for a batch, setting it up on first use this frame.
    MeshProgram& use_program(bool shadowed, bool textured);
    void set_up_program(MeshProgram& p, bool with_shadow);

    struct CachedTexture {
        std::weak_ptr<engine::Texture> asset;
        unsigned id = 0;
    };

    /// Draws the camera's view into the bound target, which it clears to `bg` first;
    /// `under_ui`: the UI is drawn over it at the same size, and its pixels under the
    /// UI's opaque parts are left unshaded.
    void draw_world(engine::World& world, const engine::Camera& cam, int w, int h, engine::Color bg, bool under_ui);
    void clear_view(engine::Color bg);
    void collect(engine::World& world, engine::Vec3 eye, const engine::Mat4& vp, float px_per_m);
    float shadow_lookup_offset() const;
    static Mesh upload_mesh(const MeshData& d);
    const Mesh& mesh_for(engine::MeshKind kind, MeshDetail detail) const;
    bool draw_shadow_map();
    /// Sorts a shadow caster into the still map's or this frame's (app/shadow_map.h).
    void add_caster(const DrawItem& item, uint64_t key, bool moves, const Frustum& light, const Frustum& still);
    /// Drops the moving casters whose shadow cannot fall on anything in the view, whose
    /// lowest point is `lowest` (world y).
    void cull_moving_casters(const Frustum& view, float lowest);
    void draw_casters(const std::vector<Batch>& batches, size_t base, const engine::Mat4& view_proj);
    /// This frame's see-through copy of a solid material.
    const engine::Material& see_through_material(const engine::Material& m);
    /// Uploads the frame's instances: opaque, then transparent, then casters.
    void upload_instances();
    void bind_instances(const Mesh& m, size_t first) const;
    /// Batches marked unshadowed are drawn by the programs without the shadow lookup,
    /// plain materials by those without the texture's. With `parts`
    /// over 1 the draws go to the rasteriser threads in that many parts of about equal
    /// triangles: software GL rasterises nothing before a flush, so they start on the
    /// first part while the calling thread sets up the rest.
    void draw_batches(const std::vector<Batch>& batches, size_t base, int* drawn, int parts = 1);
    void draw_sky(engine::World& world, const engine::Camera& cam, const engine::Mat4& inv_vp, engine::Vec3 eye);
    void step_particles(engine::World& world, float dt);
    /// px_per_m: pixels a metre spans one metre from the eye.
    void draw_billboards(engine::World& world, const engine::Mat4& vp, engine::Vec3 eye, engine::Vec3 right, engine::Vec3 up,
                         float dt, float px_per_m);
    bool on_road(engine::Vec3 p) const;
    bool on_spline_road(engine::Vec3 p) const;
    void draw_flares(engine::World& world, const engine::Mat4& vp, engine::Vec3 eye, int w, int h);

    engine::Log& log_;
    FrameStats stats_;
    FragmentCensus census_;
    float render_scale_ = 1.0f;
    bool shadows_ = true;
    int shadow_texels_ = kShadowTexels;
    float shadow_radius_ = kShadowRadius;
    ShadowView shadow_view_;
    std::unique_ptr<ShadowMap> shadow_map_;
    // What stands still, in a larger map drawn again only when it changes.
    bool still_shadows_ = true;
    ShadowPlacer shadow_placer_;
    ShadowBoxes shadow_boxes_;
    std::unique_ptr<ShadowMap> still_map_;
    StillTracker still_tracker_;
    std::vector<DrawItem> still_casters_;
    std::vector<Batch> still_batches_;
    size_t still_base_ = 0;
    std::vector<StillCaster> still_now_, still_drawn_;
    /// The map the frame looks up holds the still map's texels but for these, which
    /// last frame's movers were drawn over.
    TexelRect dirty_;
    bool dirty_known_ = false;
    engine::Mat4 still_drawn_vp_{0};
    int still_drawn_size_ = 0;
    bool still_redraw_ = false;
    /// The way this frame's sunlight travels.
    engine::Vec3 light_dir_{0, -1, 0};
    std::unique_ptr<RenderTarget> scaled_;
    unsigned depth_prog_ = 0;
    unsigned instance_vbo_ = 0;
    size_t instance_capacity_ = 0;
    // This frame's work, kept between frames so the vectors keep their storage.
    std::vector<DrawItem> opaque_, transparent_, casters_;
    std::unordered_map<const engine::Material*, engine::Material> see_through_;
    std::vector<Batch> opaque_batches_, caster_batches_;
    std::vector<float> instance_data_;
    size_t opaque_base_ = 0, transparent_base_ = 0, caster_base_ = 0;
    std::map<int, MeshProgram> mesh_progs_;
    FramePrograms frame_progs_;
    /// This frame's main texture of each material drawn.
    std::unordered_map<const engine::Material*, unsigned> frame_textures_;
    FrameUniforms frame_uniforms_;
    unsigned sky_prog_ = 0;
    std::map<engine::MeshKind, Mesh> meshes_;
    /// Fewer segments, for curved things small on screen (app/meshes.h).
    std::map<std::pair<engine::MeshKind, MeshDetail>, Mesh> detailed_meshes_;
    unsigned sky_vao_ = 0;
    std::unordered_map<std::string, CachedTexture> textures_;
    std::unordered_map<std::string, bool> warned_;
    ParticleField particles_;
    LimbMotion limbs_;
    Propellers propellers_;
    std::vector<Puff> puffs_;
    /// Inverse world matrices of road surfaces (material "Road..."): no dust on them.
    std::vector<engine::Mat4> roads_;
    std::unique_ptr<UiDraw> ui_;
    /// By the component's handle (index and generation).
    std::unordered_map<uint64_t, GroundMeshes> ground_;
    std::vector<uint32_t> shown_indices_;  // scratch of show_blocks
    int next_ground_mesh_ = 1000;
};

}  // namespace app
