// Scene files and button bindings reach the shell and menu behaviours by name: each
// type is registered with its fields and methods under the names the scenes use.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/schema.h"
#include "engine/testing/harness.h"
#include "game/register.h"

namespace {

// Only presence is checked here: a name that is registered but not listed goes unnoticed, so a
// newly registered field or method needs an entry in the table to be covered.
TEST(ShellRegistration, TypesFieldsAndMethodsByName) {
    engine::testing::Harness h;
    // Registration comes before the first lookup, because every check below reads what the
    // registry holds at that point.
    game::register_types();
    struct Row {
        const char* type;
        std::vector<const char*> fields;
        std::vector<const char*> methods;
        // Sequences have a lookup of their own: AsynchronousLoad is searched with sequence(),
        // while LoadingEnable on the same type is searched with method().
        std::vector<const char*> sequences;
    };
    // The strings are the names the scenes use, so spellings such as "precentage_lbl" and
    // "DestroydmobBanner_TopLeft" have to stay as they are. An empty list means that nothing is
    // checked for that kind of member.
    const std::vector<Row> rows = {
        {"Sound_Player",
         {"Sound", "hurt", "blast", "mainmenusoundd", "gameplaysoundd", "LH_Sound", "G_Sound", "Btn_Sound",
          "Levelfail_Sound", "coinsound", "fuelsound", "LevelComplete_Sound", "audios2"},
         {"Play_Sound", "Hurt_Play", "Blast_Play", "LH_Play", "Button_Play", "Coin_Play", "fuel_Play",
          "Level_Fail_Play", "Level_Complete_Play", "MainMenusound", "MainMenustop", "Gameplaysound", "Game_Play"},
         {}},
        {"startdelay", {}, {"delay"}, {}},
        {"Loading", {"loadingImg", "precentage_lbl"}, {"LoadingEnable"}, {"AsynchronousLoad"}},
        {"Loadingstart", {"loadingImg", "SceneName", "precentage_lbl"}, {"LoadingEnable"}, {"AsynchronousLoad"}},
        {"Loadingstart2", {"loadingImg", "SceneName", "precentage_lbl"}, {"LoadingEnable"}, {"AsynchronousLoad"}},
        {"LoadExample", {}, {"LoadExampleLevel"}, {}},
        {"AdsManager",
         {"AdmobAppID", "AdmobBannerID1", "AdmobBannerID2", "AdmobBannerID3", "AdmobBannerID4", "AdmobIntersID",
          "myAdmobRewardedID", "VideoNetID", "placementId"},
         {"InitializeAds", "ShowBanner_TopLeft", "HideAdmobBanner_BottomRight", "DestroydmobBanner_TopLeft",
          "DestroyAdmobBanner_BottomRight", "ShowAdmobInterstitial", "ShowAdmobRewardVideo", "ShowVideoNetInterstitial",
          "ShowVideoNetRewardedVideo", "Show_Admob_VideoNet", "Show_VideoNet_Admob", "ShowRewardVideo_VideoNet_Admob",
          "HandleShowResult"},
         {}},
        {"InitializeAdsManager",
         {"AdmobAppID", "TopBannerLeftID", "TopBannerRightID", "BottomBannerLeftID", "BottomBannerRightID",
          "AdmobIntersID", "AdmobRewardedID", "VideoNetID"},
         {},
         {}},
        {"Main_Menu_Controller",
         {"Panels", "Missions", "Levels", "Sound_Btns", "Music_Btns", "Cash", "AimS", "SoundArray", "MusicArray",
          "StoreAppDetailsURL", "DeveloperPageURL", "PrivacyPolicyURL", "PromoGameAURL", "PromoGameBURL"},
         {"MainMenu_Play", "ModeSelection_Play", "MissionSelection_Play", "LevelSelection_Play", "Back_Btn",
          "SS_Back_Btn", "Sound_Btn", "Aim_Sensitvity", "Exit_Yes_Btn", "Rate_Us", "PromoGameB", "DelayForAd"},
         {}},
    };
    for (const Row& r : rows) {
        const engine::TypeInfo* info = engine::TypeRegistry::instance().find(std::string_view(r.type));
        // A missing type ends the whole test, since the following lines dereference info. The
        // member checks use EXPECT, so one run reports all missing names of a type, for example
        // "Loading.loadingImg".
        ASSERT_NE(info, nullptr) << r.type;
        EXPECT_TRUE(info->create) << r.type;
        for (const char* f : r.fields) EXPECT_NE(info->field(f), nullptr) << r.type << "." << f;
        for (const char* m : r.methods) EXPECT_NE(info->method(m), nullptr) << r.type << "." << m;
        for (const char* q : r.sequences) EXPECT_NE(info->sequence(q), nullptr) << r.type << "." << q;
    }
    // The loop has already asserted that "Loading" exists, so the pointer can be dereferenced.
    // This absence needs its own check because the rows can only prove presence; Loadingstart and
    // Loadingstart2 do list SceneName.
    const engine::TypeInfo* loading = engine::TypeRegistry::instance().find(std::string_view("Loading"));
    EXPECT_EQ(loading->field("SceneName"), nullptr) << "Loading's target is fixed";
}

}  // namespace
