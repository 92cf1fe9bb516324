/*
 * Queues coloured and textured triangles, sends them to GL in few draw calls, and paints the UI
 * through that queue. For the UI, a layout gives a list of nodes, which are walked in order and
 * turned into rectangles, glyphs and fans in one shared batch. Nothing reaches GL before a flush,
 * so blend, depth and colour-mask state must be right at the flush, not when a shape is queued.
 * Screen coordinates are pixels with y growing upward. init has to succeed before anything is
 * drawn, and draw leaves its guidance behind for draw_save_notice in the same frame.
 */
#include "app/ui_draw.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/ad_view.h"
#include "app/font.h"
#include "app/guidance.h"
#include "app/gl.h"
#include "app/gl_util.h"
#include "app/renderer.h"
#include "app/save_notice.h"
#include "engine/core/world.h"
#include "engine/store/store.h"
#include "glm/gtc/type_ptr.hpp"

namespace app {

namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

// The attribute locations must match the ones set up in QuadBatch::init. The mode arrives as a
// float and is rounded by adding 0.5 before the cast, so 2.9999 still reads as 3. It is passed on
// flat because GLSL does not interpolate integers.
const char* kBatchVS = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_look;
uniform mat4 u_mvp;
out vec2 v_uv;
out vec4 v_color;
flat out int v_mode;
flat out float v_edge;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_mode = int(a_look.x + 0.5);
    v_edge = a_look.y;
    gl_Position = u_mvp * vec4(a_pos, 1.0);
}
)";

// The mode comes with each vertex, so texts, their outlines, plain rectangles and soft
// discs share one draw while the texture stays. Software GL runs every side of a branch
// anyway: the lookup and its derivative are taken once, outside them.
const char* kBatchFS = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
flat in int v_mode;
flat in float v_edge;
out vec4 frag;
uniform sampler2D u_tex;
void main() {
    vec4 t = texture(u_tex, v_uv);
    float w = max(fwidth(t.r) * 0.75, 0.002);
    if (v_mode == 1 || v_mode == 3) {
        frag = vec4(v_color.rgb, v_color.a * smoothstep(v_edge - w, v_edge + w, t.r));
    } else if (v_mode == 2) {
        vec2 p = v_uv * 2.0 - 1.0;
        float r = dot(p, p);
        frag = vec4(v_color.rgb, v_color.a * clamp(1.0 - r, 0.0, 1.0) * clamp(1.0 - r, 0.0, 1.0));
    } else if (v_mode == 4) {
        frag = v_color;
    } else {
        frag = v_color * t;
    }
}
)";

// Drawn as Plain: the colour alone, whatever texture is bound.
constexpr float kPlainMode = 4;

Color mul(Color a, Color b) { return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The colour a node's Image is drawn in: its own, tinted if it is a button's.
Color image_color(const UiNode& n) {
    // draw_image and opaque_cover both take their colour from here, so an image counts as opaque
    // only if it is really painted at full alpha. An opaque white image on a button that is not
    // interactable comes out at alpha 0.5 and covers nothing.
    return mul(n.image->color, n.button ? button_tint(*n.button) : Color{1, 1, 1, 1});
}

}  // namespace

// ---- batch ------------------------------------------------------------------

QuadBatch::~QuadBatch() {
    // Without loaded GL there is no delete function to call. The names start at 0, so a batch
    // whose init was never run or failed early skips the deletes it has no object for.
    if (!gl::loaded()) return;
    if (vbo_) gl::DeleteBuffers(1, &vbo_);
    if (vao_) gl::DeleteVertexArrays(1, &vao_);
    if (prog_) gl::DeleteProgram(prog_);
}

// Builds the program first and stops there on failure, leaving the buffer names at 0. The
// attribute setup is recorded in the vertex array, so flush only has to bind it again.
bool QuadBatch::init(std::string* error) {
    prog_ = build_program(kBatchVS, kBatchFS, error);
    if (!prog_) return false;
    mvp_loc_ = gl::GetUniformLocation(prog_, "u_mvp");
    gl::GenVertexArrays(1, &vao_);
    gl::BindVertexArray(vao_);
    gl::GenBuffers(1, &vbo_);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Vertex is eleven floats, 44 bytes apart: position at float 0, texture coordinates at 3,
    // colour at 5, mode and edge at 9. Reordering or adding a field means changing these offsets
    // and the shader's locations together.
    const GLsizei stride = sizeof(Vertex);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    gl::EnableVertexAttribArray(3);
    gl::VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(9 * sizeof(float)));
    gl::BindVertexArray(0);
    return true;
}

