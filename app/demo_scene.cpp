/*
 * Builds the demo world in one pass and runs its moving parts through DemoDirector. The small
 * helpers create materials, mesh objects, UI rectangles and text; build_demo_scene uses them to
 * lay out the scene and then gives the director references to the spinning box, the fuel image and
 * the counter text. From then on update animates the first two each frame, while the button calls
 * DropBox by its registered name. DropBox reuses the same helpers, so dropped boxes look like the
 * stacked crates.
 */
#include "app/demo_scene.h"

#include <cmath>
#include <string>

#include "engine/core/world.h"
#include "engine/media/assets.h"
#include "engine/media/audio.h"
#include "engine/media/media.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace app {

namespace {

using engine::Color;
using engine::MeshKind;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using engine::World;

// Materials are keyed by name, and colour and texture are written on every call. Callers that
// share a name, as the crate stack and DropBox do with "Crate", must therefore pass the same
// values.
engine::MaterialRef material(World& w, const std::string& name, Color c, const std::string& texture = {}) {
    auto m = w.assets().get_or_create<engine::Material>(name);
    m->color = c;
    m->main_texture = texture;
    return m;
}

// Adds only a renderer. Callers that want the object to take part in physics add a collider, and a
// body if it should fall, to the returned reference.
SceneObject& shape(World& w, const std::string& name, MeshKind kind, Vec3 pos, Vec3 scale, engine::MaterialRef m,
                   SceneObject* parent = nullptr) {
    SceneObject& o = w.create_object(name, parent);
    o.transform().set_local_position(pos);
    o.transform().set_local_scale(scale);
    auto& r = o.add_component<engine::MeshRenderer>();
    r.mesh = kind;
    r.shared_material = std::move(m);
    return o;
}

SceneObject& ui(World& w, const std::string& name, SceneObject& parent, Vec2 anchor_min, Vec2 anchor_max, Vec2 pivot,
                Vec2 size, Vec2 pos) {
    SceneObject& o = w.create_object(name, &parent);
    auto& rt = o.add_component<engine::RectTransform>();
    rt.anchor_min = anchor_min;
    rt.anchor_max = anchor_max;
    rt.pivot = pivot;
    rt.size = size;
    rt.anchored_position = pos;
    return o;
}

engine::Text& text(SceneObject& o, const std::string& s, int size, Color c, engine::TextAlign a = engine::TextAlign::MiddleCenter) {
    auto& t = o.add_component<engine::Text>();
    t.text = s;
    t.font_size = size;
    t.color = c;
    t.alignment = a;
    return t;
}

}  // namespace

// The string "DropBox" is what the button's binding in build_demo_scene refers to, so the two must
// be renamed together.
void DemoDirector::describe(engine::Schema<DemoDirector>& s) {
    s.field("spinner", &DemoDirector::spinner).field("fuel", &DemoDirector::fuel).field("label", &DemoDirector::label)
        .method("DropBox", &DemoDirector::DropBox);
}

// Both motions scale with delta_time, so their speed does not depend on the frame rate. Each
// reference is tested first because a director may be created without them.
void DemoDirector::update() {
    if (spinner) spinner->transform().rotate(engine::kUp, 45.0f * delta_time());
    if (fuel) {
        float f = fuel->fill_amount() + 0.1f * delta_time();
        // On reaching full the bar restarts at exactly zero and drops any excess. A whole fill
        // takes 10 s; the first, starting from 0.35, takes about 6.5 s.
        fuel->set_fill_amount(f >= 1.0f ? 0.0f : f);
    }
}

void DemoDirector::DropBox() {
    World& w = *world();
    ++drops;
    // Cycles through five lanes 1.3 apart so that successive boxes do not land on one another. The
    // counter has already gone up, so the first box is at -1.3, the fourth at 2.6 and the fifth at
    // -2.6.
    float x = static_cast<float>(drops % 5) * 1.3f - 2.6f;
    auto m = material(w, "Crate", Color{0.72f, 0.52f, 0.3f, 1}, "crate");
    SceneObject& b = shape(w, "Dropped " + std::to_string(drops), MeshKind::Box, Vec3(x, 8, 2), Vec3(1), m);
    b.add_component<engine::BoxCollider>();
    b.add_component<engine::RigidBody>().mass = 20;
    if (label) label->text = "Boxes dropped: " + std::to_string(drops);
    // The sound source is looked up on the director's own object; without one the box drops
    // silently.
    if (auto* src = scene_object().get_component<engine::AudioSource>()) src->play_one_shot(src->clip);
}

