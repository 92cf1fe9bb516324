#pragma once
// Where to go next, for the HUD: the nearest place the vehicle is meant to drive to (the
// rule the autopilot follows), its distance, and where on screen it lies, pinned to the
// edge of the free screen when it is off screen or behind the camera; and which wheel
// markers are inside it, so the player sees the last wheel still out of the bay.

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "app/ui_layout.h"
#include "engine/core/math.h"

namespace engine {
class World;
class SceneObject;
class Camera;
}  // namespace engine

namespace app {

/// What a level's four dots stand for: the vehicle's wheels, the corners of its
/// footprint (markers at a plane's wingtips, nose and tail), or a pallet's corners.
enum class Counted { Wheels, Footprint, Pallet };

struct Guidance {
    /// Metres from the vehicle to the target's centre, on the ground.
    float distance = 0;
    /// Where the target is drawn (pixels); on the edge of `area` when off screen.
    engine::Vec2 at{0};
    bool on_screen = false;
    /// Direction from the middle of `area` toward the target (unit, screen space).
    engine::Vec2 toward{0, 1};
    /// Wheel markers inside the target: front left, front right, rear left, rear right.
    std::array<bool, 4> wheel_in{};
    /// Which of the four the vehicle has.
    std::array<bool, 4> wheel_known{};
    /// What the dots stand for.
    Counted counted = Counted::Wheels;
};

/// What the HUD's objective line reads for what the target counts: all four wheels, the
/// whole aircraft, or a pallet's four corners. The level sets the line as it starts and
/// as its steps come out (ObjectiveLine); these are the words it must agree with.
const char* objective_words(Counted counted);
/// Words the dots' plate carries under the dots (empty for the vehicle's own wheels).
const char* dots_caption(Counted counted);
/// Whether markers (world points) of `vehicle` stand well outside its wheels: they mark
/// its footprint (the plane's wingtips, nose and tail), not the wheels.
bool markers_mark_footprint(const engine::SceneObject& vehicle, const std::vector<engine::Vec3>& markers);

/// Guidance for `vehicle` seen by `camera` on a w x h screen, kept inside `area`
/// (the part of the screen free of ads). Nothing when there is no target.
std::optional<Guidance> guidance_for(engine::World& world, const engine::SceneObject& vehicle, const engine::Camera& camera,
                                     float w, float h, const Rect& area);

/// Guidance while a level is being played (no result yet, no panel up): the level's
/// vehicle and the camera the frame draws with. Nothing otherwise.
std::optional<Guidance> level_guidance(engine::World& world, float w, float h, const std::vector<UiNode>& nodes);

/// Where the HUD draws the guidance on a w x h screen: the arrow (its tip pointing along
/// `dir`), the distance's centre, the wheel dots' plate, in pixels at `u` per UI unit.
struct GuidanceMarks {
    Guidance guidance;
    Rect area;  // the screen free of ads
    float u = 1;
    engine::Vec2 tip{0}, dir{0, -1}, label_at{0};
    /// What the arrow and its distance cover.
    Rect arrow;
    bool dots = false;
    engine::Vec2 dots_at{0};
    Rect dots_plate;
};

/// The wheel dots' plate under the timer, in `area` (the screen free of ads); taller when
/// it carries a caption under the dots.
Rect wheel_dots_plate(const Rect& area, bool captioned = false);
/// The same while a level is played and its vehicle has wheel markers; nothing otherwise.
std::optional<Rect> level_wheel_dots_plate(engine::World& world, float w, float h, const std::vector<UiNode>& nodes);
/// The same for guidance already worked out this frame (`level` null: none).
std::optional<Rect> level_wheel_dots_plate(engine::World& world, float w, float h, const Guidance* level);

/// The marks for the level being played (see level_guidance), placed clear of the HUD
/// and of the "cannot save" line while it is up. Nothing otherwise.
std::optional<GuidanceMarks> guidance_marks(engine::World& world, float w, float h, const std::vector<UiNode>& nodes);
/// The same for the frame's level_guidance, worked out once by the caller (null: none).
std::optional<GuidanceMarks> guidance_marks(engine::World& world, float w, float h, const std::vector<UiNode>& nodes,
                                            const Guidance* level);

/// What the HUD must keep readable and reachable under the guidance: every visible
/// button, slider, word and picture, leaving out panels' backdrops and pictures that
/// fill most of the screen.
std::vector<Rect> hud_rects(const std::vector<UiNode>& nodes, float w, float h);

/// What the edge arrow and its distance cover, the arrow's tip at `tip` pointing along
/// `dir` (unit), at `u` pixels per UI unit.
Rect guidance_box(engine::Vec2 tip, engine::Vec2 dir, float u);

/// The first point from `from` toward `to`, in steps of `step` pixels, where `box` of it
/// overlaps none of `keep`; `from` itself when there is none on the way.
engine::Vec2 clear_spot(engine::Vec2 from, engine::Vec2 to, float step, const std::vector<Rect>& keep,
                        const std::function<Rect(engine::Vec2)>& box);

}  // namespace app