void QuadBatch::begin(const engine::Mat4& mvp) {
    // What is queued was placed for the old transform and has to be drawn with it, so the flush
    // comes before mvp_ is replaced.
    flush();
    mvp_ = mvp;
}

// Has to be called before the quads it applies to, since triangle copies look_ into each vertex. A
// plain colour leaves mode_ at Textured and differs in look_ alone. The early return leaves
// texture_ as it is, so glyphs, a plain rectangle and more glyphs from the same atlas stay one run
// and one draw.
void QuadBatch::use(unsigned texture, BatchMode mode) {
    mode_ = mode;
    // A soft disc reads no texture, nor does a plain colour: they join whatever run is open.
    if (mode == BatchMode::SoftDisc || (mode == BatchMode::Textured && texture == plain_texture_ && plain_texture_)) {
        look_ = mode == BatchMode::SoftDisc ? static_cast<float>(BatchMode::SoftDisc) : kPlainMode;
        return;
    }
    look_ = static_cast<float>(mode);
    if (texture == texture_) return;
    // A run of quads that read no texture takes this one as well.
    if (run_reads_texture_) close_run();
    texture_ = texture;
}

void QuadBatch::outline(float edge) { outline_ = edge; }

// Ends the open run at the current vertex count and stamps it with texture_, so it must come
// before texture_ changes. With 6 vertices in earlier runs and 18 queued, it records first 6 and
// count 12. An empty stretch adds no run, which makes repeated calls harmless.
void QuadBatch::close_run() {
    const int end = static_cast<int>(verts_.size());
    if (end > run_start_) runs_.push_back({run_start_, end - run_start_, texture_});
    run_start_ = end;
    run_reads_texture_ = false;
}

void QuadBatch::triangle(Vec3 a, Vec3 b, Vec3 c, Vec2 ua, Vec2 ub, Vec2 uc, Color col) {
    // The edge is copied at queue time, so each text can set its own outline width and still share
    // a draw with the others. Modes that do not test a distance carry the value unused.
    const float edge = mode_ == BatchMode::DistanceOutline ? outline_ : Font::edge();
    // Once a quad that samples has joined the run, its texture is fixed: the next different one
    // makes use close the run instead of taking it over.
    run_reads_texture_ |= look_ != kPlainMode && mode_ != BatchMode::SoftDisc;
    verts_.push_back({a.x, a.y, a.z, ua.x, ua.y, col.r, col.g, col.b, col.a, look_, edge});
    verts_.push_back({b.x, b.y, b.z, ub.x, ub.y, col.r, col.g, col.b, col.a, look_, edge});
    verts_.push_back({c.x, c.y, c.z, uc.x, uc.y, col.r, col.g, col.b, col.a, look_, edge});
}

// Corners go round from p00, and uv00 and uv11 belong to p00 and p11. Both triangles share the p00
// to p11 diagonal. Only quads add to quads_; triangles queued directly are not counted there.
void QuadBatch::quad(Vec3 p00, Vec3 p10, Vec3 p11, Vec3 p01, Vec2 uv00, Vec2 uv11, Color c) {
    Vec2 uv10(uv11.x, uv00.y), uv01(uv00.x, uv11.y);
    triangle(p00, p10, p11, uv00, uv10, uv11, c);
    triangle(p00, p11, p01, uv00, uv11, uv01, c);
    ++quads_;
}

void QuadBatch::rect(const Rect& r, Vec2 uv00, Vec2 uv11, Color c) {
    quad(Vec3(r.min, 0), Vec3(r.max.x, r.min.y, 0), Vec3(r.max, 0), Vec3(r.min.x, r.max.y, 0), uv00, uv11, c);
}

