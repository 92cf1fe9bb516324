// Every scene of the build list loads cleanly, every button calls a method its target
// has, and the splash and menu scenes hold what their behaviours expect.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <typeindex>

#include "content_support.h"
#include "engine/core/type_info.h"
#include "engine/media/audio.h"
#include "engine/ui/ui.h"
#include "game/menu/Main_Menu_Controller.h"
#include "game/menu/MenuCam.h"
#include "game/menu/MenuPark.h"
#include "game/presentation/Waypoint.h"
#include "game/presentation/WaypointMover.h"
#include "game/presentation/WaypointsHolder.h"
#include "game/shell/InitializeAdsManager.h"
#include "game/shell/Loading.h"
#include "game/shell/Sound_Player.h"
#include "game/shell/startdelay.h"
#include "tools/validate.h"

using namespace content_test;
using engine::SceneObject;

namespace {

// The names in the build list double as file names: the tests below load each as name plus
// ".json", so renaming a scene means changing the list, its file and this expectation together.
TEST(SceneList, SplashMenuAndGameplayInBuildOrder) {
    // Vector equality covers order and length as well as names, so an added, dropped or moved
    // scene fails here.
    EXPECT_EQ(build_list(), (std::vector<std::string>{"splash", "mainmenu", "gameplay"}));
}

TEST(SceneFiles, EverySceneOnTheListLoadsWithoutFaults) {
    for (const std::string& name : build_list()) {
        SCOPED_TRACE(name);
        auto s = load_scene(name + ".json");
        // ASSERT leaves the whole test, so the scenes after an unusable one are not looked at in
        // that run.
        ASSERT_TRUE(s->usable);
        // Each fault becomes a failure of its own and the loop goes on, so one run lists them all
        // with the scene's name from the trace.
        for (auto& f : s->faults) ADD_FAILURE() << f.text();
        // A nearly empty scene can load without a single fault; at least 11 ids are needed to
        // pass.
        EXPECT_GT(s->ids.size(), 10u);
    }
}

TEST(SceneFiles, EveryPrefabAndSceneValidates) {
    namespace fs = std::filesystem;
    // Paths are gathered before any is validated, so that the count can be checked first.
    std::vector<std::string> files;
    // directory_iterator does not go into subfolders: a file has to lie directly in one of these
    // two to be picked up. build.json is left out by name.
    for (const char* dir : {"/prefabs", "/scenes"})
        for (auto& e : fs::directory_iterator(content_root() + dir))
            if (e.path().extension() == ".json" && e.path().filename() != "build.json") files.push_back(e.path().string());
    // With no files the loop below would pass without checking anything; this floor of 21 rules
    // that out.
    ASSERT_GT(files.size(), 20u);
    // validate_file gives back one line per problem, so a file passes when its list is empty.
    for (auto& f : files)
        for (auto& line : tools::validate_file(f, content_root())) ADD_FAILURE() << line;
}

// A binding names a method of its target with the argument kind the method takes.
void check_bindings(const LoadedScene& s, const std::vector<engine::Binding>& list, const std::string& where,
                    bool slider) {
    // A missing target or method is reported and skipped with continue, so one bad binding does
    // not hide the ones after it.
    for (auto& b : list) {
        engine::Behaviour* t = b.target.get();
        if (!t) {
            ADD_FAILURE() << where << ": binding \"" << b.method << "\" has no target";
            continue;
        }
        // typeid is applied to the object, not the pointer, so the registry is asked for the
        // target's actual class rather than for Behaviour.
        const engine::TypeInfo* info = engine::TypeRegistry::instance().find(std::type_index(typeid(*t)));
        // In a helper, ASSERT returns from the helper alone: the rest of this list is skipped, but
        // the calling test goes on to its next button or slider.
        ASSERT_NE(info, nullptr) << where;
        const engine::MethodInfo* m = info->method(b.method);
        if (!m) {
            ADD_FAILURE() << where << ": " << info->name << " has no method \"" << b.method << "\"";
            continue;
        }
        if (slider) continue;  // a slider passes its value; no-argument handlers ignore it
        // Turns the type the binding's argument currently holds into the matching ArgKind: a held
        // 3 gives Int, a held 3.0f gives Float, and a type not listed gives None.
        engine::ArgKind given = std::visit([](auto&& x) {
            using X = std::decay_t<decltype(x)>;
            // is_same_v matches exact types with no conversion, so a bool is not mistaken for an
            // int. X has to be the decayed type because the lambda's parameter is a reference.
            if constexpr (std::is_same_v<X, int>) return engine::ArgKind::Int;
            else if constexpr (std::is_same_v<X, float>) return engine::ArgKind::Float;
            else if constexpr (std::is_same_v<X, std::string>) return engine::ArgKind::String;
            else if constexpr (std::is_same_v<X, bool>) return engine::ArgKind::Bool;
            else return engine::ArgKind::None;
        }, b.arg);
        // The kinds must be equal, not just convertible: an int given to a method that takes a
        // float fails. The casts make a mismatch print as two numbers.
        EXPECT_EQ(static_cast<int>(m->arg), static_cast<int>(given)) << where << ": " << b.method << " argument";
    }
    (void)s;
}

TEST(SceneFiles, EveryButtonAndSliderCallsAMethodItsTargetHas) {
    for (const std::string& name : build_list()) {
        auto s = load_scene(name + ".json");
        // Counts click and press bindings of buttons. Release and slider bindings are checked but
        // not added, so they cannot help a scene over the minimum below.
        int bindings = 0;
        for (auto* b : s->all<engine::Button>()) {
            std::string where = name + ": button \"" + b->scene_object().name + "\"";
            check_bindings(*s, b->on_click, where, false);
            check_bindings(*s, b->on_press, where, false);
            check_bindings(*s, b->on_release, where, false);
            bindings += static_cast<int>(b->on_click.size() + b->on_press.size());
        }
        for (auto* sl : s->all<engine::Slider>())
            check_bindings(*s, sl->on_value_changed, name + ": slider \"" + sl->scene_object().name + "\"", true);
        // The checks above find nothing wrong in a scene without bindings, so the menu and
        // gameplay must have at least six. The splash scene is exempt.
        if (name != "splash") {
            EXPECT_GT(bindings, 5) << name;
        }
    }
}

TEST(Splash, LoadsTheMenuAndStartsTheAudioDirectorAndAds) {
    auto s = load_scene("splash.json");
    EXPECT_NE(s->first<game::startdelay>(), nullptr);
    auto* sp = s->first<game::Sound_Player>();
    ASSERT_NE(sp, nullptr);
    // The list holds addresses, so the loop tests the player's own fields and not copies of them.
    for (const engine::ClipRef* c : {&sp->Sound, &sp->hurt, &sp->blast, &sp->mainmenusoundd, &sp->gameplaysoundd,
                                     &sp->LH_Sound, &sp->G_Sound, &sp->Btn_Sound, &sp->Levelfail_Sound, &sp->coinsound,
                                     &sp->fuelsound})
        EXPECT_TRUE(*c);
    // Element 0 is never chosen: at least two jingles.
    EXPECT_GE(sp->LevelComplete_Sound.size(), 2u);
    // Entry 0 has to be a valid clip too, even though it is not played.
    for (auto& c : sp->LevelComplete_Sound) EXPECT_TRUE(c);
    EXPECT_NE(sp->scene_object().get_component<engine::AudioSource>(), nullptr) << "the effects source";
    ASSERT_TRUE(sp->audios2);
    // Compares the objects that own the two components: a second source on the player's own object
    // would not pass.
    EXPECT_NE(&sp->audios2->scene_object(), &sp->scene_object()) << "music and effects need two sources";

    auto* ads = s->first<game::InitializeAdsManager>();
    ASSERT_NE(ads, nullptr);
    for (const std::string* id : {&ads->AdmobAppID, &ads->TopBannerLeftID, &ads->TopBannerRightID, &ads->BottomBannerLeftID,
                                  &ads->BottomBannerRightID, &ads->AdmobIntersID, &ads->AdmobRewardedID, &ads->VideoNetID})
        EXPECT_FALSE(id->empty());
}

// The panel a button sits in: the entry of Panels that is its ancestor (-1: none).
int panel_of(const game::Main_Menu_Controller& c, const SceneObject& o) {
    // Gives the index of the first entry that holds the object; empty entries are passed over. The
    // result is the same number the menu's handlers use for a panel, which is why tests can
    // compare it with a button's argument.
    for (size_t i = 0; i < c.Panels.size(); ++i)
        if (c.Panels[i] && is_under(o, *c.Panels[i])) return static_cast<int>(i);
    return -1;
}

TEST(MainMenu, ControllerHasEveryPanelAndButtonItExpects) {
    auto s = load_scene("mainmenu.json");
    auto* c = s->first<game::Main_Menu_Controller>();
    ASSERT_NE(c, nullptr);
    SceneObject& self = c->scene_object();
    EXPECT_NE(self.get_component<engine::CanvasScaler>(), nullptr);
    EXPECT_NE(self.get_component<engine::AudioSource>(), nullptr);

    // Has to be an ASSERT: the loop and the checks below index up to 7.
    ASSERT_EQ(c->Panels.size(), 8u);
    std::set<SceneObject*> distinct;
    for (size_t i = 0; i < 8; ++i) {
        ASSERT_TRUE(c->Panels[i]) << "panel " << i;
        distinct.insert(c->Panels[i].get());
        // Compares each panel's own flag with i == 1, so the test fails both when home is off and
        // when another panel is on.
        EXPECT_EQ(c->Panels[i]->active_self(), i == 1) << "only home shows at start; panel " << i;
    }
    // The same object put in two slots would leave fewer than eight in the set.
    EXPECT_EQ(distinct.size(), 8u);
    EXPECT_NE(c->Panels[5]->get_component<game::Loading>(), nullptr) << "the loading panel loads gameplay";

    ASSERT_EQ(c->Missions.size(), 6u);
    for (auto& m : c->Missions) {
        ASSERT_TRUE(m);
        // Each mission entry must sit under panel 7, at whatever depth.
        EXPECT_EQ(panel_of(*c, *m), 7) << m->name;
    }
    ASSERT_GE(c->Levels.size(), 15u);
    // k is both the position in Levels and the level number its button must pass on.
    for (size_t k = 0; k < c->Levels.size(); ++k) {
        SceneObject* b = c->Levels[k].get();
        ASSERT_TRUE(b);
        auto* button = b->get_component<engine::Button>();
        ASSERT_NE(button, nullptr);
        EXPECT_NE(b->get_component<engine::Image>(), nullptr);
        ASSERT_NE(b->child(1), nullptr) << "lock overlay of level " << k;
        EXPECT_NE(b->child(1)->get_component<engine::Image>(), nullptr);
        // Exactly one binding makes on_click[0] below valid and means a click cannot start two
        // things.
        ASSERT_EQ(button->on_click.size(), 1u);
        EXPECT_EQ(button->on_click[0].method, "LevelSelection_Play");
        // The button at index 3 must pass 3, so reordering Levels without changing the arguments
        // fails here. std::get throws if the argument is not an int, which gtest reports as a
        // failure.
        EXPECT_EQ(std::get<int>(button->on_click[0].arg), static_cast<int>(k));
        EXPECT_EQ(panel_of(*c, *b), 4);
    }
    // Each list is a pair: entry 0 is showing when the scene starts and entry 1 is hidden.
    for (auto* list : {&c->Sound_Btns, &c->Music_Btns}) {
        ASSERT_EQ(list->size(), 2u);
        EXPECT_TRUE((*list)[0]->active_self());
        EXPECT_FALSE((*list)[1]->active_self());
    }
    for (auto* pips : {&c->SoundArray, &c->MusicArray}) {
        ASSERT_EQ(pips->size(), 10u);
        for (auto& p : *pips) EXPECT_TRUE(p);
    }
    ASSERT_FALSE(c->Cash.empty());
    for (auto& t : c->Cash) EXPECT_TRUE(t);
    EXPECT_TRUE(c->AimS);
}

TEST(MainMenu, ButtonArgumentsMatchTheirPanels) {
    auto s = load_scene("mainmenu.json");
    auto* c = s->first<game::Main_Menu_Controller>();
    ASSERT_NE(c, nullptr);
    // Sets, so several buttons may pass the same mode or mission; what counts is which values
    // occur.
    std::set<int> modes, missions;
    std::set<std::string> handlers;
    for (auto* b : s->all<engine::Button>()) {
        for (auto& bd : b->on_click) {
            // Gathers click handlers only. A method bound just to press or release would be
            // missing from the list checked at the end.
            handlers.insert(bd.method);
            if (bd.method == "Back_Btn") {
                // Back_Btn(v) hides panel v: the button must sit in panel v.
                EXPECT_EQ(panel_of(*c, b->scene_object()), std::get<int>(bd.arg)) << b->scene_object().name;
            } else if (bd.method == "ModeSelection_Play") {
                modes.insert(std::get<int>(bd.arg));
                EXPECT_EQ(panel_of(*c, b->scene_object()), 2);
            } else if (bd.method == "MissionSelection_Play") {
                missions.insert(std::get<int>(bd.arg));
            }
        }
    }
    // Set equality works both ways: a mode without a button fails, and so does a button with a
    // mode outside 0 to 2.
    EXPECT_EQ(modes, (std::set<int>{0, 1, 2}));
    // Mission 0 plays indices 0-14 and mission 1 10-24; the replay missions 2-5 of the
    // other two modes play 0-14 again.
    EXPECT_EQ(missions, (std::set<int>{0, 1, 2, 3, 4, 5}));
    // Each handler must be on at least one button's click, whichever button that is.
    for (const char* h : {"MainMenu_Play", "Settings_Btn", "SS_Back_Btn", "Exit_Btn", "Exit_No_Btn", "Exit_Yes_Btn",
                          "SoundInc", "SoundDec", "MusicInc", "MusicDec", "Sound_Btn", "Music_Btn", "Rate_Us",
                          "More_Games", "Privacy_Policy", "PromoGameA", "PromoGameB", "backtomenu", "WeaponSelection_Play"})
        EXPECT_TRUE(handlers.count(h)) << h;
}

TEST(MainMenu, ShowcaseLoopHasWhatMenuParkAndMenuCamNeed) {
    auto s = load_scene("mainmenu.json");
    auto* park = s->first<game::MenuPark>();
    ASSERT_NE(park, nullptr);
    auto* park_zone = park->scene_object().get_component<engine::BoxCollider>();
    ASSERT_TRUE(park_zone && park_zone->is_trigger);

    // Only copies of the template drive: the template itself never runs.
    ASSERT_TRUE(park->truck);
    SceneObject& tmpl = *park->truck;
    EXPECT_FALSE(shown_below(tmpl, nullptr)) << "the truck template (or a parent) must start inactive";
    // Read with the check before it: the template's own flag is on and yet it must not be showing,
    // so it has to be hidden by a parent.
    EXPECT_TRUE(tmpl.active_self()) << "its copies are made active";
    EXPECT_EQ(tmpl.tag, "Truck");
    EXPECT_NE(tmpl.get_component<engine::BoxCollider>(), nullptr);
    auto* walker = tmpl.get_component<game::WaypointMover>();
    ASSERT_NE(walker, nullptr);
    ASSERT_TRUE(walker->waypointsHolder);
    ASSERT_TRUE(walker->soldier) << "the rider shown once a soldier boards";
    EXPECT_TRUE(is_under(*walker->soldier, tmpl));
    auto wps = walker->waypointsHolder->scene_object().get_components_in_children<game::Waypoint>(true);
    // Guarantees that index 9, used here and for the cameras below, exists and has at least one
    // waypoint after it to drive on to.
    ASSERT_GE(wps.size(), 11u);
    // The truck stops at waypoint 9: it must lie in the parking volume.
    EXPECT_TRUE(footprint(*park_zone).contains(wps[9]->transform().position()));

    // Soldiers start where their markers are, walk only when told, and walk into the volume.
    ASSERT_FALSE(park->soldier.empty());
    // soldier and soldierPositions are matched by index, so they must be equally long before the
    // loop reads both.
    ASSERT_EQ(park->soldier.size(), park->soldierPositions.size());
    for (size_t i = 0; i < park->soldier.size(); ++i) {
        SceneObject& so = *park->soldier[i];
        EXPECT_EQ(so.tag, "armyman");
        auto* w = so.get_component<game::WaypointMover>();
        ASSERT_NE(w, nullptr);
        // The walker must be disabled in the scene file, or the soldier would set off before being
        // told.
        EXPECT_FALSE(w->enabled());
        ASSERT_TRUE(w->waypointsHolder);
        auto path = w->waypointsHolder->scene_object().get_components_in_children<game::Waypoint>(true);
        ASSERT_GE(path.size(), 2u);
        // The last waypoint is where the walk ends, so that is the one that must lie in the
        // parking volume.
        EXPECT_TRUE(footprint(*park_zone).contains(path.back()->transform().position())) << so.name;
        EXPECT_LT(glm::distance(so.transform().position(), park->soldierPositions[i]->transform().position()), 0.01f);
    }

    // Camera switches after the parking spot; "Cube (5)" restarts the loop.
    ASSERT_FALSE(park->myCam.empty());
    // Camera 0 is on at the start and the others are off.
    for (size_t i = 0; i < park->myCam.size(); ++i) EXPECT_EQ(park->myCam[i]->active_self(), i == 0);
    bool restart = false;
    float park_x = wps[9]->transform().position().x;
    for (auto* cam : s->all<game::MenuCam>()) {
        EXPECT_TRUE(cam->pre && cam->post);
        EXPECT_EQ(cam->GoAgain.get(), park);
        // x0 is the low x edge of the camera's collider. With the parking waypoint at x = 10, it
        // must lie beyond x = 14, so a truck still coming from lower x has not touched it when it
        // stops.
        EXPECT_GT(footprint(*cam->scene_object().get_component<engine::Collider>()).x0, park_x + 4)
            << cam->scene_object().name << " must not be crossed on the way in";
        // Stays true once a match is found, whatever order the cameras come in.
        restart = restart || cam->scene_object().name == "Cube (5)";
    }
    EXPECT_TRUE(restart);
}

}  // namespace
