// The frame's draw lists: what is in view and in the shadow maps' boxes, sorted into
// batches, and the instances' matrices uploaded for them.

#include <algorithm>

#include "app/gl.h"
#include "app/render_shaders.h"
#include "app/renderer.h"
#include "app/see_through.h"
#include "app/vehicle_link.h"
#include "engine/core/world.h"
#include "engine/physics/rigid_body.h"
#include "glm/gtc/type_ptr.hpp"

namespace app {

using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

namespace {

// Parts of rigid bodies and animated things are expected to move: their shadows are
// drawn each frame, not kept with what stands still.
bool moves_on_its_own(const engine::SceneObject& o) {
    return o.get_component_in_parent<engine::RigidBody>() || o.get_component_in_parent<engine::Animator>();
}

// The walk starts at o itself, so the root counts as part of itself.
bool part_of(const engine::SceneObject& o, const engine::SceneObject& root) {
    for (const engine::SceneObject* p = &o; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

// Appends 25 floats: the model matrix column by column (16), then its normal matrix (9).
// bind_instances reads them at these offsets, so the two must change together. The inverse
// transpose keeps normals square to their surface under uneven scale: a scale of (2, 1, 1) becomes
// (0.5, 1, 1).
void push_instance(std::vector<float>& out, const Mat4& model) {
    const float* m = glm::value_ptr(model);
    out.insert(out.end(), m, m + 16);
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(model)));
    const float* n = glm::value_ptr(nm);
    out.insert(out.end(), n, n + 9);
}

}  // namespace

// Needs this frame's shadow_view_ and shadow_boxes_ set beforehand, since both light frusta are
// made from them. Draw items hold pointers to materials, and clearing see_through_ drops last
// frame's copies, so every list that could point to them is emptied here too.
void Renderer::collect(engine::World& world, Vec3 eye, const Mat4& vp, float px_per_m) {
    opaque_.clear();
    transparent_.clear();
    casters_.clear();
    roads_.clear();
    see_through_.clear();
    still_casters_.clear();
    still_now_.clear();
    Frustum view(vp);
    Frustum light(shadow_view_.view_proj);
    Frustum still(shadow_boxes_.still.view_proj);
    // The lowest point of anything in the view: no shadow falls below it.
    float lowest = std::numeric_limits<float>::max();
    engine::SceneObject* vehicle = driven_vehicle_object(world);
    const Vec3 at = vehicle ? vehicle->transform().position() : Vec3(0);
    // Static because items keep its address after this function returns.
    static const engine::Material kDefault;
    for (engine::MeshRenderer* r : world.live<engine::MeshRenderer>()) {
        if (!r->enabled || r->mesh == engine::MeshKind::None || !meshes_.count(r->mesh)) continue;
        const engine::Material* m = r->current_material();
        if (!m) m = &kDefault;
        if (m->color.a <= 0.001f) continue;
        Mat4 model = r->transform().world_matrix();
        // Turned before the item is made, so bounds, shadow and uploaded instance all use the same
        // matrix.
        if (r->mesh == engine::MeshKind::Propeller) model = propellers_.turned(*r, model);
        DrawItem item = make_item(r->mesh, m, model, eye);
        item.detail = detail_for(r->mesh, model, item.dist, px_per_m);
        // Kept ahead of the view test, so on_road also finds roads behind the camera. The inverse
        // takes a world point into the mesh's own space.
        if (m->name.rfind("Road", 0) == 0) roads_.push_back(glm::inverse(item.model));
        bool solid = m->color.a >= 0.999f;
        // A flat plane never throws a shadow onto anything but what lies under it.
        if (solid && r->cast_shadows && r->mesh != engine::MeshKind::Plane && shadow_view_.radius > 0)
            add_caster(item, (uint64_t(r->handle_index()) << 32) | r->handle_generation(),
                       r->mesh == engine::MeshKind::Propeller || moves_on_its_own(r->scene_object()), light, still);
        // Tested only after the caster was added: a thing out of view can still throw its shadow
        // into it.
        if (!view.sees(item.centre, item.radius)) {
            ++stats_.culled;
            continue;
        }
        lowest = std::min(lowest, item.bottom);
        // The caster above was copied from the item before its material is swapped here, so a
        // faded wall keeps its full shadow. The vehicle's own parts are left out, or it would fade
        // itself.
        if (solid && vehicle && hides_vehicle(world_bounds(r->mesh, item.model), eye, at) &&
            !part_of(r->scene_object(), *vehicle)) {
            item.material = &see_through_material(*m);
            solid = false;
            ++stats_.see_through;
        }
        (solid ? opaque_ : transparent_).push_back(item);
    }
    // Adds to opaque_ and may bring lowest down, so it has to run before the texture pass and
    // before the moving casters are culled.
    collect_ground(world, eye, view, light, still, px_per_m, &lowest);
    frame_textures_.clear();
    for (auto* list : {&opaque_, &transparent_})
        for (DrawItem& it : *list) {
            // Each material is looked up once a frame, however many items share it.
            auto [t, fresh] = frame_textures_.try_emplace(it.material, 0u);
            if (fresh) t->second = texture_for(world, it.material->main_texture);
            it.texture = t->second;
        }
    if (shadow_view_.radius > 0) {
        // What the lookups cannot find a shadow for (past the box, even a little off
        // each surface) is drawn without them.
        const float reach = shadow_lookup_offset();
        for (auto* list : {&opaque_, &transparent_})
            for (DrawItem& it : *list) it.unshadowed = !light.sees(it.centre, it.radius + reach);
        still_tracker_.end_frame();
        cull_moving_casters(view, lowest);
        // Redrawn when the map's size, the light's box or the list of key, mesh and model differs
        // from what the kept map was drawn with.
        still_redraw_ = still_drawn_size_ != shadow_boxes_.still_texels || still_drawn_vp_ != shadow_boxes_.still.view_proj ||
                        still_drawn_ != still_now_;
        if (still_redraw_) still_batches_ = make_batches(still_casters_);
    }
    // Batches name places in these lists by index, so the lists must keep their order from here
    // until the upload.
    opaque_batches_ = make_batches(opaque_);
    caster_batches_ = make_batches(casters_);
    // Far to near, one at a time, so blending composes in order.
    std::sort(transparent_.begin(), transparent_.end(), [](const DrawItem& a, const DrawItem& b) { return a.dist > b.dist; });
    upload_instances();
}

const engine::Material& Renderer::see_through_material(const engine::Material& m) {
    // One copy per source material, found by its address, so items sharing a material also share
    // its faded copy.
    auto [it, fresh] = see_through_.try_emplace(&m, m);
    if (fresh) it->second.color.a = std::min(m.color.a, kSeeThroughAlpha);
    return it->second;
}

void Renderer::upload_instances() {
    instance_data_.clear();
    auto add = [&](const std::vector<DrawItem>& items) {
        // The base counts instances, not floats or bytes. With 3 opaque and 2 transparent items
        // the casters start at 5. This holds only while push_instance writes exactly
        // kInstanceFloats floats.
        size_t base = instance_data_.size() / shaders::kInstanceFloats;
        for (const DrawItem& it : items) push_instance(instance_data_, it.model);
        return base;
    };
    opaque_base_ = add(opaque_);
    transparent_base_ = add(transparent_);
    caster_base_ = add(casters_);
    // The still casters only when their map is drawn again.
    still_base_ = add(still_redraw_ ? still_casters_ : std::vector<DrawItem>{});
    gl::BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    size_t bytes = instance_data_.size() * sizeof(float);
    // Grows to at least double, so a slowly growing scene seldom reallocates: from 1000 bytes, a
    // need of 1200 gives 2000 and a need of 5000 gives 5000. Reallocating drops the old contents,
    // which is fine as the whole array is written below.
    if (bytes > instance_capacity_) {
        instance_capacity_ = std::max(bytes, instance_capacity_ * 2);
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity_), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instance_data_.data());
}

// The first instance is chosen by moving the attribute pointers, so this must be called again
// before each batch's draw. At 25 floats an instance, first = 5 starts at byte 500. The buffer has
// to be bound before the pointers are set, as each pointer records the buffer bound at that
// moment.
void Renderer::bind_instances(const Mesh& m, size_t first) const {
    gl::BindVertexArray(m.vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    const GLsizei stride = shaders::kInstanceFloats * sizeof(float);
    size_t at = first * static_cast<size_t>(stride);
    // A matrix attribute takes one location per column: 3 to 6 for the model, then 7 to 9 for the
    // normal matrix, which begins after the model's 16 floats.
    for (unsigned c = 0; c < 4; ++c)
        gl::VertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(at + c * 4 * sizeof(float)));
    for (unsigned c = 0; c < 3; ++c)
        gl::VertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(at + (16 + c * 3) * sizeof(float)));
}

}  // namespace app