// Draws the runs in the order they were queued, each with its own texture bound, and then empties
// the queue. texture_ keeps its value, which is fine because binding happens here for each run and
// not in use. The program, vertex array and last texture stay bound afterwards.
void QuadBatch::flush() {
    close_run();
    if (!verts_.empty()) {
        gl::UseProgram(prog_);
        gl::UniformMatrix4fv(mvp_loc_, 1, GL_FALSE, glm::value_ptr(mvp_));
        gl::ActiveTexture(GL_TEXTURE0);
        gl::BindVertexArray(vao_);
        gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
        // Fresh storage each time: software GL waits for every draw still reading the old
        // contents before it lets them be written over.
        const auto bytes = static_cast<GLsizeiptr>(verts_.size() * sizeof(Vertex));
        gl::BufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        gl::BufferSubData(GL_ARRAY_BUFFER, 0, bytes, verts_.data());
        for (const Run& r : runs_) {
            gl::BindTexture(GL_TEXTURE_2D, r.texture);
            gl::DrawArrays(GL_TRIANGLES, r.first, r.count);
        }
        draws_ += static_cast<int>(runs_.size());
    }
    verts_.clear();
    runs_.clear();
    run_start_ = 0;
}

// ---- UI -----------------------------------------------------------------------

size_t first_unhidden_text(const std::vector<UiNode>& nodes) {
    // Starting from 0 means that every text is drawn when no backdrop qualifies. Later matches
    // overwrite earlier ones, so the last backdrop wins.
    size_t from = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].backdrop && nodes[i].image && nodes[i].image->color.a >= 0.5f) from = i;
    return from;
}

Color outline_for(Color text) {
    // Weighs the channels by how bright they look, green most. Pure red gives 0.2126 and gets a
    // white outline, while half green gives about 0.358 and gets a black one. The text's alpha is
    // kept so that both fade together.
    float lum = 0.2126f * text.r + 0.7152f * text.g + 0.0722f * text.b;
    return lum > 0.35f ? Color{0, 0, 0, text.a} : Color{1, 1, 1, text.a};
}

Color button_tint(const engine::Button& b) {
    // Checked before held, so a button that stops being interactable during a press shows faded
    // and not merely dark.
    if (!b.interactable) return Color{0.78f, 0.78f, 0.78f, 0.5f};
    if (b.held) return Color{0.78f, 0.78f, 0.78f, 1};
    return Color{1, 1, 1, 1};
}

// An amount of zero or less gives an empty list, which draws nothing. Otherwise there are steps +
// 1 points, and each neighbouring pair makes one triangle with the centre.
std::vector<Vec2> radial_fill_rim(const Rect& r, float amount) {
    std::vector<Vec2> rim;
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (amount <= 0) return rim;
    Vec2 c = r.centre(), half = r.size() * 0.5f;
    // Points on the rectangle's edge along a direction: the unit square scaled.
    auto edge = [&](float turn) {
        // The longer component of the direction is scaled to 1, which pushes the point from the
        // circle out to the square. At an eighth of a turn the direction is about (0.71, 0.71),
        // which becomes (1, 1), the top right corner.
        float a = turn * 2 * 3.14159265f;
        Vec2 d(std::sin(a), std::cos(a));  // clockwise from 12 o'clock
        float m = std::max(std::abs(d.x), std::abs(d.y));
        return c + d / m * half;
    };
    // Up to 64 steps for a whole turn, and at least one. An amount of 0.25 gives 16 steps and 17
    // points, from the middle of the top edge to the middle of the right edge.
    int steps = std::max(1, static_cast<int>(std::ceil(amount * 64)));
    for (int i = 0; i <= steps; ++i) rim.push_back(edge(amount * static_cast<float>(i) / static_cast<float>(steps)));
    return rim;
}

UiDraw::UiDraw(engine::Log& log) : log_(log) {}

UiDraw::~UiDraw() {
    // Frees the textures made in init; batch_ deletes its own GL objects in its destructor.
    if (!gl::loaded()) return;
    if (white_) gl::DeleteTextures(1, &white_);
    if (font_tex_) gl::DeleteTextures(1, &font_tex_);
}

