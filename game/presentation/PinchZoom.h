#pragma once
// Zooms a camera by its field of view: a two-finger pinch in the upper half of a touch
// screen (fingers together widen the view, apart narrow it), or the mouse scroll wheel
// where there is no touch screen (a positive scroll widens it). The view stays within
// ZoomMinBound .. ZoomMaxBound. No state of its own: it goes on from whatever field of
// view the camera has. No camera on the object: one error, no zoom.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/media/media.h"
#include "game/presentation/Faults.h"

namespace game {

class PinchZoom : public engine::Behaviour {
public:
    float ZoomMinBound = 0.1f;
    float ZoomMaxBound = 179.9f;

    float mouse_zoom_speed() const { return MouseZoomSpeed; }
    float touch_zoom_speed() const { return TouchZoomSpeed; }

    void start() override;
    void update() override;
    static void describe(engine::Schema<PinchZoom>& s);

private:
    void Zoom(float deltaMagnitudeDiff, float speed);

    float MouseZoomSpeed = 15.0f;
    float TouchZoomSpeed = 0.1f;
    engine::Ref<engine::Camera> cam;
    FaultOnce missing_camera_;
};

}  // namespace game
