// The sun's shadow map: what stands still is kept in a map drawn again only when it or
// the light's box changes; the map the frame looks up is a copy of it with what moves
// drawn over, and only the texels last frame's movers covered are copied back.

#include <algorithm>
#include <limits>

#include "app/gl.h"
#include "app/renderer.h"
#include "engine/platform/log.h"
#include "glm/gtc/type_ptr.hpp"

namespace app {

using engine::Mat4;
using engine::Vec3;

void Renderer::add_caster(const DrawItem& item, uint64_t key, bool moves, const Frustum& light, const Frustum& still) {
    // The depth program reads no material and draws both faces: casters are batched by
    // their mesh alone, each change of state between calls being dearer than the call.
    DrawItem c = item;
    c.material = nullptr;
    c.mirrored = c.floor = c.unshadowed = false;
    // The cut by its size in the map's texels, whatever its distance from the eye (the
    // still map outlives the view it was drawn for): within a texel of the full shape,
    // which the lookup's offset along the normal covers.
    c.detail = detail_for(c.mesh, c.model, 1, static_cast<float>(shadow_texels_) / (2 * shadow_view_.radius));
    if (still_shadows_ && !moves && still_tracker_.still(key, item.model)) {
        if (!still.sees(item.centre, item.radius)) return;
        still_casters_.push_back(c);
        still_now_.push_back({key, item.mesh, item.model});
    } else if (light.sees(item.centre, item.radius)) {
        casters_.push_back(c);
    }
}

void Renderer::cull_moving_casters(const Frustum& view, float lowest) {
    // A low sun throws shadows too long to bound.
    if (light_dir_.y > -0.05f || lowest == std::numeric_limits<float>::max()) return;
    std::erase_if(casters_, [&](const DrawItem& c) {
        // The shadow runs along the light until it is below everything in the view.
        float drop = std::max(0.0f, c.top - lowest);
        return !view.sees_along(c.centre, c.radius, light_dir_ * (drop / -light_dir_.y));
    });
}

void Renderer::draw_casters(const std::vector<Batch>& batches, size_t base, const Mat4& view_proj) {
    gl::UniformMatrix4fv(gl::GetUniformLocation(depth_prog_, "u_viewproj"), 1, GL_FALSE, glm::value_ptr(view_proj));
    for (const Batch& b : batches) {
        const Mesh& m = mesh_for(b.mesh, b.detail);
        bind_instances(m, base + static_cast<size_t>(b.first));
        gl::DrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr, b.count);
        stats_.shadow_triangles += static_cast<long>(m.count / 3) * b.count;
        ++stats_.shadow_calls;
    }
}

bool Renderer::draw_shadow_map() {
    if (shadow_view_.radius <= 0) return false;
    const int size = shadow_boxes_.still_texels;
    if (!shadow_map_) shadow_map_ = std::make_unique<ShadowMap>();
    if (!shadow_map_->resize(size)) {
        if (!warned_["shadow"]) log_.warning("renderer: no depth texture for shadows; drawing without them");
        warned_["shadow"] = true;
        shadows_ = false;
        return false;
    }
    GLint target = 0;
    gl::GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    GLint vp[4];
    gl::GetIntegerv(GL_VIEWPORT, vp);
    gl::UseProgram(depth_prog_);
    // Both faces, pushed back by their slope: thin parts (bumpers, zone lines) still cast.
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    gl::PolygonOffset(1.5f, 3.0f);
    const Mat4& box = shadow_boxes_.still.view_proj;
    if (!still_map_) still_map_ = std::make_unique<ShadowMap>();
    const bool any_still = !still_casters_.empty();
    const bool kept = any_still && still_map_->resize(size);
    if (any_still && !kept) {
        // No second depth texture: from the next frame every caster is drawn each
        // frame; this frame's still ones are drawn below (a map that could not be made
        // was never drawn at this size, so their instances are up).
        if (!warned_["still shadow"]) log_.warning("renderer: no depth texture for still shadows; drawing every caster each frame");
        warned_["still shadow"] = true;
        still_shadows_ = false;
        still_drawn_size_ = 0;
    }
    if (kept) {
        if (still_redraw_) {
            still_map_->begin();
            draw_casters(still_batches_, still_base_, box);
            still_drawn_.swap(still_now_);
            still_drawn_vp_ = box;
            still_drawn_size_ = size;
            stats_.still_redrawn = true;
            dirty_known_ = false;
        }
        if (!dirty_known_)
            shadow_map_->copy_from(*still_map_, 0, 0, size, size);
        else if (!dirty_.empty())
            shadow_map_->copy_from(*still_map_, dirty_.x0, dirty_.y0, dirty_.x1, dirty_.y1);
        shadow_map_->begin(true);
    } else {
        shadow_map_->begin();
        if (any_still && still_redraw_) draw_casters(still_batches_, still_base_, box);
    }
    draw_casters(caster_batches_, caster_base_, box);
    dirty_ = {};
    for (const DrawItem& c : casters_) dirty_ = dirty_ | texels_under(box, size, c.centre, c.radius);
    dirty_known_ = kept;
    stats_.shadow_casters = static_cast<int>(casters_.size() + still_casters_.size());
    stats_.moving_casters = static_cast<int>(casters_.size());
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<unsigned>(target));
    gl::Viewport(vp[0], vp[1], vp[2], vp[3]);
    return true;
}

}  // namespace app