// Only a failure of the batch is fatal. A missing font is logged and init still returns true, so
// every use of font_ has to allow for null; shapes are then drawn without words.
bool UiDraw::init(std::string* error, const std::string& font_path) {
    if (!batch_.init(error)) return false;
    const unsigned char white[4] = {255, 255, 255, 255};
    white_ = make_texture(1, 1, white, true, false);
    // Registering the white texture lets plain rectangles join the open run. It has to be known
    // before the first use call that should benefit.
    batch_.set_plain_texture(white_);
    std::string e;
    font_ = Font::load(font_path, &e);
    if (font_) {
        // One channel: expand to RGBA once (the batch shader reads .r).
        const auto& a = font_->atlas();
        std::vector<unsigned char> rgba(a.size() * 4);
        for (size_t i = 0; i < a.size(); ++i) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = rgba[i * 4 + 3] = a[i];
        font_tex_ = make_texture(font_->atlas_width(), font_->atlas_height(), rgba.data(), false, false);
    } else {
        log_.error("UI: " + e + "; texts will not be drawn");
    }
    return true;
}

// Works on the same cover rectangle that draw_image fills. Anything doubtful is left out: missing
// a cover only costs shading, while a wrong one would leave a hole in the view. Empty or inverted
// rectangles are dropped too.
std::vector<Rect> opaque_cover(const std::vector<UiNode>& nodes) {
    std::vector<Rect> out;
    for (const UiNode& n : nodes) {
        // A texture may hold see-through texels; a turned or partly filled image covers
        // less than its rectangle.
        if (!n.image || !n.image->texture.empty() || n.image->fill_method != engine::FillMethod::None ||
            std::abs(n.angle) > 0.01f || image_color(n).a < 1)
            continue;
        if (n.cover.size().x > 0 && n.cover.size().y > 0) out.push_back(n.cover);
    }
    return out;
}

void UiDraw::draw_image(const UiNode& n, Renderer& textures, engine::World& world) {
    const engine::Image& img = *n.image;
    Color c = image_color(n);
    if (c.a <= 0) return;
    // An image with no texture, or one whose lookup gives 0, falls back to white and shows its
    // colour alone.
    unsigned tex = img.texture.empty() ? 0 : textures.texture_for(world, img.texture);
    batch_.use(tex ? tex : white_, BatchMode::Textured);
    Rect r = n.cover;
    float f = img.fill_amount();
    // Texture rows run top-down: v = 0 at the top of the image.
    switch (img.fill_method) {
        case engine::FillMethod::None:
            if (std::abs(n.angle) > 0.01f) {
                // Turns the corners about the centre of the rectangle, counterclockwise for
                // positive angles as y points up. The texture coordinates stay with their corners,
                // so the picture turns too.
                float a = glm::radians(n.angle), ca = std::cos(a), sa = std::sin(a);
                Vec2 ctr = r.centre();
                auto turn = [&](Vec2 p) {
                    Vec2 d = p - ctr;
                    return Vec3(ctr.x + d.x * ca - d.y * sa, ctr.y + d.x * sa + d.y * ca, 0);
                };
                batch_.quad(turn(r.min), turn({r.max.x, r.min.y}), turn(r.max), turn({r.min.x, r.max.y}), {0, 1}, {1, 0}, c);
            } else {
                batch_.rect(r, {0, 1}, {1, 0}, c);
            }
            break;
        case engine::FillMethod::Horizontal:
            if (f <= 0) return;
            // The texture is cropped along with the rectangle, not squeezed into it: at 0.25 the
            // left quarter of the picture fills the left quarter of the area.
            r.max.x = r.min.x + r.size().x * f;
            batch_.rect(r, {0, 1}, {f, 0}, c);
            break;
        case engine::FillMethod::Vertical:
            if (f <= 0) return;
            // Grows from the bottom, where v is 1. At 0.25 the rows from v = 1 up to v = 0.75 are
            // shown.
            r.max.y = r.min.y + r.size().y * f;
            batch_.rect(r, {0, 1}, {1, 1 - f}, c);
            break;
        case engine::FillMethod::Radial360: {
            std::vector<Vec2> rim = radial_fill_rim(r, f);
            // The size is kept above zero because uv divides by it, and a rectangle without width
            // or height would otherwise give invalid coordinates.
            Vec2 ctr = r.centre(), sz = glm::max(r.size(), Vec2(1e-4f));
            auto uv = [&](Vec2 p) { return Vec2((p.x - r.min.x) / sz.x, 1 - (p.y - r.min.y) / sz.y); };
            for (size_t i = 0; i + 1 < rim.size(); ++i)
                batch_.triangle(Vec3(ctr, 0), Vec3(rim[i], 0), Vec3(rim[i + 1], 0), uv(ctr), uv(rim[i]), uv(rim[i + 1]), c);
            break;
        }
    }
}