// Order matters towards the end: the director needs the spinner, fuel image and counter text to
// exist, and the button needs the director.
void build_demo_scene(World& w, const DemoOptions& opt) {
    // Textures the renderer draws from their pattern.
    for (auto [name, pattern, tint] : {std::tuple{"grass", "grass", Color{0.45f, 0.62f, 0.3f, 1}},
                                       std::tuple{"crate", "stripes", Color{1, 1, 1, 1}},
                                       std::tuple{"road", "checker", Color{1, 1, 1, 1}}}) {
        // Materials refer to these textures by name, as in the "grass" passed for the ground, so a
        // name changed here must change there too.
        auto t = w.assets().get_or_create<engine::Texture>(name);
        t->pattern = pattern;
        t->tint = tint;
    }
    auto click = w.assets().get_or_create<engine::AudioClip>("click");
    click->synth = "tone";
    click->frequency = 880;
    click->duration = 0.08f;

    SceneObject& settings = w.create_object("Render Settings");
    auto& rs = settings.add_component<engine::RenderSettings>();
    rs.ambient = Color{0.38f, 0.4f, 0.46f, 1};
    rs.fog = true;
    rs.fog_color = Color{0.68f, 0.76f, 0.86f, 1};
    rs.fog_density = 0.012f;
    rs.skybox = material(w, "Sky", Color{0.45f, 0.62f, 0.85f, 1});

    SceneObject& cam = w.create_object("Main Camera");
    cam.transform().set_position(Vec3(0, 7, -16));
    // Aimed after it is placed, since the direction depends on where the camera stands.
    cam.transform().look_at(Vec3(0, 1, 2));
    auto& c = cam.add_component<engine::Camera>();
    c.field_of_view = 55;
    c.background = Color{0.55f, 0.68f, 0.85f, 1};

    SceneObject& sun = w.create_object("Sun");
    sun.transform().set_euler_angles(Vec3(50, 30, 0));
    auto& l = sun.add_component<engine::Light>();
    l.kind = 0;
    l.intensity = 1.0f;
    l.color = Color{1, 0.96f, 0.88f, 1};

    SceneObject& lamp = w.create_object("Lamp");
    lamp.transform().set_position(Vec3(-4, 2, 0));
    auto& pl = lamp.add_component<engine::Light>();
    pl.kind = 1;
    pl.color = Color{1, 0.6f, 0.2f, 1};
    pl.intensity = 2;
    pl.range = 8;

    SceneObject& ground = shape(w, "Ground", MeshKind::Plane, Vec3(0), Vec3(80, 1, 80),
                                material(w, "Grass", Color{1, 1, 1, 1}, "grass"));
    auto& gc = ground.add_component<engine::BoxCollider>();
    // The size is multiplied by the ground's scale, giving a slab 80 by 0.02 by 80. Centring it
    // 0.01 down puts its top at y = 0, level with the visible plane.
    gc.size = Vec3(1, 0.02f, 1);
    gc.center = Vec3(0, -0.01f, 0);
    // The box is centred at half its thickness, so its top lies 0.02 above the grass and the two
    // surfaces do not flicker. It has no collider; bodies rest on the ground's.
    shape(w, "Road", MeshKind::Box, Vec3(0, 0.01f, 6), Vec3(5, 0.02f, 40), material(w, "Road", Color{0.35f, 0.35f, 0.37f, 1}, "road"));

    auto olive = material(w, "Olive", Color{0.33f, 0.4f, 0.2f, 1});
    auto sand = material(w, "Sand", Color{0.8f, 0.7f, 0.45f, 1});
    auto red = material(w, "Red", Color{0.8f, 0.2f, 0.15f, 1});
    auto steel = material(w, "Steel", Color{0.6f, 0.62f, 0.66f, 1});

    // From here to the cone, each y is half the height scale, which stands a mesh one unit tall on
    // the ground.
    SceneObject& spinner = shape(w, "Showcase Box", MeshKind::Box, Vec3(0, 1, 2), Vec3(2, 2, 2), olive);
    shape(w, "Wedge", MeshKind::Wedge, Vec3(4, 0.75f, 3), Vec3(2, 1.5f, 3), sand);
    shape(w, "Drum", MeshKind::Cylinder, Vec3(-3, 0.75f, 4), Vec3(1, 1.5f, 1), red);
    shape(w, "Ball", MeshKind::Sphere, Vec3(-1.5f, 0.5f, -2), Vec3(1), steel);
    shape(w, "Capsule", MeshKind::Capsule, Vec3(2.5f, 1, -1.5f), Vec3(0.8f, 2, 0.8f), sand);
    shape(w, "Cone", MeshKind::Cone, Vec3(-5, 1, 8), Vec3(1.5f, 2, 1.5f), olive);
    for (int i = 0; i < 4; ++i) {
        // Centres are 1.05 apart for crates 1 high (0.5, 1.55, 2.6, 3.65), leaving gaps of 0.05,
        // and each is 0.1 further back than the one below.
        SceneObject& b = shape(w, "Crate " + std::to_string(i), MeshKind::Box, Vec3(5.5f, 0.5f + 1.05f * i, 8 + 0.1f * i), Vec3(1),
                               material(w, "Crate", Color{0.72f, 0.52f, 0.3f, 1}, "crate"));
        b.add_component<engine::BoxCollider>();
        // Without bodies the crates stay where they were placed, gaps included, and act as fixed
        // colliders.
        if (opt.physics) b.add_component<engine::RigidBody>().mass = 20;
    }
    for (int i = 0; i < opt.extra_boxes; ++i) {
        // Rows of 20, two metres apart: box 45 has gx 5 and gz 2, so it stands at x = -9, z = 18.
        int gx = i % 20, gz = i / 20;
        SceneObject& b = shape(w, "Grid Box " + std::to_string(i), MeshKind::Box, Vec3(-19 + gx * 2.0f, 0.4f, 14 + gz * 2.0f),
                               Vec3(0.8f), i % 3 ? olive : sand);
        b.add_component<engine::BoxCollider>();
    }

    SceneObject& smoke = w.create_object("Smoke");
    // Just above the drum, whose top is at 1.5.
    smoke.transform().set_position(Vec3(-3, 1.6f, 4));
    auto& ps = smoke.add_component<engine::ParticleSystem>();
    ps.color = Color{0.85f, 0.85f, 0.85f, 0.6f};
    ps.rate = 12;

    SceneObject& flag = w.create_object("Flag");
    flag.transform().set_position(Vec3(3, 3, 8));
    flag.add_component<engine::SpriteRenderer>().color = Color{0.9f, 0.8f, 0.2f, 1};

    // UI.
    SceneObject& canvas = w.create_object("Canvas");
    canvas.add_component<engine::Canvas>();
    auto& scaler = canvas.add_component<engine::CanvasScaler>();
    // The sizes and offsets below are in units of this 1280 by 720 layout.
    scaler.reference_resolution = Vec2(1280, 720);
    auto& root_rt = canvas.add_component<engine::RectTransform>();
    root_rt.anchor_min = Vec2(0);
    root_rt.anchor_max = Vec2(1);
    root_rt.size = Vec2(0);

    // Anchor and pivot are both the top centre, so -20 moves the title down from the edge. The
    // other corner elements work the same way, with offsets pointing inwards.
    SceneObject& title = ui(w, "Title", canvas, Vec2(0.5f, 1), Vec2(0.5f, 1), Vec2(0.5f, 1), Vec2(800, 80), Vec2(0, -20));
    text(title, "FIELDHAUL", 56, Color{1, 1, 1, 1});

    SceneObject& bar_bg = ui(w, "Fuel Back", canvas, Vec2(0, 1), Vec2(0, 1), Vec2(0, 1), Vec2(300, 28), Vec2(30, -30));
    bar_bg.add_component<engine::Image>().color = Color{0, 0, 0, 0.5f};
    // Stretched over its parent by the anchors, so the size is a difference: -6 leaves a border of
    // 3 on each side of the fuel back.
    SceneObject& bar = ui(w, "Fuel", bar_bg, Vec2(0), Vec2(1), Vec2(0.5f), Vec2(-6, -6), Vec2(0));
    auto& fuel = bar.add_component<engine::Image>();
    fuel.color = Color{0.95f, 0.75f, 0.1f, 1};
    fuel.fill_method = engine::FillMethod::Horizontal;
    fuel.set_fill_amount(0.35f);
    SceneObject& fuel_label = ui(w, "Fuel Label", bar_bg, Vec2(0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(0));
    text(fuel_label, "FUEL", 18, Color{1, 1, 1, 1});

    SceneObject& count = ui(w, "Count", canvas, Vec2(0, 0), Vec2(0, 0), Vec2(0, 0), Vec2(500, 40), Vec2(30, 30));
    // Must match the wording in DropBox, which replaces the whole string.
    auto& count_text = text(count, "Boxes dropped: 0", 26, Color{1, 1, 1, 1}, engine::TextAlign::MiddleLeft);

    SceneObject& slider_o = ui(w, "Volume", canvas, Vec2(1, 1), Vec2(1, 1), Vec2(1, 1), Vec2(260, 24), Vec2(-30, -34));
    auto& sl = slider_o.add_component<engine::Slider>();
    sl.min_value = 0;
    sl.max_value = 10;
    sl.whole_numbers = true;
    // Set after the limits, so that 7 is already within the slider's range.
    sl.set_value_silently(7);

    SceneObject& director_o = w.create_object("Demo Director");
    auto& director = director_o.add_component<DemoDirector>();
    // The source sits beside the director because DropBox searches that object for it.
    director_o.add_component<engine::AudioSource>().clip = click;
    director.spinner = &spinner;
    director.fuel = &fuel;
    director.label = &count_text;

    SceneObject& btn = ui(w, "Drop Button", canvas, Vec2(1, 0), Vec2(1, 0), Vec2(1, 0), Vec2(240, 70), Vec2(-30, 30));
    btn.add_component<engine::Image>().color = Color{0.2f, 0.45f, 0.25f, 0.95f};
    auto& button = btn.add_component<engine::Button>();
    // The method is found by name through DemoDirector::describe; the argument is left empty
    // because DropBox takes none.
    button.on_click.push_back(engine::Binding{&director, "DropBox", {}});
    SceneObject& btn_label = ui(w, "Label", btn, Vec2(0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(0));
    text(btn_label, "DROP A BOX", 26, Color{1, 1, 1, 1});
}

}  // namespace app
