// Level set-up: the vehicle rows of _Gamestart_ and the environment theme.

#include <gtest/gtest.h>

#include <set>

#include "engine/media/media.h"
#include "engine/testing/harness.h"
#include "game/level/Change_Material.h"
#include "game/level/_Gamestart_.h"
#include "game/menu/Main_Menu_Controller.h"
#include "game/register.h"
#include "game/shell/Keys.h"

namespace {

using engine::SceneObject;

// A bare world without a scene list. build() sets the store and makes the objects, and the two
// text helpers turn the outcome into one string that a table row can hold.
struct SetupRig {
    engine::testing::Harness h;
    // Sorted by name, which fixes the order in active_set(): capitals come first, so "DriveCamera"
    // stands ahead of "car0".
    std::map<std::string, SceneObject*> o;
    game::_Gamestart_* gs = nullptr;

    /// Builds the objects (all inactive but "traffic" and "Planecamera") and wakes
    /// `_Gamestart_` as a scene load would.
    void build(int current_l, bool has_key = true) {
        // The store is filled before the batch ends, because _Gamestart_ reads it when it wakes.
        // With has_key false, current_l is ignored.
        if (has_key) h->store().set_int(game::keys::Current_L, current_l);
        // A number that no other part of the rig uses, so finding it in sselectedcar shows that it
        // came from the store.
        h->store().set_int(game::keys::selectedcar, 7);
        // Keeps _Gamestart_ from waking at add_component, when its references are still unset.
        h->begin_batch();
        // Files each object under its name for the checks and returns the reference that the
        // component's field needs.
        auto make = [&](const std::string& n, bool active) {
            SceneObject& x = h->create_object(n);
            x.set_active(active);
            o[n] = &x;
            return engine::Ref<SceneObject>(&x);
        };
        // Not entered in the map, so the always active host does not turn up in active_set().
        SceneObject& host = h->create_object("GameStart");
        gs = &host.add_component<game::_Gamestart_>();
        for (int i = 0; i < 4; ++i) gs->cars.push_back(make("car" + std::to_string(i), false));
        gs->DriveCamera = make("DriveCamera", false);
        // Built active like the traffic, so a row that hides it can be told from a row that does
        // not touch it.
        gs->Planecamera = make("Planecamera", true);
        gs->car_btn = make("car_btn", false);
        gs->forklift_btn = make("forklift_btn", false);
        gs->plane_btn = make("plane_btn", false);
        gs->traffic = make("traffic", true);
        gs->controlchange = make("controlchange", false);
        h->end_batch();
    }
    // Joins the names of the objects whose own flag is on with single spaces, in map order; the
    // expected strings must be written in that order.
    std::string active_set() const {
        std::string s;
        for (auto& [n, x] : o)
            if (x->active_self()) s += (s.empty() ? "" : " ") + n;
        return s;
    }
    std::string log_lines() {
        std::string s;
        // Keeps the lines that begin with "this is" and joins them with a bar, so other log output
        // does not disturb the comparison.
        for (auto& e : h.log().entries())
            if (e.text.rfind("this is", 0) == 0) s += (s.empty() ? "" : "|") + e.text;
        return s;
    }
};

// Rows 3 and 7 show the plane and hide the traffic, while 5 and 9 hide the plane camera. Row 4
// ends with car0 but logs two lines, "this is two|this is five". Levels 10, 12 and -1 match no row
// and leave the objects as they were built.
TEST(Gamestart, RowsOfTheStoredLevel) {
    struct Case {
        int current_l;
        const char* active;
        const char* logs;
    };
    const Case cases[] = {
        {0, "DriveCamera Planecamera car0 car_btn traffic", "this is one"},
        {1, "DriveCamera Planecamera car1 car_btn traffic", "this is two"},
        {2, "DriveCamera Planecamera car0 car_btn traffic", "this is two"},
        {3, "Planecamera car2 plane_btn", "this is three"},
        {4, "DriveCamera Planecamera car0 car_btn traffic", "this is two|this is five"},
        {5, "DriveCamera car1 car_btn traffic", "this is two"},
        {6, "DriveCamera Planecamera car3 car_btn forklift_btn traffic", ""},
        {7, "Planecamera car2 plane_btn", "this is three"},
        {8, "DriveCamera Planecamera car3 car_btn forklift_btn traffic", ""},
        {9, "DriveCamera car1 car_btn traffic", "this is two"},
        {10, "Planecamera traffic", ""},
        {12, "Planecamera traffic", ""},
        {-1, "Planecamera traffic", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Current_L " + std::to_string(c.current_l));
        SetupRig r;
        r.build(c.current_l);
        EXPECT_EQ(r.active_set(), c.active);
        EXPECT_EQ(r.log_lines(), c.logs);
        EXPECT_EQ(r.gs->sselectedcar, 7);
    }
}

// Without the key the outcome equals that of Current_L 0 in the table above.
TEST(Gamestart, AbsentKeyIsLevelZeroAndControlChangeShowsItsObject) {
    SetupRig r;
    r.build(0, false);
    EXPECT_EQ(r.active_set(), "DriveCamera Planecamera car0 car_btn traffic");
    r.gs->control_change();
    EXPECT_TRUE(r.o["controlchange"]->active_self());
}

TEST(Gamestart, MissingVehicleEntryIsReported) {
    // Registered here because the expected message names the component as "_Gamestart_".
    game::register_types();
    engine::testing::Harness h;
    // Level 6 uses the vehicle at index 3, and this component's list is empty. The set-up must log
    // that and carry on to the camera, which is unset too.
    h->store().set_int(game::keys::Current_L, 6);
    h->begin_batch();
    auto& gs = h->create_object("GameStart").add_component<game::_Gamestart_>();
    h->end_batch();
    EXPECT_TRUE(h.log().contains("_Gamestart_ on 'GameStart': index 3 is outside 'cars'"));
    EXPECT_TRUE(h.log().contains("'DriveCamera' is not set"));
    (void)gs;
}

// Builds the theme component with materials and textures whose names follow one pattern, so the
// expected outcome can be worked out from a material's name.
struct ThemeRig {
    explicit ThemeRig(engine::testing::HarnessOptions o = {}) : h(o) {}
    engine::testing::Harness h;
    game::Change_Material* cm = nullptr;
    engine::RenderSettings* rs = nullptr;
    std::vector<engine::MaterialRef> mats;
    engine::Ref<SceneObject> snow;

    static std::shared_ptr<engine::Texture> tex(const std::string& n) {
        auto t = std::make_shared<engine::Texture>();
        t->name = n;
        return t;
    }
    // Starts with a texture name that no list contains, so an untouched material is easy to
    // recognise.
    static engine::MaterialRef mat(const std::string& n) {
        auto m = std::make_shared<engine::Material>();
        m->name = n;
        m->main_texture = "initial";
        return m;
    }

    void build(int level_no, bool snow_shown = false) {
        game::Main_Menu_Controller::levelNo(h.world()) = level_no;
        rs = &h.object("Render").add_component<engine::RenderSettings>();
        rs->skybox = mat("sky-initial");
        snow = &h.object("Snow");
        snow->set_active(snow_shown);
        // The host stays inactive while its fields are filled, so the theme is not applied to a
        // half-filled component; set_active(true) at the end lets it go.
        auto& host = h.inactive_object("Theme");
        cm = &host.add_component<game::Change_Material>();
        // Makes one material with its two theme textures and remembers it for the check. For
        // "road" these are "road0" and "road1", so theme 1 must leave "road1" on it.
        auto pair = [&](engine::MaterialRef& m, game::Change_Material::Textures& list, const std::string& n) {
            m = mat(n);
            mats.push_back(m);
            list = {tex(n + "0"), tex(n + "1")};
        };
        pair(cm->RoadMat_, cm->Roadtexlist, "road");
        pair(cm->GroundMat_, cm->Groundtexlist, "ground");
        pair(cm->MountainMat_, cm->Mountaintexlist, "mountain");
        pair(cm->Trees1Mat_, cm->Trees1texlist, "trees1");
        pair(cm->Trees2Mat_, cm->Trees2texlist, "trees2");
        pair(cm->Trees3Mat_, cm->Trees3texlist, "trees3");
        pair(cm->Trees4Mat_, cm->Trees4texlist, "trees4");
        pair(cm->Trees5Mat_, cm->Trees5texlist, "trees5");
        pair(cm->Trees6Mat_, cm->Trees6texlist, "trees6");
        pair(cm->boxMat, cm->BoxTextures, "box");
        pair(cm->planeMat, cm->planeTexture, "plane");
        cm->sky = {mat("sky0"), mat("sky1")};
        cm->pickupMaterial = mat("pickup");
        // Kept out of mats because the pickup's texture is drawn at random and does not follow the
        // level's parity.
        cm->pickupTextures = {tex("pick0"), tex("pick1"), tex("pick2")};
        cm->snow = snow;
        host.set_active(true);
        h.step();
    }
};

// Even levels take theme 0 and odd ones theme 1, up to level 14. Levels 15 and -1 lie outside and
// change nothing, though 15 is odd. Theme 1 turns the snow on.
TEST(Theme, ParityOfTheSelectedLevelPicksTexturesSkyAndSnow) {
    struct Case {
        int level_no;
        const char* suffix;  // null: unchanged
        bool snow_before, snow;
    };
    // Theme 0 never hides the snow: it stays as the scene has it.
    const Case cases[] = {{0, "0", false, false}, {1, "1", false, true},  {6, "0", true, true},
                          {13, "1", false, true}, {14, "0", false, false}, {15, nullptr, false, false},
                          {-1, nullptr, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level_no));
        ThemeRig r;
        r.build(c.level_no, c.snow_before);
        // The suffix is the theme's number, so "road" becomes "road1" at level 13; without a
        // suffix the first texture must still be there.
        for (auto& m : r.mats) EXPECT_EQ(m->main_texture, c.suffix ? m->name + c.suffix : "initial") << m->name;
        EXPECT_EQ(r.rs->skybox->name, c.suffix ? std::string("sky") + c.suffix : "sky-initial");
        EXPECT_EQ(r.snow->active_self(), c.snow);
    }
}

// Runs 40 fixed seeds and expects each of the three textures at least once. A single seed could
// only show that the index is in range.
TEST(Theme, PickupGetsOneOfItsTexturesAtRandom) {
    std::set<int> seen;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        engine::testing::HarnessOptions o;
        o.seed = seed;
        ThemeRig r(o);
        r.build(0);
        const int ind = r.cm->pickup_index();
        // ASSERT stops the test at a bad index, so it is not used in the comparison or put in the
        // set.
        ASSERT_GE(ind, 0);
        ASSERT_LT(ind, 3);
        EXPECT_EQ(r.cm->pickupMaterial->main_texture, "pick" + std::to_string(ind));
        seen.insert(ind);
    }
    EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
