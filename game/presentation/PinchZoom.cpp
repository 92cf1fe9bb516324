/*
 * Turns touch or scroll input into a signed change for Zoom(), which scales it by the speed for
 * that input and adds it to the field of view of the camera found in start().
 */
#include "game/presentation/PinchZoom.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace game {

void PinchZoom::start() { cam = scene_object().get_component<engine::Camera>(); }

void PinchZoom::update() {
    engine::Input& in = world()->input();
    if (in.touch_supported) {
        if (in.touches.empty()) return;
        const int half = world()->platform().screen_height / 2;
        // Only the first finger has to be in the upper half; the second may be anywhere.
        if (!(in.touches[0].position.y > static_cast<float>(half)) || in.touches.size() != 2) return;
        const engine::Touch& a = in.touches[0];
        const engine::Touch& b = in.touches[1];
        engine::Vec2 a_prev = a.position - a.delta_position;
        engine::Vec2 b_prev = b.position - b.delta_position;
        // Positive when the fingers closed in: 300 apart before and 280 now gives 20, which at a
        // speed of 0.1 widens the view by 2 degrees.
        float diff = glm::distance(a_prev, b_prev) - glm::distance(a.position, b.position);
        Zoom(diff, TouchZoomSpeed);
    } else {
        Zoom(in.axis("Mouse ScrollWheel"), MouseZoomSpeed);
    }
}

void PinchZoom::Zoom(float deltaMagnitudeDiff, float speed) {
    auto* c = cam.get();
    if (!c) {
        missing_camera_.report(*this, "PinchZoom", "no Camera on the object (cam)");
        return;
    }
    // std::clamp needs ZoomMinBound to be no greater than ZoomMaxBound, and both can be set from
    // the scene.
    c->field_of_view = std::clamp(c->field_of_view + deltaMagnitudeDiff * speed, ZoomMinBound, ZoomMaxBound);
}

void PinchZoom::describe(engine::Schema<PinchZoom>& s) {
    s.field("ZoomMinBound", &PinchZoom::ZoomMinBound).field("ZoomMaxBound", &PinchZoom::ZoomMaxBound);
}

}  // namespace game