void UiDraw::draw_text(const UiNode& n) {
    const engine::Text& t = *n.text;
    if (t.text.empty() || t.color.a <= 0) return;
    if (!font_) return;
    // A font size below 1 counts as 1 before the node's scale turns it into screen pixels.
    float px = static_cast<float>(std::max(1, t.font_size.get())) * n.scale;
    outlined(font_->layout(t.text, px, n.rect, t.alignment), px, t.color);
}

void UiDraw::outlined(const TextLayout& l, float px, Color c) {
    // About two pixels of outline (more on big titles), in atlas distance units; the
    // glyph padding leaves room for up to five texels.
    float texels = std::clamp(std::max(2.0f, px * 0.06f) * Font::kBase / std::max(px, 1.0f), 0.8f, 4.2f);
    // One texel is worth kOnEdge / kPadding byte steps of distance, and dividing by 255 brings
    // that to the 0 to 1 range the shader samples. A lower edge lies further outside the glyph,
    // hence the subtraction. It is set before the quads are queued because triangle copies it.
    batch_.outline(Font::edge() - texels * (static_cast<float>(Font::kOnEdge) / Font::kPadding) / 255.0f);
    // All outlines go down before the first letter, so that one glyph's outline cannot paint over
    // its neighbour. Both passes use the same atlas and so need no extra draw call.
    for (BatchMode mode : {BatchMode::DistanceOutline, BatchMode::DistanceText}) {
        batch_.use(font_tex_, mode);
        Color col = mode == BatchMode::DistanceText ? c : outline_for(c);
        for (const GlyphQuad& q : l.quads)
            batch_.rect(Rect{q.p0, q.p1}, Vec2(q.uv_top_left.x, q.uv_bottom_right.y), Vec2(q.uv_bottom_right.x, q.uv_top_left.y), col);
    }
}

void UiDraw::draw_guidance(engine::World& world, float w, float h, const std::vector<UiNode>& nodes, const Guidance* level) {
    std::optional<GuidanceMarks> m = guidance_marks(world, w, h, nodes, level);
    if (!m) return;
    const Guidance* g = &m->guidance;
    const float u = m->u;
    const Color dark{0.02f, 0.03f, 0.02f, 0.85f}, bright{1.0f, 0.85f, 0.2f, 1};
    const Vec2 tip = m->tip, dir = m->dir, nrm(-dir.y, dir.x), label_at = m->label_at;
    const bool dots = m->dots;
    const float gap = 13 * u, r = 9 * u;
    // With dir of length one and u = 1, the bright arrow is 34 long and 40 wide. Growing by 4
    // moves the tip forward and the base back and out, giving 42 by 48, so the dark copy drawn
    // first shows as a border.
    auto arrow = [&](float grow, Color c) {
        Vec2 t = tip + dir * grow, b = tip - dir * (34 * u + grow);
        batch_.triangle(Vec3(t, 0), Vec3(b + nrm * (20 * u + grow), 0), Vec3(b - nrm * (20 * u + grow), 0), {0, 0}, {0, 0}, {0, 0}, c);
    };
    batch_.use(white_, BatchMode::Textured);
    arrow(4 * u, dark);
    arrow(0, bright);
    std::string metres = std::to_string(static_cast<int>(std::round(g->distance))) + " m";
    label(metres, 26 * u, Rect{label_at - Vec2(80 * u, 18 * u), label_at + Vec2(80 * u, 18 * u)}, Color{1, 1, 1, 1});

    // The wheel dots: front pair above, rear pair below; green once that wheel's marker
    // is inside the bay.
    if (!dots) return;
    const Vec2 c = m->dots_at;
    // label leaves the batch in a text mode, so the white texture has to be selected again before
    // a plain shape.
    batch_.use(white_, BatchMode::Textured);
    batch_.rect(m->dots_plate, {0, 0}, {1, 1}, Color{0, 0, 0, 0.55f});
    batch_.use(white_, BatchMode::SoftDisc);
    // The order is upper left, upper right, lower left, lower right, and must agree with the
    // indices of wheel_known and wheel_in. A wheel that is not known gets no dot.
    const Vec2 offsets[4] = {{-gap, gap}, {gap, gap}, {-gap, -gap}, {gap, -gap}};
    for (size_t i = 0; i < 4; ++i) {
        if (!g->wheel_known[i]) continue;
        Color col = g->wheel_in[i] ? Color{0.25f, 0.95f, 0.35f, 1} : Color{0.95f, 0.3f, 0.2f, 1};
        Vec2 p = c + offsets[i];
        // SoftDisc fades to its rim: drawn larger so the dot keeps its size.
        batch_.rect(Rect{p - Vec2(r * 1.4f), p + Vec2(r * 1.4f)}, {0, 0}, {1, 1}, col);
    }
    if (const std::string caption = dots_caption(g->counted); !caption.empty())
        label(caption, 18 * u, Rect{{m->dots_plate.min.x, m->dots_plate.min.y}, {m->dots_plate.max.x, m->dots_plate.min.y + 24 * u}},
              Color{0.95f, 0.9f, 0.75f, 1});
}

