/*
 * Places the light's orthographic boxes on a texel grid, finds the texels a sphere covers, tells
 * resting casters from moving ones, and owns the depth texture with its framebuffer. ShadowPlacer
 * remembers the still box between calls while the live box follows the focus inside it.
 * StillTracker needs end_frame once after each frame's queries, and ShadowMap needs a successful
 * resize before it is drawn to or copied.
 */
#include "app/shadow_map.h"

#include <algorithm>
#include <cmath>

#include "app/gl.h"

namespace app {

using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

namespace {

// The light's view: any up that is not along the light.
Mat4 light_view(Vec3 d) {
    // lookAt breaks down when up is parallel to the direction of view, so a nearly vertical light
    // takes z instead. The eye stays at the origin, which keeps the texel grid from shifting with
    // the focus.
    Vec3 up = std::abs(d.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    return glm::lookAt(Vec3(0), d, up);
}

}  // namespace

ShadowView fit_shadow(Vec3 light_dir, Vec3 focus, float radius, float depth, int texels) {
    // A fresh placer has nothing to keep, so the box is centred on the focus's own texel in each
    // call.
    return ShadowPlacer().place(light_dir, focus, radius, depth, texels, 0).live;
}

ShadowBoxes ShadowPlacer::place(Vec3 light_dir, Vec3 focus, float radius, float depth, int texels, int margin) {
    Vec3 d = glm::length(light_dir) > 1e-6f ? glm::normalize(light_dir) : Vec3(0, -1, 0);
    Mat4 view = light_view(d);
    texels = std::max(texels, 2);
    margin = std::max(margin, 0);
    const int half = texels / 2;
    // Radius 50 with 2000 texels makes a texel 0.05 m, so a focus at f.x = 1.23 lands in column
    // floor(24.6) = 24.
    const float texel = 2 * radius / static_cast<float>(texels);
    // The focus snapped to whole texels in the light's plane.
    Vec4 f = view * Vec4(focus, 1);
    const int ix = static_cast<int>(std::floor(f.x / texel)), iy = static_cast<int>(std::floor(f.y / texel));
    const float reach = static_cast<float>(margin) * texel;
    // The light is compared exactly, so even a tiny turn re-centres the still box.
    bool keep = placed_ && light_ == d && radius_ == radius && depth_ == depth && texels_ == texels && margin_ == margin &&
                std::abs(ix - cx_) <= margin && std::abs(iy - cy_) <= margin && std::abs(f.z - cz_) <= reach;
    if (!keep) {
        placed_ = true;
        light_ = d;
        radius_ = radius, depth_ = depth;
        texels_ = texels, margin_ = margin;
        cx_ = ix, cy_ = iy, cz_ = f.z;
    }
    // One depth range for both boxes, wide enough for wherever the live box is in the
    // still one.
    const float near_z = -cz_ - depth - reach, far_z = -cz_ + radius + reach;
    // Edges are counted in whole texels before they become metres, which puts both boxes on the
    // same grid. The size is passed apart from h because an odd count has no exact half: 5 texels
    // run from -2 to 3.
    auto box = [&](int cx, int cy, int h, int size) {
        auto at = [texel](int t) { return static_cast<float>(t) * texel; };
        return glm::ortho(at(cx - h), at(cx - h + size), at(cy - h), at(cy - h + size), near_z, far_z) * view;
    };
    ShadowBoxes b;
    b.live.view_proj = box(ix, iy, half, texels);
    b.live.focus = focus;
    b.live.radius = radius;
    b.still_texels = texels + 2 * margin;
    b.still.view_proj = box(cx_, cy_, half + margin, b.still_texels);
    b.still.focus = Vec3(glm::inverse(view) * Vec4(static_cast<float>(cx_) * texel, static_cast<float>(cy_) * texel, cz_, 1));
    b.still.radius = static_cast<float>(half + margin) * texel;
    // The keep test bounds the drift to the margin either way, so the offset stays within 0 to 2 *
    // margin and the live box fits in the still one. Margin 64 and a drift of -10 give 54.
    b.offset_x = ix - cx_ + margin;
    b.offset_y = iy - cy_ + margin;
    return b;
}

TexelRect TexelRect::operator|(const TexelRect& o) const {
    // An empty rectangle can still carry coordinates, and merging those would stretch the result.
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

// Projects the centre and scales the radius to texels. On a 2048 map over a box 100 m wide, a 2 m
// sphere reaches about 41 texels each way.
TexelRect texels_under(const Mat4& view_proj, int size, Vec3 centre, float radius) {
    Vec4 c = view_proj * Vec4(centre, 1);
    const float n = static_cast<float>(size);
    // Clip units a metre spans across and up (the light's box is orthographic).
    float sx = glm::length(Vec3(view_proj[0][0], view_proj[1][0], view_proj[2][0]));
    float sy = glm::length(Vec3(view_proj[0][1], view_proj[1][1], view_proj[2][1]));
    float x = (c.x + 1) * 0.5f * n, y = (c.y + 1) * 0.5f * n;
    float rx = radius * sx * 0.5f * n, ry = radius * sy * 0.5f * n;
    // Clamping before the cast keeps the value in int range. A sphere wholly off the map has both
    // edges clamped to the same side, which leaves an empty rectangle.
    auto edge = [size](float v) { return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(size))); };
    TexelRect r{edge(std::floor(x - rx) - 1), edge(std::floor(y - ry) - 1), edge(std::ceil(x + rx) + 1), edge(std::ceil(y + ry) + 1)};
    return r.empty() ? TexelRect{} : r;
}

bool StillTracker::still(uint64_t key, const Mat4& model) {
    auto [it, fresh] = seen_.try_emplace(key);
    Seen& s = it->second;
    if (fresh || s.model != model) {
        s.model = model;
        s.still_frames = 0;
    } else if (s.frame != frame_) {
        // Counted once a frame, however often the key is asked about. A key first seen in frame 1
        // that keeps its matrix reaches 10 in frame 11.
        ++s.still_frames;
    }
    s.frame = frame_;
    return s.still_frames >= kStillFrames;
}

void StillTracker::end_frame() {
    // This must run before the counter moves on, while the entries asked about this frame still
    // match frame_. A key skipped for one frame is dropped and starts again from zero.
    std::erase_if(seen_, [this](const auto& kv) { return kv.second.frame != frame_; });
    ++frame_;
}

Vec3 shadow_focus(Vec3 eye, Vec3 forward, float radius) {
    Vec3 fwd = glm::length(forward) > 1e-6f ? glm::normalize(forward) : Vec3(0, 0, 1);
    // Where the view meets the ground, but never past most of the box, so what stands
    // right in front of the camera (the vehicle) is always inside it.
    float reach = radius * 0.6f;
    // The ground is taken as y = 0. From 10 m up with fwd.y = -0.5 it lies 20 m along the view,
    // which for radius 100 is nearer than the 60 m limit.
    if (fwd.y < -1e-3f) reach = std::min(reach, std::max(0.0f, eye.y) / -fwd.y);
    Vec3 p = eye + fwd * reach;
    // A view tilted upwards must not lift the focus above the camera.
    p.y = std::min(p.y, eye.y);
    return p;
}

ShadowMap::~ShadowMap() { release(); }

void ShadowMap::release() {
    // The destructor comes through here too, so the delete functions are called only once GL is
    // loaded.
    if (!gl::loaded()) return;
    if (fbo_) gl::DeleteFramebuffers(1, &fbo_);
    if (tex_) gl::DeleteTextures(1, &tex_);
    fbo_ = tex_ = 0;
    size_ = 0;
}

bool ShadowMap::resize(int size) {
    if (size == size_ && fbo_) return true;
    release();
    // A size of zero or less just frees the old map and reports false.
    if (size <= 0) return false;
    gl::GenTextures(1, &tex_);
    gl::BindTexture(GL_TEXTURE_2D, tex_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Linear compare: each lookup is already a 2 x 2 filtered test.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float far_border[4] = {1, 1, 1, 1};  // outside the box: lit
    gl::TexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, far_border);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl::BindTexture(GL_TEXTURE_2D, 0);
    GLint previous = 0;
    // The caller's framebuffer binding is saved here and put back before the result is acted on,
    // on success and failure alike.
    gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    gl::GenFramebuffers(1, &fbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex_, 0);
    // The framebuffer holds depth only, so colour drawing and reading are switched off; some GL
    // versions call it incomplete otherwise.
    gl::DrawBuffer(GL_NONE);
    gl::ReadBuffer(GL_NONE);
    bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<unsigned>(previous));
    if (!ok) {
        release();
        return false;
    }
    size_ = size;
    return true;
}

void ShadowMap::begin(bool keep) const {
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::Viewport(0, 0, size_, size_);
    // A clear obeys the depth mask, so a mask left off by earlier drawing would keep the old
    // depths.
    gl::DepthMask(GL_TRUE);
    if (!keep) gl::Clear(GL_DEPTH_BUFFER_BIT);
}

void ShadowMap::copy_from(const ShadowMap& from, int x0, int y0, int x1, int y1) const {
    // Same format, same place, no filter: the driver copies the rows as they are.
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo_);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    // GL accepts only GL_NEAREST for depth. Both framebuffer bindings stay changed afterwards.
    gl::BlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
}

}  // namespace app
