/*
 * Tests the path from scene text to live objects and back. The text is parsed into a SceneData,
 * create_scene_objects builds objects in a World and records their ids in a SceneIds, and
 * save_scene turns a world into JSON again. Problems in a field do not stop the load: they collect
 * as faults that name file, object and field. The load helper runs the first two stages, after
 * which tests look objects up by id; instances of a prefab get ids such as t1/cab. The SceneIds
 * tests at the end work on the id table itself, its kept text, moves and reuse.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/scene/scene_file.h"
#include "scene_types.h"

using namespace scenetest;
using engine::SceneObject;
using nlohmann::json;

namespace {

// Keeps together what one load yields. ids hands out plain pointers to objects the world owns, so
// they may be used only while this struct, and with it the world, is alive.
struct Loaded {
    std::unique_ptr<engine::World> world;
    engine::SceneIds ids;
    std::vector<engine::SceneFault> faults;
    SceneObject* obj(const std::string& id) const { return ids.find(id); }
    // Faults as text, for comparing and for failure messages. It is empty when there are no
    // faults, so front() on it is allowed only where a fault is known to exist.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (auto& f : faults) out.push_back(f.text());
        return out;
    }
};

// Physics off and the log kept from stderr: these tests need objects and components, not a
// simulation, and some of them produce faults on purpose.
std::unique_ptr<engine::World> quiet_world() {
    engine::WorldConfig cfg;
    cfg.physics = false;
    auto w = std::make_unique<engine::World>(cfg);
    w->log().to_stderr = false;
    return w;
}

// Parses text as if it stood in scenes/test.json, a path that shows up in faults though the text
// is not written there. The component types are registered first, because the file names them by
// string. Parse faults are put in the list before the objects are created; assigning them
// afterwards would overwrite those from creation.
Loaded load(const Content& c, const std::string& text) {
    register_test_types();
    Loaded l;
    l.world = quiet_world();
    engine::SceneData d = engine::parse_scene_text(text, c.path("scenes/test.json"), c.paths());
    l.faults = d.faults;
    engine::create_scene_objects(*l.world, d, l.ids, l.faults);
    return l;
}

Loaded load_json(const Content& c, const json& doc) { return load(c, doc.dump()); }

}  // namespace

TEST(SceneFile, EveryKindOfFieldIsSetFromTheFile) {
    Content c;
    Loaded l = load(c, R"({
      "assets": {"clips": [{"name": "horn", "synth": "sweep", "frequency": 300, "frequency_end": 600, "duration": 0.4}],
                 "textures": [{"name": "sand", "pattern": "noise"}],
                 "materials": [{"name": "Desert", "color": "#ff8000", "main_texture": "sand",
                                "texture_offsets": {"_MainTex": [0.5, 0.25]}}]},
      "objects": [
        {"id": "a", "name": "Alpha", "tag": "Player", "components": [
          {"type": "Text", "text": "Hello"},
          {"type": "AudioSource", "volume": 0.5},
          {"type": "AudioSource", "volume": 0.25, "loop": true},
          {"type": "Kinds", "count": 7, "speed": 2.5, "flag": true, "label": "hi",
           "offset": [1, 2, 3], "turn": {"euler": [0, 90, 0]}, "tint": [0.1, 0.2, 0.3, 0.4],
           "gear": "Drive", "wheels": {"fl": true, "rl": true}, "steps": [3, 1, 2],
           "points": [{"ref": "b"}, {"ref": "a"}], "target": {"ref": "b"},
           "caption": {"ref": "a", "component": "Text"},
           "second_source": {"ref": "a", "component": "AudioSource[1]"},
           "clip": "horn", "material": "Desert", "names": ["x", "y"]}
        ]},
        {"id": "b", "name": "Beta", "active": false, "transform": {"position": [4, 5, 6], "rotation": [0, 0, 0, 1], "scale": [2, 2, 2]}}
      ]})");
    // The streamed part is evaluated only when the check fails, so front() does not touch an empty
    // list here.
    EXPECT_TRUE(l.faults.empty()) << l.lines().front();
    SceneObject* a = l.obj("a");
    SceneObject* b = l.obj("b");
    ASSERT_TRUE(a && b);
    auto* k = a->get_component<Kinds>();
    ASSERT_TRUE(k);
    EXPECT_EQ(a->name, "Alpha");
    EXPECT_EQ(a->tag, "Player");
    EXPECT_EQ(k->count, 7);
    EXPECT_FLOAT_EQ(k->speed, 2.5f);
    EXPECT_TRUE(k->flag);
    EXPECT_EQ(k->label, "hi");
    EXPECT_EQ(k->offset, engine::Vec3(1, 2, 3));
    // Turning the forward vector by 90 degrees about the vertical must give the right vector. The
    // length of the difference is compared because quaternion arithmetic leaves rounding errors.
    EXPECT_NEAR(glm::length(k->turn * engine::kForward - engine::kRight), 0.0f, 1e-5f) << "yaw 90 faces +X";
    EXPECT_EQ(k->tint, (engine::Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(k->gear, Gear::Drive);
    EXPECT_TRUE(k->wheels.fl && !k->wheels.fr && k->wheels.rl);
    EXPECT_EQ(k->steps, (std::vector<int>{3, 1, 2}));
    ASSERT_EQ(k->points.size(), 2u);
    EXPECT_EQ(k->points[0].get(), b);
    EXPECT_EQ(k->points[1].get(), a);
    EXPECT_EQ(k->target.get(), b);
    EXPECT_EQ(k->caption.get(), a->get_component<engine::Text>());
    ASSERT_TRUE(k->second_source);
    // AudioSource[1] counts from zero among the components of that type, so it is the second
    // source with volume 0.25, not the first with 0.5.
    EXPECT_FLOAT_EQ(k->second_source->volume(), 0.25f);
    EXPECT_TRUE(k->second_source->loop);
    ASSERT_TRUE(k->clip);
    EXPECT_EQ(k->clip->synth, "sweep");
    EXPECT_FLOAT_EQ(k->clip->frequency_end, 600.0f);
    ASSERT_TRUE(k->material);
    EXPECT_EQ(k->material->main_texture, "sand");
    EXPECT_EQ(k->material->get_texture_offset("_MainTex"), engine::Vec2(0.5f, 0.25f));
    // The hex colour #ff8000 has green 0x80, which is 128 of 255, about 0.502.
    EXPECT_NEAR(k->material->color.g, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(k->names, (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(b->active_self());
    EXPECT_EQ(b->transform().local_position(), engine::Vec3(4, 5, 6));
    EXPECT_EQ(b->transform().local_scale(), engine::Vec3(2));
}

TEST(SceneFile, ParentsMayComeLaterAndEverythingIsWiredBeforeAnyAwake) {
    Content c;
    std::vector<std::string> events;
    // The log is a static pointer to a local vector. It must be null again before this test ends,
    // or Kinds objects in later tests would write into a dead vector.
    Kinds::log = &events;
    Loaded l = load(c, R"({"objects": [
        {"id": "wheel", "name": "Wheel", "parent": "truck", "components": [{"type": "Kinds", "target": {"ref": "truck"}}]},
        {"id": "truck", "name": "Truck", "components": [{"type": "Kinds", "target": {"ref": "wheel"}}]},
        {"id": "off", "name": "Off", "active": false, "components": [{"type": "Kinds"}]},
        {"id": "idle", "name": "Idle", "components": [{"type": "Kinds", "enabled": false}]}
      ]})");
    EXPECT_TRUE(l.faults.empty());
    SceneObject* truck = l.obj("truck");
    SceneObject* wheel = l.obj("wheel");
    ASSERT_TRUE(truck && wheel);
    EXPECT_EQ(wheel->parent(), truck);
    ASSERT_EQ(truck->child_count(), 1u);
    // A single step runs awake and start alike: all awakes come first, then the starts. Truck
    // comes before Wheel in both although the file lists the wheel first.
    l.world->step();
    // Parents are created first, every reference is set before the first awake, the
    // inactive object does not wake, the disabled behaviour wakes but does not start.
    const std::vector<std::string> expect = {"awake Truck target=Wheel", "awake Wheel target=Truck", "awake Idle",
                                             "start Truck", "start Wheel"};
    EXPECT_EQ(events, expect);
    Kinds::log = nullptr;
}

TEST(SceneFile, SaveThenLoadGivesTheSameObjectsFieldsAndReferences) {
    Content c;
    Loaded first = load(c, R"({
      "assets": {"clips": [{"name": "beep", "synth": "tone", "frequency": 880}],
                 "materials": [{"name": "Paint", "color": [0.2, 0.4, 0.6, 1]}]},
      "objects": [
        {"id": "root", "name": "Root", "tag": "Cargo", "transform": {"position": [1.5, 0, -2], "rotation": {"euler": [10, 20, 30]}}},
        {"id": "kid", "name": "Kid", "parent": "root", "active": false, "components": [
          {"type": "AudioSource", "clip": "beep", "volume": 0.3},
          {"type": "AudioSource"},
          {"type": "Kinds", "count": -4, "speed": 0.1, "gear": "Reverse", "wheels": {"fr": true},
           "target": {"ref": "root"}, "points": [{"ref": "kid"}], "second_source": {"ref": "kid", "component": "AudioSource[1]"},
           "clip": "beep", "material": "Paint", "turn": [0.1, 0.2, 0.3, 0.9]}]},
        {"id": "panel", "name": "Panel", "components": [
          {"type": "Button", "interactable": false, "on_click": [{"target": {"ref": "kid", "component": "Kinds"}, "method": "Hit", "arg": 3}]},
          {"type": "MeshRenderer", "mesh": "Cylinder", "material": "Paint"},
          {"type": "Kinds", "enabled": false}]}
      ]})");
    ASSERT_TRUE(first.faults.empty()) << first.lines().front();
    // The ids are passed so that objects are saved under the ids they were loaded with; the
    // lookups of root, kid and panel further down rely on that.
    json saved = engine::save_scene(*first.world, &first.ids);

    Loaded second = load_json(c, saved);
    ASSERT_TRUE(second.faults.empty()) << second.lines().front();
    json again = engine::save_scene(*second.world, &second.ids);
    // Equal saves alone would miss a field that save_scene leaves out both times, hence the checks
    // on the second world below.
    EXPECT_EQ(saved, again) << saved.dump(1) << "\n---\n" << again.dump(1);

    // And the second world really holds the same structure.
    SceneObject* root = second.obj("root");
    SceneObject* kid = second.obj("kid");
    SceneObject* panel = second.obj("panel");
    ASSERT_TRUE(root && kid && panel);
    EXPECT_EQ(kid->parent(), root);
    EXPECT_FALSE(kid->active_self());
    EXPECT_EQ(root->tag, "Cargo");
    auto* k = kid->get_component<Kinds>();
    ASSERT_TRUE(k);
    EXPECT_EQ(k->target.get(), root);
    EXPECT_EQ(k->second_source.get(), kid->get_components<engine::AudioSource>()[1]);
    EXPECT_EQ(k->clip.get(), second.world->assets().get<engine::AudioClip>("beep").get());
    EXPECT_EQ(k->gear, Gear::Reverse);
    // Exact equality, without tolerance: the rotation came from Euler angles, yet its saved
    // numbers must read back as the same floats.
    EXPECT_EQ(root->transform().local_rotation(), first.obj("root")->transform().local_rotation());
    auto* btn = panel->get_component<engine::Button>();
    ASSERT_TRUE(btn && btn->on_click.size() == 1);
    // The click target is read back as the very component on kid, and its argument as an int;
    // std::get would throw if the 3 had come back as another type.
    EXPECT_EQ(btn->on_click[0].target.get(), k);
    EXPECT_EQ(std::get<int>(btn->on_click[0].arg), 3);
    EXPECT_FALSE(panel->get_component<Kinds>()->enabled());
    EXPECT_EQ(panel->get_component<engine::MeshRenderer>()->mesh, engine::MeshKind::Cylinder);
}

TEST(SceneFile, ObjectsMadeInCodeSaveWithFreshIds) {
    register_test_types();
    auto w = quiet_world();
    // Two objects with the same name, so an id taken from the name alone would clash.
    SceneObject& a = w->create_object("Crate");
    SceneObject& b = w->create_object("Crate");
    a.add_component<Kinds>().target = engine::Ref<SceneObject>(b);
    SceneObject& kept = w->create_object("Music");
    w->keep_across_scenes(kept);
    a.get_component<Kinds>()->points.emplace_back(kept);
    // No id table is passed, so save_scene has to invent the ids, and references must use the same
    // invented ones.
    json doc = engine::save_scene(*w);
    ASSERT_EQ(doc["objects"].size(), 2u) << "objects kept across scenes are not part of the scene";
    std::string ida = doc["objects"][0]["id"], idb = doc["objects"][1]["id"];
    EXPECT_NE(ida, idb);
    json& kinds = doc["objects"][0]["components"][0];
    EXPECT_EQ(kinds["target"]["ref"], idb);
    EXPECT_TRUE(kinds["points"][0].is_null()) << "a reference out of the scene saves as null";
}

TEST(SceneFile, PrefabInstancesAreNamespacedAndTakeOverrides) {
    Content c;
    c.write("prefabs/wheel.json", R"({"objects": [
        {"id": "hub", "name": "Hub", "tag": "WFL", "components": [{"type": "SphereCollider", "radius": 0.4}]}]})");
    // truck.json itself holds an instance of wheel.json. The root object of a prefab takes the
    // instance's own id, and the others are put under it: body becomes t1, cab becomes t1/cab, and
    // the wheel's hub becomes t1/fl.
    c.write("prefabs/truck.json", R"({"objects": [
        {"id": "body", "name": "Truck", "tag": "Player", "components": [
          {"type": "RigidBody", "mass": 1000},
          {"type": "Kinds", "target": {"ref": "cab"}, "points": [{"ref": "body"}, {"ref": "fl"}]}]},
        {"id": "cab", "name": "Cab", "parent": "body", "components": [{"type": "BoxCollider", "size": [2, 1, 2]}]},
        {"id": "fl", "prefab": "wheel", "parent": "body", "transform": {"position": [-1, 0, 1]}}
      ]})");
    Loaded l = load(c, R"({"objects": [
        {"id": "gc", "name": "GameController"},
        {"id": "t1", "prefab": "truck", "transform": {"position": [0, 0, 10]}},
        {"id": "t2", "prefab": "truck", "name": "Truck B", "parent": "gc",
         "overrides": {
           "body": {"components": {"RigidBody": {"mass": 500}, "Kinds": {"count": 9, "target": {"ref": "gc"}}, "Text": {"text": "new"}}},
           "cab": {"active": false, "transform": {"position": [0, 2, 0]}},
           "fl": {"tag": "WRR", "components": {"SphereCollider": {"radius": 0.6}}}
         }},
        {"id": "user", "components": [{"type": "Kinds", "target": {"ref": "t2/cab"}, "points": [{"ref": "t1"}, {"ref": "t1/fl"}]}]}
      ]})");
    ASSERT_TRUE(l.faults.empty()) << l.lines().front();
    SceneObject *t1 = l.obj("t1"), *t2 = l.obj("t2"), *cab1 = l.obj("t1/cab"), *cab2 = l.obj("t2/cab");
    ASSERT_TRUE(t1 && t2 && cab1 && cab2);
    // Eight objects: gc and user, plus three in each truck, which are body, cab and the wheel's
    // hub.
    EXPECT_EQ(l.world->object_count(), 1u + 3 * 2 + 1);
    EXPECT_EQ(t1->name, "Truck");
    EXPECT_EQ(t2->name, "Truck B");
    EXPECT_EQ(t2->parent(), l.obj("gc"));
    EXPECT_EQ(t1->transform().local_position(), engine::Vec3(0, 0, 10));
    // References inside an instance stay inside it.
    auto* k1 = t1->get_component<Kinds>();
    ASSERT_TRUE(k1);
    EXPECT_EQ(k1->target.get(), cab1);
    EXPECT_EQ(k1->points[0].get(), t1);
    EXPECT_EQ(k1->points[1].get(), l.obj("t1/fl"));
    // Overrides: fields, references in the scene's own ids, a component added, nested ids.
    auto* k2 = t2->get_component<Kinds>();
    EXPECT_EQ(k2->count, 9);
    EXPECT_EQ(k2->target.get(), l.obj("gc"));
    // The override sets count and target but not points, so the list from the prefab stays and its
    // body means t2.
    EXPECT_EQ(k2->points[0].get(), t2);
    EXPECT_FLOAT_EQ(t2->get_component<engine::RigidBody>()->mass, 500.0f);
    EXPECT_FLOAT_EQ(t1->get_component<engine::RigidBody>()->mass, 1000.0f);
    // The prefab has no Text on body, so an override for a missing component adds it.
    ASSERT_TRUE(t2->get_component<engine::Text>());
    EXPECT_EQ(t2->get_component<engine::Text>()->text, "new");
    EXPECT_FALSE(cab2->active_self());
    EXPECT_TRUE(cab1->active_self());
    EXPECT_EQ(cab2->transform().local_position(), engine::Vec3(0, 2, 0));
    // Both trucks are made from the same wheel prefab, so the changes to t2/fl must not show in
    // t1/fl.
    EXPECT_EQ(l.obj("t2/fl")->tag, "WRR");
    EXPECT_EQ(l.obj("t1/fl")->tag, "WFL");
    EXPECT_FLOAT_EQ(l.obj("t2/fl")->get_component<engine::SphereCollider>()->radius, 0.6f);
    EXPECT_FLOAT_EQ(l.obj("t1/fl")->get_component<engine::SphereCollider>()->radius, 0.4f);
    EXPECT_EQ(l.obj("t1/fl")->transform().local_position(), engine::Vec3(-1, 0, 1));
    // The scene reaches into instances by full id.
    auto* ku = l.obj("user")->get_component<Kinds>();
    EXPECT_EQ(ku->target.get(), cab2);
    EXPECT_EQ(ku->points[0].get(), t1);
    EXPECT_EQ(ku->points[1].get(), l.obj("t1/fl"));
}

// Instances share their prefab's parsed objects; each level of nesting maps its own ids,
// and an override is read in the ids of the file that wrote it.
TEST(SceneFile, NestedInstancesMapEachLevelsReferencesAndOverrides) {
    Content c;
    c.write("prefabs/inner.json", R"({"objects": [
        {"id": "core", "components": [{"type": "Kinds", "target": {"ref": "core"}, "points": [{"ref": "core"}, {"ref": "tip"}]}]},
        {"id": "tip", "parent": "core"}]})");
    // The root of inner, core, is called in by outer and x/in by the scene. For the instance x,
    // top is x itself, core is x/in and tip is x/in/tip.
    c.write("prefabs/outer.json", R"({"objects": [
        {"id": "top"},
        {"id": "in", "prefab": "inner", "parent": "top",
         "overrides": {"core": {"components": {"Kinds": {"target": {"ref": "top"}}}}, "tip": {"name": "Tip"}}}]})");
    Loaded l = load(c, R"({"objects": [
        {"id": "gc", "components": [{"type": "AudioSource"}]},
        {"id": "x", "prefab": "outer", "overrides": {
           "in": {"name": "Renamed", "components": {"Kinds": {"count": 3, "second_source": {"ref": "gc"}}, "Kinds[1]": {"target": {"ref": "x/in/tip"}}}},
           "in/tip": {"tag": "Tipped"}}},
        {"id": "y", "prefab": "outer"}
      ]})");
    ASSERT_TRUE(l.faults.empty()) << l.lines().front();
    SceneObject *x = l.obj("x"), *y = l.obj("y"), *xin = l.obj("x/in"), *yin = l.obj("y/in");
    ASSERT_TRUE(x && y && xin && yin && l.obj("x/in/tip") && l.obj("y/in/tip"));
    EXPECT_EQ(l.world->object_count(), 1u + 3 * 2);
    EXPECT_EQ(xin->parent(), x);
    EXPECT_EQ(l.obj("x/in/tip")->parent(), xin);
    EXPECT_EQ(xin->name, "Renamed");
    EXPECT_EQ(yin->name, "y/in");  // no name: its full id
    EXPECT_EQ(l.obj("x/in/tip")->name, "Tip");
    // The same object takes its name from the override in outer.json and its tag from the one in
    // the scene, so overrides from two levels add up.
    EXPECT_EQ(l.obj("x/in/tip")->tag, "Tipped");
    EXPECT_EQ(l.obj("y/in/tip")->tag, "");
    struct Case {
        SceneObject* holder;
        SceneObject *target, *first, *second, *source;
        int count;
    };
    // The outer prefab's override names its own root; the inner prefab's own references
    // stay in the inner instance; the scene's override names the scene's objects.
    for (const Case& k : {Case{xin, x, xin, l.obj("x/in/tip"), l.obj("gc"), 3}, Case{yin, y, yin, l.obj("y/in/tip"), nullptr, 0}}) {
        auto ks = k.holder->get_components<Kinds>();
        // x/in has a second Kinds, since the scene's override names Kinds[1], which the prefab
        // does not have.
        ASSERT_EQ(ks.size(), k.holder == xin ? 2u : 1u);
        // For x the outer override sends target to x, while the scene's sets only count and
        // second_source, so target stays as outer wrote it. For y no scene override applies: count
        // stays 0 and second_source null.
        EXPECT_EQ(ks[0]->target.get(), k.target);
        ASSERT_EQ(ks[0]->points.size(), 2u);
        EXPECT_EQ(ks[0]->points[0].get(), k.first);
        EXPECT_EQ(ks[0]->points[1].get(), k.second);
        // The reference gave only the object gc, not a component, and still finds its AudioSource;
        // so the owner is compared, with null for y where it was not set.
        EXPECT_EQ(ks[0]->second_source.get() ? &ks[0]->second_source->scene_object() : nullptr, k.source);
        EXPECT_EQ(ks[0]->count, k.count);
    }
    EXPECT_EQ(xin->get_components<Kinds>()[1]->target.get(), l.obj("x/in/tip"));
}

// A fault inside a prefab is reported for each instance, under the instance's ids and
// the file that wrote the value; an override's fault names the scene.
TEST(SceneFile, FaultsInSharedPrefabsNameTheInstanceAndTheFileThatWroteTheValue) {
    Content c;
    std::string prefab = c.write("prefabs/p.json", R"({"objects": [
        {"id": "r", "components": [{"type": "Kinds", "target": {"ref": "ghost"}, "spin": 1}]},
        {"id": "kid", "parent": "r", "tag": 7}]})");
    std::string scene = c.path("scenes/test.json");
    Loaded l = load(c, R"({"objects": [
        {"id": "a", "prefab": "p"},
        {"id": "b", "prefab": "p", "overrides": {"r": {"components": {"Kinds": {"count": "many", "target": {"ref": "nobody"}}}}}}
      ]})");
    std::vector<std::string> lines = l.lines();
    // Both lists are sorted, so the test fixes which faults are reported but not in what order.
    std::sort(lines.begin(), lines.end());
    // Three faults for a and two for b come from the prefab, two more from the override. b has no
    // fault for ghost because the override replaces target; its own nobody is read as a scene id
    // and so appears without the b/ in front.
    std::vector<std::string> want = {
        prefab + ": object \"a\", field \"Kinds.spin\": unknown field",
        prefab + ": object \"a\", field \"Kinds.target\": dangling reference to \"a/ghost\"",
        prefab + ": object \"a/kid\", field \"tag\": expected a string, got an integer",
        prefab + ": object \"b\", field \"Kinds.spin\": unknown field",
        prefab + ": object \"b/kid\", field \"tag\": expected a string, got an integer",
        scene + ": object \"b\", field \"Kinds.count\": expected an integer, got a string",
        scene + ": object \"b\", field \"Kinds.target\": dangling reference to \"nobody\"",
    };
    std::sort(want.begin(), want.end());
    EXPECT_EQ(lines, want);
    // Faulty fields do not keep the objects from being made or parented.
    ASSERT_TRUE(l.obj("a") && l.obj("b/kid"));
    EXPECT_EQ(l.obj("b/kid")->parent(), l.obj("b"));
}

TEST(SceneFile, AssetFilesDefineAssetsForComponents) {
    Content c;
    // The scene names this file as common, without folder or extension. The material in it refers
    // to the texture in the same file by name.
    c.write("assets/common.json", R"({"clips": [{"name": "click", "synth": "tone", "duration": 0.05}],
                                      "textures": [{"name": "grass", "pattern": "grass"}],
                                      "materials": [{"name": "Sky", "main_texture": "grass"}]})");
    Loaded l = load(c, R"({"asset_files": ["common"], "objects": [
        {"id": "s", "components": [{"type": "AudioSource", "clip": "click"}, {"type": "RenderSettings", "skybox": "Sky"}]}]})");
    ASSERT_TRUE(l.faults.empty()) << l.lines().front();
    auto* src = l.obj("s")->get_component<engine::AudioSource>();
    ASSERT_TRUE(src->clip);
    EXPECT_FLOAT_EQ(src->clip->length_seconds(), 0.05f);
    EXPECT_EQ(l.obj("s")->get_component<engine::RenderSettings>()->skybox->main_texture, "grass");
}

TEST(SceneFile, PrefabsBringTheirOwnAssetsAndTheSceneMayRedefineThem) {
    Content c;
    c.write("prefabs/horn.json", R"({"assets": {"clips": [{"name": "honk", "frequency": 300}, {"name": "beep", "frequency": 900}]},
                                     "objects": [{"id": "h", "components": [{"type": "AudioSource", "clip": "honk"},
                                                                             {"type": "AudioSource", "clip": "beep"}]}]})");
    Loaded l = load(c, R"({"assets": {"clips": [{"name": "beep", "frequency": 1200}]},
                           "objects": [{"id": "x", "prefab": "horn"}]})");
    ASSERT_TRUE(l.faults.empty()) << l.lines().front();
    auto sources = l.obj("x")->get_components<engine::AudioSource>();
    ASSERT_EQ(sources.size(), 2u);
    ASSERT_TRUE(sources[0]->clip && sources[1]->clip);
    // Redefining beep replaces just that clip: honk keeps the prefab's 300, while beep gets 1200
    // instead of 900.
    EXPECT_FLOAT_EQ(sources[0]->clip->frequency, 300.0f);
    EXPECT_FLOAT_EQ(sources[1]->clip->frequency, 1200.0f) << "the scene's definition wins";
}

TEST(SceneFile, ValuesOutsideTheirRangeAreClampedAsTheSettersWould) {
    Content c;
    Loaded l = load(c, R"({"objects": [{"id": "x", "components": [
        {"type": "AudioSource", "volume": 3},
        {"type": "Image", "fill_amount": -0.5},
        {"type": "Slider", "min_value": 0, "max_value": 10, "whole_numbers": true, "value": 12.7}]}]})");
    // An out-of-range value is corrected without a fault.
    ASSERT_TRUE(l.faults.empty());
    SceneObject* x = l.obj("x");
    EXPECT_FLOAT_EQ(x->get_component<engine::AudioSource>()->volume(), 1.0f);
    EXPECT_FLOAT_EQ(x->get_component<engine::Image>()->fill_amount(), 0.0f);
    // 12.7 ends at 10 in either order: rounded to 13 and then clamped, or clamped to 10 and then
    // rounded.
    EXPECT_FLOAT_EQ(x->get_component<engine::Slider>()->value(), 10.0f);
}

TEST(SceneFile, ContentNamesCannotReachOutsideTheirFolder) {
    struct Case {
        const char* name;
        bool ok;
    };
    // A name may hold spaces, and dots past the first character. Rejected are the empty name, a
    // leading dot, slashes, a backslash behind a drive letter, and a line break.
    const Case cases[] = {{"truck", true},       {"truck_2.v1", true}, {"Level 3", true}, {"../secret", false},
                          {"a/b", false},        {".hidden", false},   {"", false},       {"c:\\x", false},
                          {"/etc/passwd", false}, {"x\ny", false}};
    for (const auto& k : cases) EXPECT_EQ(engine::is_plain_content_name(k.name), k.ok) << k.name;
}

// The table keeps its own copy of each id: the caller's text may go right after.
TEST(SceneIds, IdsOutliveTheTextTheyWereSetFromAndFollowTheirObjects) {
    auto w = quiet_world();
    engine::SceneIds ids;
    std::vector<SceneObject*> objs;
    std::vector<std::string> written;
    // Past one block of kept text, and one id longer than a block.
    for (int i = 0; i < 2000; ++i) {
        objs.push_back(&w->create_object("o" + std::to_string(i)));
        // The counter makes each id different; at about 40 characters apiece the 2000 ids come to
        // some 80 kB.
        written.push_back("level_" + std::to_string(i % 15) + "/convoy_truck_" + std::to_string(i) + "/wheel_rear_left");
    }
    written[1234] = std::string(40000, 'x');
    for (int i = 0; i < 2000; ++i) {
        std::string text = written[i];
        ids.set(*objs[i], text);
        // assign with the same length writes over the buffer in place, so a table that had kept a
        // view of it would now read question marks and fail the lookups below.
        text.assign(text.size(), '?');
    }
    EXPECT_EQ(ids.size(), 2000u);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(ids.find(written[i]), objs[i]) << i;
        ASSERT_EQ(ids.id_of(*objs[i]), written[i]) << i;
    }

    // An id set again names the new object; the object given a new id answers with it.
    ids.set(*objs[1], written[0]);
    EXPECT_EQ(ids.find(written[0]), objs[1]);
    EXPECT_EQ(ids.id_of(*objs[1]), written[0]);
    EXPECT_EQ(ids.find(written[1]), objs[1]);  // its old id still leads to it, as before
    EXPECT_EQ(ids.size(), 2000u);

    // A destroyed object has no id and is not found.
    w->destroy(*objs[5]);
    w->flush_removals();
    // No call removed the id from the table; the lookup itself has to notice that the object is
    // gone.
    EXPECT_EQ(ids.find(written[5]), nullptr);
    EXPECT_EQ(ids.find("never set"), nullptr);

    // Moved, the ids still read; the table left behind starts again empty.
    engine::SceneIds moved = std::move(ids);
    EXPECT_EQ(moved.find(written[1999]), objs[1999]);
    EXPECT_EQ(moved.id_of(*objs[1234]), written[1234]);
    // A moved-from table is cleared before it is used again. The new id for objs[7] goes into this
    // table only; moved still knows the object by its old id.
    ids.clear();
    ids.set(*objs[7], "seven");
    EXPECT_EQ(ids.find("seven"), objs[7]);
    EXPECT_EQ(moved.find(written[7]), objs[7]);
    EXPECT_EQ(moved.id_of(*objs[7]), written[7]);
}

// As the scene manager does on a scene change: the world emptied, the ids cleared, the
// same file made again. Every id leads to the new object, none to the old.
TEST(SceneIds, ASceneLoadedTwiceFindsTheSecondLoadsObjects) {
    auto w = quiet_world();
    const std::string text = R"({"objects": [
        {"id": "root", "name": "Root", "components": []},
        {"id": "child", "name": "Child", "parent": "root", "components": []},
        {"id": "late_parent_child", "name": "C2", "parent": "late", "components": []},
        {"id": "late", "name": "Late", "components": []}]})";
    // The text names no prefab and no asset file, so the content folder need not exist.
    engine::ContentPaths paths{"/nonexistent"};
    engine::SceneIds ids;
    std::vector<std::pair<std::string, SceneObject*>> first;
    for (int load = 0; load < 2; ++load) {
        if (load == 1) {
            // These pointers are from the first load and are used just once, to destroy the
            // objects; after the flush they must not be followed.
            for (auto& [id, o] : first) w->destroy(*o);
            w->flush_removals();
            ids.clear();
        }
        engine::SceneData d = engine::parse_scene_text(text, "test.json", paths);
        std::vector<engine::SceneFault> faults;
        engine::create_scene_objects(*w, d, ids, faults);
        ASSERT_TRUE(faults.empty()) << faults.front().text();
        ASSERT_EQ(ids.size(), 4u);
        for (const char* id : {"root", "child", "late_parent_child", "late"}) {
            SceneObject* o = ids.find(id);
            ASSERT_NE(o, nullptr) << id;
            EXPECT_EQ(ids.id_of(*o), id);
            if (load == 0) first.emplace_back(id, o);
        }
        // Checks parents and names and not addresses, since a new object may be placed where an
        // old one was.
        EXPECT_EQ(ids.find("child")->parent(), ids.find("root"));
        EXPECT_EQ(ids.find("late_parent_child")->parent(), ids.find("late"));
        EXPECT_EQ(ids.find("child")->name, "Child");
    }
    EXPECT_EQ(w->object_count(), 4u);
}
