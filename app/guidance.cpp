/*
 * Picks the drive target the vehicle should head for and works out where the HUD can draw an
 * arrow, a distance and a plate of dots for it. level_guidance checks that play is going on, finds
 * the vehicle and camera and hands them to guidance_for; guidance_marks turns the resulting
 * Guidance into pixel positions that try to avoid the HUD's controls. Overloads without a Guidance
 * pointer compute it first, while those with one reuse it. No state is kept between calls, and an
 * empty optional passes down the chain when there is nothing to show. Screen y grows upward, so
 * down is (0, -1).
 */
#include "app/guidance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/ad_view.h"
#include "app/autopilot.h"
#include "app/pallet_job.h"
#include "app/renderer.h"
#include "app/save_notice.h"
#include "app/vehicle_link.h"
#include "engine/core/world.h"
#include "engine/media/media.h"
#include "engine/physics/collider.h"
#include "game/level/Game_Controller.h"

namespace app {

namespace {

// The result is the slot in wheel_in and wheel_known, so this order must match the one those
// arrays promise. Any other tag gives -1, which callers must test before using it as an index.
int wheel_index(const std::string& tag) {
    if (tag == "WFL") return 0;
    if (tag == "WFR") return 1;
    if (tag == "WRL") return 2;
    if (tag == "WRR") return 3;
    return -1;
}

}  // namespace

// Works in three steps: choose the target, test each marker against it, then project its centre to
// the screen. The last step returns early when the centre is visible inside `area`; otherwise it
// falls through to the edge placement.
std::optional<Guidance> guidance_for(engine::World& world, const engine::SceneObject& vehicle, const engine::Camera& camera,
                                     float w, float h, const Rect& area) {
    engine::Vec3 p = vehicle.transform().position();
    engine::Collider* target = nullptr;
    float best = 1e30f;
    for (engine::Collider* c : world.live<engine::Collider>()) {
        if (!is_drive_target(*c, vehicle)) continue;
        // Nearest is judged in three dimensions, while the distance reported below ignores height.
        float d = glm::length(ZoneAutopilot::centre_of(*c) - p);
        if (d < best) best = d, target = c;
    }
    // The size check also protects the aspect ratio w / h used for the projection.
    if (!target || w <= 0 || h <= 0) return std::nullopt;

    Guidance g;
    engine::Vec3 goal = ZoneAutopilot::centre_of(*target);
    g.distance = glm::length(engine::Vec2(goal.x - p.x, goal.z - p.z));
    std::vector<engine::Vec3> markers;
    std::vector<std::string> tags;
    // A square too small for the vehicle counts a pallet: show the corners of the one
    // nearest the forks (the one carried, or the next to fetch).
    const engine::SceneObject* counted = &vehicle;
    if (PalletJob::too_small_for(*target, vehicle)) {
        // A point 1.5 units ahead of the vehicle's origin, in its own space, so the search starts
        // at the front and turns with the vehicle.
        engine::Vec3 forks = vehicle.transform().transform_point(engine::Vec3(0, 0, 1.5f));
        // With no load found, `counted` stays the vehicle, and its own markers are tested instead.
        if (engine::SceneObject* load = PalletJob::nearest_load(world, forks, {})) counted = load, g.counted = Counted::Pallet;
    }
    wheel_marker_points(*counted, markers, &tags);
    // Only the vehicle's own markers can mean a footprint; for a pallet the kind is already
    // settled above.
    if (counted == &vehicle && markers_mark_footprint(vehicle, markers)) g.counted = Counted::Footprint;
    for (size_t i = 0; i < markers.size(); ++i) {
        int k = wheel_index(tags[i]);
        // Markers with other tags have no slot, and -1 cast to size_t would index far outside the
        // arrays.
        if (k < 0) continue;
        g.wheel_known[static_cast<size_t>(k)] = true;
        g.wheel_in[static_cast<size_t>(k)] = ZoneAutopilot::contains(*target, markers[i]);
    }

    engine::Vec4 eye = Renderer::view_matrix(camera) * engine::Vec4(goal, 1);
    engine::Vec4 clip = Renderer::projection_matrix(camera, w / h) * eye;
    engine::Vec2 centre = area.centre(), half = area.size() * 0.5f;
    // In front of the camera and inside the free area: a marker over the target.
    if (clip.w > 1e-4f) {
        engine::Vec2 ndc(clip.x / clip.w, clip.y / clip.w);
        // Maps -1..1 to pixels: on a 1280 wide screen, ndc.x of 0.5 becomes 0.75 * 1280 = 960.
        engine::Vec2 px((ndc.x * 0.5f + 0.5f) * w, (ndc.y * 0.5f + 0.5f) * h);
        if (area.contains(px) && std::abs(ndc.x) <= 1 && std::abs(ndc.y) <= 1) {
            g.on_screen = true;
            g.at = px;
            engine::Vec2 d = px - centre;
            // A target at the very middle has no direction, and normalizing a zero vector would
            // give NaN, so up stands in.
            g.toward = glm::length(d) > 1e-3f ? glm::normalize(d) : engine::Vec2(0, 1);
            return g;
        }
    }
    // Off screen: its direction on screen; behind the camera: downward, leaning to its
    // side, as "turn round". From the middle of the area out to its edge (inset so the
    // arrow stays whole).
    engine::Vec2 d = clip.w > 1e-4f ? engine::Vec2(clip.x, clip.y) : engine::Vec2(eye.x, -std::abs(eye.z));
    if (glm::length(d) < 1e-4f) d = engine::Vec2(0, -1);
    d = glm::normalize(d);
    // For a 1000 x 600 area, half is (500, 300), the margin is 300 * 0.12 + 8 = 44 and the inset
    // is (456, 256). The clamp to zero keeps a tiny area from turning the inset negative and
    // flipping the arrow to the opposite side.
    engine::Vec2 inset = glm::max(half - engine::Vec2(std::min(half.x, half.y) * 0.12f + 8), engine::Vec2(0));
    float t = std::min(std::abs(d.x) > 1e-6f ? inset.x / std::abs(d.x) : 1e30f, std::abs(d.y) > 1e-6f ? inset.y / std::abs(d.y) : 1e30f);
    g.at = centre + d * t;
    g.toward = d;
    return g;
}

// Any backdrop node counts as a panel being up and hides the guidance. The target is kept inside
// the ad-free area, the same one guidance_marks uses for its layout.
std::optional<Guidance> level_guidance(engine::World& world, float w, float h, const std::vector<UiNode>& nodes) {
    game::Game_Controller* gc = game::Game_Controller::Instance(world);
    if (!gc || !gc->is_active_and_enabled() || gc->level_completed() || gc->level_failed()) return std::nullopt;
    if (std::any_of(nodes.begin(), nodes.end(), [](const UiNode& n) { return n.backdrop; })) return std::nullopt;
    std::optional<VehicleInputs> v = default_vehicle_finder()(world);
    engine::Camera* cam = Renderer::pick_camera(world);
    if (!v || !v->object || !cam) return std::nullopt;
    return guidance_for(world, *v->object, *cam, w, h, safe_area(ad_rects(world, w, h), w, h));
}

// Buttons and sliders count even when they draw nothing, since they still take presses; words and
// pictures count only above 0.05 alpha. On a 1280 x 720 screen a picture must cover under 230400
// pixels, so one of 480 x 480 is already left out.
std::vector<Rect> hud_rects(const std::vector<UiNode>& nodes, float w, float h) {
    std::vector<Rect> out;
    const float screen = w * h;
    for (const UiNode& n : nodes) {
        if (n.backdrop) continue;
        engine::Vec2 s = n.rect.size();
        if (s.x <= 0 || s.y <= 0) continue;
        bool words = n.text && !n.text->text.empty() && n.text->color.a > 0.05f;
        bool picture = n.image && n.image->color.a > 0.05f && s.x * s.y < 0.25f * screen;
        if (words || picture || n.button || n.slider) out.push_back(n.rect);
    }
    return out;
}

namespace {
bool any_wheel(const Guidance& g) { return std::any_of(g.wheel_known.begin(), g.wheel_known.end(), [](bool k) { return k; }); }
}  // namespace

namespace {
struct CountedWords {
    const char* objective;
    const char* caption;
};
// Keeps the objective line and the caption for one kind side by side, so they change together.
// Both are string literals, so the pointers handed out stay valid for the whole run.
CountedWords words_for(Counted counted) {
    switch (counted) {
        case Counted::Pallet: return {"Set the pallet down with all four corners inside the square", "PALLET"};
        case Counted::Footprint: return {"Taxi in until the whole aircraft is inside the stand", "AIRCRAFT"};
        case Counted::Wheels: break;
    }
    return {"Park with all four wheels inside the marked bay", ""};
}
}  // namespace

const char* objective_words(Counted counted) { return words_for(counted).objective; }

const char* dots_caption(Counted counted) { return words_for(counted).caption; }

// One marker far enough out is enough to decide. They are compared in the vehicle's own space, so
// its heading does not matter: with a track half width of 0.9, a marker at x = 1.5 is still a
// wheel, while one at x = 6 is a footprint. Without a readout, or without markers, the answer is
// false.
bool markers_mark_footprint(const engine::SceneObject& vehicle, const std::vector<engine::Vec3>& markers) {
    const std::optional<VehicleReadout> r = vehicle_readout_of(vehicle);
    if (!r) return false;
    // A truck's markers sit on its wheels; a metre beyond them is no wheel.
    constexpr float kBeyond = 1.0f;
    return std::any_of(markers.begin(), markers.end(), [&](const engine::Vec3& m) {
        const engine::Vec3 l = vehicle.transform().inverse_transform_point(m);
        return std::abs(l.x) > r->track_half_width + kBeyond || l.z > r->front_axle + kBeyond || l.z < r->rear_axle - kBeyond;
    });
}

// At u = 1 the plain plate is 56 x 56, centred 125 below the area's top; with a caption it becomes
// 84 x 80. The growth goes down and sideways only, so the dots stay where they were.
Rect wheel_dots_plate(const Rect& area, bool captioned) {
    const float u = std::max(0.5f, ui_fit_scale(area.size().x, area.size().y)), plate = 28 * u;
    const engine::Vec2 at(area.centre().x, area.max.y - 125 * u);
    Rect r{at - engine::Vec2(plate), at + engine::Vec2(plate)};
    // A line of words below the dots, wider than the dots themselves.
    if (captioned) r.min.y -= 24 * u, r.min.x -= 14 * u, r.max.x += 14 * u;
    return r;
}

std::optional<Rect> level_wheel_dots_plate(engine::World& world, float w, float h, const std::vector<UiNode>& nodes) {
    std::optional<Guidance> g = level_guidance(world, w, h, nodes);
    // The pointer selects the overload that reuses guidance, and null carries "none" through to
    // it.
    return level_wheel_dots_plate(world, w, h, g ? &*g : nullptr);
}

std::optional<Rect> level_wheel_dots_plate(engine::World& world, float w, float h, const Guidance* g) {
    if (!g || !any_wheel(*g)) return std::nullopt;
    return wheel_dots_plate(safe_area(ad_rects(world, w, h), w, h), g->counted != Counted::Wheels);
}

std::optional<GuidanceMarks> guidance_marks(engine::World& world, float w, float h, const std::vector<UiNode>& nodes) {
    std::optional<Guidance> g = level_guidance(world, w, h, nodes);
    return guidance_marks(world, w, h, nodes, g ? &*g : nullptr);
}

std::optional<GuidanceMarks> guidance_marks(engine::World& world, float w, float h, const std::vector<UiNode>& nodes,
                                            const Guidance* g) {
    if (!g) return std::nullopt;
    GuidanceMarks m;
    m.guidance = *g;
    m.area = safe_area(ad_rects(world, w, h), w, h);
    const float u = m.u = std::max(0.5f, ui_fit_scale(m.area.size().x, m.area.size().y));
    const engine::Vec2 d = g->toward;
    // An arrow pointing the way (on screen: down at the target, from above it).
    m.tip = g->on_screen ? g->at + engine::Vec2(0, 40 * u) : g->at + d * (22 * u);
    m.dir = g->on_screen ? engine::Vec2(0, -1) : d;
    // Wheel dots as the wheels sit, on a dark plate under the timer.
    m.dots = any_wheel(*g);
    m.dots_plate = wheel_dots_plate(m.area, g->counted != Counted::Wheels);
    // Taken from the plain plate, because the captioned one is lower and its centre would shift
    // the dots.
    m.dots_at = wheel_dots_plate(m.area).centre();
    // Pinned to the edge, the arrow slides in toward the middle until neither it nor its
    // distance covers a control, a word, the wheel dots or the "cannot save" line.
    std::vector<Rect> keep = hud_rects(nodes, w, h);
    if (m.dots) keep.push_back(m.dots_plate);
    if (std::optional<SaveNotice> n = save_notice(world, w, h, nodes, g)) keep.push_back(n->box);
    auto clear = [&](const Rect& r) { return std::none_of(keep.begin(), keep.end(), [&](const Rect& k) { return overlaps(r, k); }); };
    auto label_box = [&](engine::Vec2 c) { return Rect{c - engine::Vec2(40 * u, 16 * u), c + engine::Vec2(40 * u, 16 * u)}; };
    if (!g->on_screen) {
        // The box is rebuilt for each candidate tip with the direction unchanged, so the arrow
        // still points the same way after sliding. If no spot is clear, the tip stays at the edge.
        m.tip = clear_spot(m.tip, m.area.centre(), 8 * u, keep, [&](engine::Vec2 t) { return guidance_box(t, m.dir, u); });
        m.arrow = guidance_box(m.tip, m.dir, u);
        m.label_at = m.tip - m.dir * (60 * u);
        return m;
    }
    // Over the target: above it pointing down, else below it pointing up; the distance
    // behind the arrow's tail, else beside the arrow, wherever the HUD leaves room.
    auto head_box = [&](engine::Vec2 tip, engine::Vec2 dir) {
        const engine::Vec2 nrm(-dir.y, dir.x), base = tip - dir * (38 * u);
        Rect r{glm::min(tip + dir * (4 * u), glm::min(base + nrm * (24 * u), base - nrm * (24 * u))),
               glm::max(tip + dir * (4 * u), glm::max(base + nrm * (24 * u), base - nrm * (24 * u)))};
        return r;
    };
    const engine::Vec2 down(0, -1), up(0, 1);
    const std::pair<engine::Vec2, engine::Vec2> ways[] = {{g->at + engine::Vec2(0, 40 * u), down}, {g->at - engine::Vec2(0, 40 * u), up}};
    // The fallback when neither way has room: above the target, pointing down, distance behind the
    // tail, even if something is overlapped.
    m.label_at = m.tip - m.dir * (60 * u);
    for (const auto& [tip, dir] : ways) {
        if (!clear(head_box(tip, dir))) continue;
        // With u = 1, the tip at (640, 400) and pointing down, the distance is tried at (640,
        // 460), then (710, 417), then (570, 417). The sideways step of 70 leaves 6 units between
        // the arrow's half width of 24 and the label's of 40.
        const engine::Vec2 labels[] = {tip - dir * (60 * u), tip - dir * (17 * u) + engine::Vec2(70 * u, 0),
                                       tip - dir * (17 * u) - engine::Vec2(70 * u, 0)};
        const engine::Vec2* fits = std::find_if(std::begin(labels), std::end(labels), [&](engine::Vec2 c) { return clear(label_box(c)); });
        if (fits == std::end(labels)) continue;
        m.tip = tip, m.dir = dir, m.label_at = *fits;
        break;
    }
    const Rect head = head_box(m.tip, m.dir), label = label_box(m.label_at);
    m.arrow = Rect{glm::min(head.min, label.min), glm::max(head.max, label.max)};
    return m;
}

// guidance_marks places the distance at the same 60 units, so the two must change together. For a
// tip at (0, 0) pointing down with u = 1, the box runs from (-40, -4) to (40, 76).
Rect guidance_box(engine::Vec2 tip, engine::Vec2 dir, float u) {
    // As drawn: the arrow 34 units long and 40 wide with a 4-unit rim, the distance
    // centred 60 units behind the tip.
    engine::Vec2 nrm(-dir.y, dir.x);
    engine::Vec2 base = tip - dir * (38 * u), label = tip - dir * (60 * u);
    engine::Vec2 pts[] = {tip + dir * (4 * u), base + nrm * (24 * u), base - nrm * (24 * u), label + engine::Vec2(-40 * u, -16 * u),
                          label + engine::Vec2(40 * u, 16 * u)};
    Rect r{pts[0], pts[0]};
    for (engine::Vec2 p : pts) r.min = glm::min(r.min, p), r.max = glm::max(r.max, p);
    return r;
}

// Tests `from` first, so a spot that is already clear does not move. With a length of 20 and a
// step of 8 it tries 0, 8 and 16; `to` itself is tried only when a step lands on it.
engine::Vec2 clear_spot(engine::Vec2 from, engine::Vec2 to, float step, const std::vector<Rect>& keep,
                        const std::function<Rect(engine::Vec2)>& box) {
    float len = glm::length(to - from);
    // A zero, negative or NaN step would keep the loop from ending; the negated comparison catches
    // NaN as well.
    if (!(step > 0) || !std::isfinite(len)) return from;
    engine::Vec2 d = len > 1e-4f ? (to - from) / len : engine::Vec2(0);
    for (float t = 0; t <= len; t += step) {
        engine::Vec2 p = from + d * t;
        Rect b = box(p);
        if (std::none_of(keep.begin(), keep.end(), [&](const Rect& k) { return overlaps(b, k); })) return p;
    }
    return from;
}

}  // namespace app