void UiDraw::draw_focus(const UiNode& n) {
    // A bright ring on a dark one, a few pixels outside the control.
    float u = std::max(1.0f, n.scale);
    batch_.use(white_, BatchMode::Textured);
    // out is how far the ring's outer side lies beyond the control. The lower and upper bars take
    // the full width and the side bars fit between them, so no corner is blended twice.
    auto ring = [&](float out, float width, Color c) {
        Rect r{n.rect.min - Vec2(out), n.rect.max + Vec2(out)};
        batch_.rect(Rect{r.min, {r.max.x, r.min.y + width}}, {0, 0}, {1, 1}, c);
        batch_.rect(Rect{{r.min.x, r.max.y - width}, r.max}, {0, 0}, {1, 1}, c);
        batch_.rect(Rect{{r.min.x, r.min.y + width}, {r.min.x + width, r.max.y - width}}, {0, 0}, {1, 1}, c);
        batch_.rect(Rect{{r.max.x - width, r.min.y + width}, {r.max.x, r.max.y - width}}, {0, 0}, {1, 1}, c);
    };
    // The dark ring spans 7 to 4 units outside the control and the bright one 5 to 2. The bright
    // one is drawn second, leaving a dark rim 2 units wide.
    ring(7 * u, 3 * u, Color{0.02f, 0.02f, 0.02f, 0.9f});
    ring(5 * u, 3 * u, Color{1.0f, 0.85f, 0.2f, 1});
}

void UiDraw::draw_slider(const UiNode& n) {
    const engine::Slider& s = *n.slider;
    float span = s.max_value - s.min_value;
    // Equal limits would divide by zero, so the fill is then empty. With limits 0 and 10, a value
    // of 2.5 gives 0.25. Values outside the limits are held to the ends of the track.
    float f = span != 0 ? std::clamp((s.value() - s.min_value) / span, 0.0f, 1.0f) : 0.0f;
    Rect r = n.rect;
    float h = r.size().y;
    Rect track{{r.min.x, r.centre().y - h * 0.2f}, {r.max.x, r.centre().y + h * 0.2f}};
    float a = s.interactable ? 1.0f : 0.5f;
    batch_.use(white_, BatchMode::Textured);
    batch_.rect(track, {0, 0}, {1, 1}, Color{0.1f, 0.1f, 0.1f, 0.6f * a});
    Rect fill = track;
    fill.max.x = track.min.x + track.size().x * f;
    batch_.rect(fill, {0, 0}, {1, 1}, Color{0.95f, 0.75f, 0.15f, a});
    // The handle is centred on the end of the fill. At either limit half of it reaches past the
    // track, so it can extend outside the node's rectangle.
    float x = track.min.x + track.size().x * f;
    batch_.use(white_, BatchMode::SoftDisc);
    // A disc with a hard-ish edge: SoftDisc fades, so draw it a little larger.
    batch_.rect(Rect{{x - h * 0.7f, r.centre().y - h * 0.7f}, {x + h * 0.7f, r.centre().y + h * 0.7f}}, {0, 0}, {1, 1},
                Color{1, 1, 1, a});
}

