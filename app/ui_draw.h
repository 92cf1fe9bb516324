#pragma once
// Immediate 2D/billboard drawing (a batch of textured, coloured triangles) and the UI
// drawn with it: Images (colour, texture, fill amount by method: horizontal from the
// left, vertical from the bottom, radial clockwise from the top), Texts (the SDF font),
// Sliders (track, fill, handle), Buttons tinting their Image while held or not
// interactable.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/guidance.h"
#include "app/ui_layout.h"
#include "engine/core/math.h"

namespace engine {
class World;
class Log;
}  // namespace engine

namespace app {

class Font;
struct TextLayout;
class Renderer;

/// How the batch's fragment shader reads the texture.
enum class BatchMode { Textured = 0, DistanceText = 1, SoftDisc = 2, DistanceOutline = 3 };

/// Quads queued between `begin` and `flush` go to GL in one upload, one draw for each
/// run of one texture: the mode and the outline's edge travel with each vertex, and
/// quads in a mode that reads no texture (soft discs, plain colours drawn with the plain
/// texture) join whatever run is open. Queued in order, drawn in order.
class QuadBatch {
public:
    ~QuadBatch();
    bool init(std::string* error);
    /// Draws what was queued, then takes a new transform.
    void begin(const engine::Mat4& mvp);
    /// Sets the texture and mode of the quads that follow.
    void use(unsigned texture, BatchMode mode);
    /// The texture that is white everywhere: Textured quads with it draw their colour alone.
    void set_plain_texture(unsigned texture) { plain_texture_ = texture; }
    /// The distance at which DistanceOutline draws its edge (below the font's own edge).
    void outline(float edge);
    void quad(engine::Vec3 p00, engine::Vec3 p10, engine::Vec3 p11, engine::Vec3 p01, engine::Vec2 uv00, engine::Vec2 uv11,
              engine::Color c);
    void rect(const Rect& r, engine::Vec2 uv00, engine::Vec2 uv11, engine::Color c);
    void triangle(engine::Vec3 a, engine::Vec3 b, engine::Vec3 c, engine::Vec2 ua, engine::Vec2 ub, engine::Vec2 uc, engine::Color col);
    void flush();
    int quads_drawn() const { return quads_; }
    /// Draw calls made since the count was reset.
    int draws() const { return draws_; }
    void reset_count() { quads_ = draws_ = 0; }

private:
    struct Vertex {
        float x, y, z, u, v, r, g, b, a;
        float look, edge;  // the mode, and the distance a text or outline edge sits at
    };
    struct Run {
        int first = 0, count = 0;
        unsigned texture = 0;
    };
    void close_run();

    unsigned prog_ = 0, vao_ = 0, vbo_ = 0;
    int mvp_loc_ = -1;
    float outline_ = 0.5f;
    unsigned texture_ = 0, plain_texture_ = 0;
    BatchMode mode_ = BatchMode::Textured;
    float look_ = 0;
    engine::Mat4 mvp_{1};
    std::vector<Vertex> verts_;
    std::vector<Run> runs_;
    int run_start_ = 0;
    bool run_reads_texture_ = false;
    int quads_ = 0, draws_ = 0;
};

class UiDraw {
public:
    explicit UiDraw(engine::Log& log);
    ~UiDraw();
    bool init(std::string* error, const std::string& font_path);
    /// Draws every canvas over a w x h screen.
    void draw(engine::World& world, int w, int h, Renderer& textures);
    /// Before a w x h view is drawn under the UI: marks what the UI will paint over in
    /// opaque colour (opaque_cover) as nearest in the depth buffer, so the view's pixels
    /// there are never shaded. The picture is the same.
    void draw_cover(engine::World& world, int w, int h);
    /// The line saying progress cannot be saved, while it cannot (app/save_notice.h).
    void draw_save_notice(engine::World& world, int w, int h);
    /// Draws the ad networks' banners and full-screen ad over everything (app/ad_view.h).
    void draw_ads(engine::World& world, int w, int h);
    QuadBatch& batch() { return batch_; }
    unsigned white_texture() const { return white_; }
    Font* font() const { return font_.get(); }

private:
    void draw_image(const UiNode& n, Renderer& textures, engine::World& world);
    void draw_text(const UiNode& n);
    void draw_focus(const UiNode& n);
    /// The arrow or marker toward the next place to drive to, and the four wheel dots.
    void draw_guidance(engine::World& world, float w, float h, const std::vector<UiNode>& nodes, const Guidance* level);
    void draw_slider(const UiNode& n);
    void label(const std::string& text, float px, const Rect& box, engine::Color c);
    /// Glyphs with a dark (or, for dark text, light) outline round them, so they read
    /// on any background.
    void outlined(const TextLayout& l, float px, engine::Color c);

    engine::Log& log_;
    QuadBatch batch_;
    std::unique_ptr<Font> font_;
    unsigned white_ = 0, font_tex_ = 0;
    /// Where to go next as `draw` worked it out, for the save line drawn after it in the
    /// same frame: the guidance is found once a frame.
    struct FrameGuidance {
        uint64_t frame = 0;
        int w = 0, h = 0;
        bool drawn = false;
        std::optional<Guidance> guidance;
    } frame_guidance_;
};

/// Words under a panel's dimming backdrop would read through it as a second title: texts
/// before the last backdrop at least half opaque are not drawn. The index of the first
/// text drawn.
size_t first_unhidden_text(const std::vector<UiNode>& nodes);
/// The outline for text of this colour: near black, or near white for dark text.
engine::Color outline_for(engine::Color text);
/// Colour a Button's Image takes: darker while held, faded when not interactable.
engine::Color button_tint(const engine::Button& b);
/// Where the UI paints a plain, wholly opaque colour over everything before it: the
/// Images with no texture, not turned, not partly filled, at full alpha.
std::vector<Rect> opaque_cover(const std::vector<UiNode>& nodes);
/// The points of a radial fill (clockwise from the top) over a rectangle, as a fan from
/// the centre: returns the rim points from 12 o'clock round to `amount` of a turn.
std::vector<engine::Vec2> radial_fill_rim(const Rect& r, float amount);

}  // namespace app