// Centres the text in the box and draws nothing without a font. It leaves the batch set to the
// glyph atlas, so callers select their texture again before the next shape.
void UiDraw::label(const std::string& text, float px, const Rect& box, Color c) {
    if (!font_) return;
    outlined(font_->layout(text, px, box, engine::TextAlign::MiddleCenter), px, c);
}

void UiDraw::draw_save_notice(engine::World& world, int w, int h) {
    if (world.store().can_save() || !font_) return;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const std::vector<UiNode> nodes = layout_ui(world, fw, fh);
    const FrameGuidance& fg = frame_guidance_;
    std::optional<Guidance> mine;
    // The guidance from draw is reused only if it was made for this very frame and screen size;
    // otherwise it is worked out again from the layout above.
    const bool drawn = fg.drawn && fg.frame == world.clock().frame_count() && fg.w == w && fg.h == h;
    if (!drawn) mine = level_guidance(world, fw, fh, nodes);
    const std::optional<Guidance>& g = drawn ? fg.guidance : mine;
    std::optional<SaveNotice> n = save_notice(world, fw, fh, nodes, g ? &*g : nullptr);
    if (!n) return;
    gl::Enable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: drawing at 0.5 over 1 gives
    // 0.5 + 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    batch_.begin(glm::ortho(0.0f, fw, 0.0f, fh));
    batch_.use(white_, BatchMode::Textured);
    // The orange box is drawn whole and a darker one laid inside it, so this inset is the visible
    // border: 3 pixels for text of 30.
    const float edge = std::max(1.0f, n->px * 0.1f);
    batch_.rect(n->box, {0, 0}, {1, 1}, Color{0.95f, 0.45f, 0.1f, 0.95f});
    batch_.rect(Rect{n->box.min + Vec2(edge), n->box.max - Vec2(edge)}, {0, 0}, {1, 1}, Color{0.07f, 0.06f, 0.05f, 0.92f});
    // Shrinks to fit where the estimate of its width fell short.
    Rect inner{n->box.min + Vec2(n->px * 0.6f, 0), n->box.max - Vec2(n->px * 0.6f, 0)};
    float px = n->px;
    // Only the height is tested. At most six steps of 0.9 are taken, ending at about 0.53 of the
    // starting size, so the loop ends even if the text still does not fit.
    for (int i = 0; i < 6 && font_->layout(n->text, px, inner, engine::TextAlign::MiddleCenter).size.y > inner.size().y; ++i)
        px *= 0.9f;
    outlined(font_->layout(n->text, px, inner, engine::TextAlign::MiddleCenter), px, Color{1.0f, 0.85f, 0.35f, 1});
    batch_.flush();
    gl::Disable(GL_BLEND);
}

void UiDraw::draw_ads(engine::World& world, int w, int h) {
    AdView v = ad_view(world, static_cast<float>(w), static_cast<float>(h));
    // With nothing to show, it leaves before touching GL state or the batch.
    if (v.banners.empty() && !v.overlay) return;
    float u = ui_fit_scale(static_cast<float>(w), static_cast<float>(h));
    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    batch_.begin(glm::ortho(0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h)));
    for (const AdBannerView& b : v.banners) {
        batch_.use(white_, BatchMode::Textured);
        batch_.rect(b.rect, {0, 0}, {1, 1}, Color{0.85f, 0.85f, 0.88f, 1});
        Rect inner{b.rect.min + Vec2(2 * u), b.rect.max - Vec2(2 * u)};
        batch_.rect(inner, {0, 0}, {1, 1}, Color{0.16f, 0.17f, 0.2f, 1});
        // The words are held to 40% of the banner's height: at u = 1 a banner 40 high gets 16 and
        // not 20.
        label("AD  " + b.unit, std::min(20 * u, b.rect.size().y * 0.4f), inner, Color{0.9f, 0.9f, 0.9f, 1});
    }
    // Queued after the banners, so the card lies over them, and the close box comes last so that
    // nothing covers it.
    if (v.overlay) {
        const AdOverlayView& o = *v.overlay;
        batch_.use(white_, BatchMode::Textured);
        batch_.rect(o.card, {0, 0}, {1, 1}, Color{0.05f, 0.06f, 0.08f, 0.97f});
        Vec2 c = o.card.centre();
        label(o.title, 44 * u, Rect{{0, c.y}, {static_cast<float>(w), c.y + 80 * u}}, Color{1, 1, 1, 1});
        if (!o.caption.empty())
            label(o.caption, 28 * u, Rect{{0, c.y - 60 * u}, {static_cast<float>(w), c.y}}, Color{0.95f, 0.8f, 0.3f, 1});
        label("Tap to visit the advertiser", 20 * u, Rect{{0, 20 * u}, {static_cast<float>(w), 60 * u}}, Color{0.6f, 0.6f, 0.65f, 1});
        if (o.close) {
            batch_.use(white_, BatchMode::Textured);
            batch_.rect(*o.close, {0, 0}, {1, 1}, Color{0.85f, 0.85f, 0.88f, 1});
            label("X", o.close->size().y * 0.6f, *o.close, Color{0.1f, 0.1f, 0.1f, 1});
        }
    }
    batch_.flush();
    gl::Disable(GL_BLEND);
}

void UiDraw::draw_cover(engine::World& world, int w, int h) {
    const std::vector<Rect> cover = opaque_cover(kept_layout(world, static_cast<float>(w), static_cast<float>(h)));
    if (cover.empty()) return;
    // At the near plane, whatever the depth there was; no colour: the UI paints it later.
    batch_.begin(glm::ortho(0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h), -1.0f, 1.0f));
    batch_.use(white_, BatchMode::Textured);
    // With a depth range of -1 to 1, glm's ortho sends z = 1 to the near plane, which is depth 0
    // in GL's default range.
    for (const Rect& r : cover)
        batch_.quad(Vec3(r.min, 1), Vec3(r.max.x, r.min.y, 1), Vec3(r.max, 1), Vec3(r.min.x, r.max.y, 1), {0, 0}, {1, 1},
                    Color{1, 1, 1, 1});
    // Set after begin, which flushes earlier quads: with colour off by then, those would leave no
    // picture.
    gl::ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl::DepthMask(GL_TRUE);
    // GL writes depth only while the depth test is enabled, so the caller must have it on. ALWAYS
    // then lets the cover replace whatever depth is stored.
    gl::DepthFunc(GL_ALWAYS);
    batch_.flush();
    // Under LESS, a later fragment cannot pass against a stored depth of 0, which is what keeps
    // the covered pixels from being shaded.
    gl::DepthFunc(GL_LESS);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void UiDraw::draw(engine::World& world, int w, int h, Renderer& textures) {
    // Cleared first, so that leaving early on an empty layout does not let draw_save_notice take
    // an older result.
    frame_guidance_.drawn = false;
    const std::vector<UiNode> nodes = layout_ui(world, static_cast<float>(w), static_cast<float>(h));
    if (nodes.empty()) return;
    frame_guidance_ = {world.clock().frame_count(), w, h, true, level_guidance(world, static_cast<float>(w), static_cast<float>(h), nodes)};
    // Points into frame_guidance_, so it holds only until that member is next assigned.
    const Guidance* level = frame_guidance_.guidance ? &*frame_guidance_.guidance : nullptr;
    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    batch_.begin(glm::ortho(0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h)));
    // Indexes nodes, not texts. Images and sliders before it are still drawn; only the words are
    // held back.
    const size_t words_from = first_unhidden_text(nodes);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const UiNode& n = nodes[i];
        if (n.image) draw_image(n, textures, world);
        if (n.slider) draw_slider(n);
        if (n.text && i >= words_from) draw_text(n);
    }
    const engine::UiFocus& f = world.statics<engine::UiFocus>();
    // A second pass, so that no later node paints over the ring. The focused control is tested for
    // null first, or nodes without a button would match an empty focus.
    if (!f.empty())
        for (const UiNode& n : nodes)
            if ((f.button && n.button == f.button.get()) || (f.slider && n.slider == f.slider.get())) draw_focus(n);
    draw_guidance(world, static_cast<float>(w), static_cast<float>(h), nodes, level);
    // Must come before blending is disabled, since the queued shapes are drawn only here.
    batch_.flush();
    gl::Disable(GL_BLEND);
}

}  // namespace app
