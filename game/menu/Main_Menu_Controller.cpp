/*
 * Runs the main menu by switching panels on and off and by writing the player's choices to the
 * store, which also carries them to the level scene. Choosing a level records it in the store and
 * in the static level number, and a delayed call then brings up the loading panel. Start applies
 * stored volumes and switches and can go straight into a level when the store asks for it. Scene
 * arrays are reached mostly through checked lookups that log a missing entry once and carry on, so
 * a partly filled menu still works.
 */
#include "game/menu/Main_Menu_Controller.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/media/audio.h"
#include "game/shell/AdsManager.h"
#include "game/shell/Keys.h"
#include "game/shell/Sound_Player.h"

namespace game {

namespace {
// These are positions in the Panels array, so reordering that array in the scene breaks the
// navigation. Index 3 has no constant, but Back_Btn can still reach it by arithmetic.
constexpr int kPanelExit = 0, kPanelHome = 1, kPanelMode = 2, kPanelLevels = 4, kPanelLoading = 5,
              kPanelSettings = 6, kPanelMissionOverlay = 7;
// Volumes are stored as whole steps from 0 to 10 and divided by 10 for the audio sources, so step
// 7 plays at 0.7.
constexpr int kMaxStep = 10;
}  // namespace

// Returns a reference into storage held by the world, so callers can assign through it and the
// value does not go away with this component.
int& Main_Menu_Controller::levelNo(engine::World& world) { return world.statics<Statics>().levelNo; }

// Publishes fields and methods under string names. DelayForAd is listed although it is private,
// because LevelSelection_Play schedules it by that name; the two strings must stay the same.
void Main_Menu_Controller::describe(engine::Schema<Main_Menu_Controller>& s) {
    using C = Main_Menu_Controller;
    s.field("Panels", &C::Panels)
        .field("Missions", &C::Missions)
        .field("Levels", &C::Levels)
        .field("Sound_Btns", &C::Sound_Btns)
        .field("Music_Btns", &C::Music_Btns)
        .field("Cash", &C::Cash)
        .field("AimS", &C::AimS)
        .field("SoundArray", &C::SoundArray)
        .field("MusicArray", &C::MusicArray)
        .field("StoreAppDetailsURL", &C::StoreAppDetailsURL)
        .field("DeveloperPageURL", &C::DeveloperPageURL)
        .field("PrivacyPolicyURL", &C::PrivacyPolicyURL)
        .field("PromoGameAURL", &C::PromoGameAURL)
        .field("PromoGameBURL", &C::PromoGameBURL)
        .method("MainMenu_Play", &C::MainMenu_Play)
        .method("ModeSelection_Play", &C::ModeSelection_Play)
        .method("MissionSelection_Play", &C::MissionSelection_Play)
        .method("LevelSelection_Play", &C::LevelSelection_Play)
        .method("WeaponSelection_Play", &C::WeaponSelection_Play)
        .method("Weapons_PlayButton", &C::Weapons_PlayButton)
        .method("Disable_ALL_PANELS", &C::Disable_ALL_PANELS)
        .method("Back_Btn", &C::Back_Btn)
        .method("backtomenu", &C::backtomenu)
        .method("Settings_Btn", &C::Settings_Btn)
        .method("SS_Back_Btn", &C::SS_Back_Btn)
        .method("SoundInc", &C::SoundInc)
        .method("SoundDec", &C::SoundDec)
        .method("MusicInc", &C::MusicInc)
        .method("MusicDec", &C::MusicDec)
        .method("Sound_Btn", &C::Sound_Btn)
        .method("Music_Btn", &C::Music_Btn)
        .method("Aim_Sensitvity", &C::Aim_Sensitvity)
        .method("Exit_Btn", &C::Exit_Btn)
        .method("Exit_No_Btn", &C::Exit_No_Btn)
        .method("Exit_Yes_Btn", &C::Exit_Yes_Btn)
        .method("Rate_Us", &C::Rate_Us)
        .method("More_Games", &C::More_Games)
        .method("Privacy_Policy", &C::Privacy_Policy)
        .method("PromoGameA", &C::PromoGameA)
        .method("PromoGameB", &C::PromoGameB)
        .method("DelayForAd", &C::DelayForAd);
}

// ---- helpers ----

void Main_Menu_Controller::report(const std::string& key, const std::string& message) {
    // The insert fails for a key already seen, so each fault is logged once in this component's
    // lifetime, however often a button is pressed.
    if (!reported_.insert(key).second) return;
    world()->log().error("Main_Menu_Controller on \"" + scene_object().name + "\": " + message);
}

engine::SceneObject* Main_Menu_Controller::entry(const std::vector<engine::Ref<engine::SceneObject>>& list,
                                                 const char* field, int index) {
    // Negative indices are caught here too: Back_Btn(0) asks for panel -1, which ends as a logged
    // error and not as a bad access.
    if (index < 0 || index >= static_cast<int>(list.size())) {
        report(std::string(field) + "#" + std::to_string(index),
               std::string(field) + " has no entry " + std::to_string(index) + " (" + std::to_string(list.size()) +
                   " set); skipped");
        return nullptr;
    }
    engine::SceneObject* o = list[static_cast<size_t>(index)].get();
    if (!o)
        report(std::string(field) + "#" + std::to_string(index),
               std::string(field) + " entry " + std::to_string(index) + " is not set; skipped");
    return o;
}

void Main_Menu_Controller::set_entry(const std::vector<engine::Ref<engine::SceneObject>>& list, const char* field,
                                     int index, bool active) {
    if (engine::SceneObject* o = entry(list, field, index)) o->set_active(active);
}

void Main_Menu_Controller::set_panel(int index, bool active) { set_entry(Panels, "Panels", index, active); }

void Main_Menu_Controller::Disable_ALL_PANELS() {
    // Unset entries are passed over without a report, unlike in set_panel, because here nobody
    // asked for a particular panel.
    for (auto& p : Panels)
        if (p) p->set_active(false);
}

void Main_Menu_Controller::set_match_mode(engine::ScreenMatchMode mode) {
    // The scaler is looked up on this component's own object, so the menu controller has to sit on
    // the canvas object.
    if (auto* scaler = scene_object().get_component<engine::CanvasScaler>())
        scaler->screen_match_mode = mode;
    else
        report("CanvasScaler", "no CanvasScaler on the object; the screen match mode is left alone");
}

void Main_Menu_Controller::Play_Sound() {
    if (Sound_Player* sp = Sound_Player::Instance(*world()))
        sp->Play_Sound();
    else
        report("Sound_Player", "no Sound_Player is alive; the menu plays no click sound");
}

// Returns null both for a missing entry and for an entry without a Button, each reported under its
// own key; callers must test the result.
engine::Button* Main_Menu_Controller::level_button(int k) {
    engine::SceneObject* o = entry(Levels, "Levels", k);
    if (!o) return nullptr;
    auto* b = o->get_component<engine::Button>();
    if (!b) report("Levels#" + std::to_string(k) + ".Button", "Levels entry " + std::to_string(k) + " (\"" + o->name + "\") has no Button");
    return b;
}

engine::Image* Main_Menu_Controller::level_image(int k) {
    engine::SceneObject* o = entry(Levels, "Levels", k);
    if (!o) return nullptr;
    auto* img = o->get_component<engine::Image>();
    if (!img) report("Levels#" + std::to_string(k) + ".Image", "Levels entry " + std::to_string(k) + " (\"" + o->name + "\") has no Image");
    return img;
}

engine::SceneObject* Main_Menu_Controller::level_lock(int k) {
    engine::SceneObject* o = entry(Levels, "Levels", k);
    if (!o) return nullptr;
    engine::SceneObject* lock = o->child(1);
    if (!lock)
        report("Levels#" + std::to_string(k) + ".lock",
               "Levels entry " + std::to_string(k) + " (\"" + o->name + "\") has no child 1 (the lock overlay)");
    return lock;
}

void Main_Menu_Controller::open_page(const std::string& url, const char* field) {
    // This error bypasses the once-only report, so every failed attempt is logged. The message
    // names the field and not the address.
    if (!world()->platform().open_url(url, world()->log()))
        world()->log().error("Main_Menu_Controller on \"" + scene_object().name + "\": " + field + " could not be opened");
}

// ---- scene start and every frame ----

void Main_Menu_Controller::start() {
    engine::Store& store = world()->store();
    // The clock belongs to the world and not to this scene, so a time scale set by an earlier
    // scene is put back to normal here.
    world()->clock().time_scale = 1.0f;
    store.set_int(keys::Missions, 0);
    // A one-shot flag: when it is 1 the menu opens on mode selection, and clearing it lets the
    // next start show the scene's own first panel.
    if (store.get_int(keys::Level_Played, 0) == 1) {
        MainMenu_Play();
        store.set_int(keys::Level_Played, 0);
    }
    store.set_int(keys::Missions, 2);
    // Besides drawing the pips, these two calls set the source volumes from the store, before any
    // menu music is started below.
    DisableAllSoundImage();
    DisableAllMusicImage();
    // With this flag set, the menu goes on to the stored level without a button press.
    // LevelSelection_Play clears the flag, so it works once.
    if (store.get_int(keys::Gameplay, 0) == 1) LevelSelection_Play(store.get_int(keys::Current_L, 0));
    if (Sound_Player* sp = Sound_Player::Instance(*world())) {
        sp->MainMenusound();
        if (auto* music = sp->music_source()) music->stop();
    } else {
        report("Sound_Player", "no Sound_Player is alive; the menu plays no music or click sound");
    }
    // Must follow the MainMenusound call above: when music is stored as off, this stops what that
    // call has just started.
    restore_switches();
}

// A game started again shows and plays the switches and the slider as the player left
// them; a key never stored leaves the look the scene gave.
void Main_Menu_Controller::restore_switches() {
    engine::Store& store = world()->store();
    // The key test separates "never stored" from "stored as on". Without it the default of 1 would
    // force the on face over the look set in the scene.
    if (store.has_key(keys::Sound)) {
        const bool on = store.get_int(keys::Sound, 1) == 1;
        if (!on)
            if (auto* own = scene_object().get_component<engine::AudioSource>()) own->stop();
        show_switch(Sound_Btns, "Sound_Btns", on);
    }
    if (store.has_key(keys::Music)) {
        const bool on = store.get_int(keys::Music, 1) == 1;
        if (!on) stop_menu_music();
        show_switch(Music_Btns, "Music_Btns", on);
    }
    if (AimS && store.has_key(keys::Aim_S)) AimS->set_value_silently(store.get_float(keys::Aim_S, 0.0f));
}

void Main_Menu_Controller::show_switch(const std::vector<engine::Ref<engine::SceneObject>>& faces, const char* field,
                                       bool on) {
    // Exactly one of the two faces ends up active, provided that both entries are set.
    set_entry(faces, field, 1, !on);
    set_entry(faces, field, 0, on);
}

// The menu's music loops on the director's effects source (clicks mix over it).
void Main_Menu_Controller::stop_menu_music() {
    if (Sound_Player* sp = Sound_Player::Instance(*world()))
        if (auto* fx = sp->effects_source()) fx->stop();
}

void Main_Menu_Controller::update() {
    // Read from the store every frame, so a change to the earnings shows without anyone notifying
    // the menu.
    const std::string cash = std::to_string(world()->store().get_int(keys::TotalEarning, 0));
    for (auto& label : Cash)
        if (label) label->text = cash;
}

// ---- navigation ----

void Main_Menu_Controller::MainMenu_Play() {
    Disable_ALL_PANELS();
    set_panel(kPanelMode, true);
    Play_Sound();
    // Every button is closed first because UnlockLevels only opens buttons. Level 0 is then opened
    // by hand, as no stored flag covers it.
    for (int k = 0; k < static_cast<int>(Levels.size()); ++k)
        if (auto* b = level_button(k)) b->interactable = false;
    if (auto* b = level_button(0)) b->interactable = true;
    if (auto* img = level_image(0)) img->color = engine::Color{1, 1, 1, 1};
    UnlockLevels();
    set_match_mode(engine::ScreenMatchMode::Expand);
}

// A finished level opens the one after it: flag k set to 1 makes button k + 1 usable, whitens its
// image and hides its lock. Flags 0 to 13 therefore cover buttons 1 to 14. With flags 0 and 1 set,
// buttons 1 and 2 open and button 3 stays as it was.
void Main_Menu_Controller::UnlockLevels() {
    engine::Store& store = world()->store();
    for (int k = 0; k <= 13; ++k) {
        if (store.get_int(keys::lv(k), 0) != 1) continue;
        if (auto* b = level_button(k + 1)) b->interactable = true;
        if (auto* img = level_image(k + 1)) img->color = engine::Color{1, 1, 1, 1};
        if (auto* lock = level_lock(k + 1)) lock->set_active(false);
    }
}

void Main_Menu_Controller::ModeSelection_Play(int P) {
    Disable_ALL_PANELS();
    set_panel(kPanelMode, true);
    // Any other value of P shows the mode panel alone and leaves the mission buttons as they are.
    if (P >= 0 && P <= 2) {
        set_panel(kPanelMissionOverlay, true);
        // Integer division pairs the six buttons by mode: P = 1 shows buttons 2 and 3 and hides
        // the other four.
        for (int i = 0; i < 6; ++i) set_entry(Missions, "Missions", i, i / 2 == P);
    }
    Play_Sound();
}

// Uses a different unlock rule from UnlockLevels: one stored number per mission gives the highest
// open level index. The buttons are shared by all missions, so each is locked again before the
// open ones are released.
void Main_Menu_Controller::MissionSelection_Play(int M) {
    engine::Store& store = world()->store();
    store.set_int(keys::Current_M, M);
    Disable_ALL_PANELS();
    set_panel(kPanelLevels, true);
    for (int k = 0; k < static_cast<int>(Levels.size()); ++k) {
        if (auto* b = level_button(k)) b->interactable = false;
        if (auto* lock = level_lock(k)) lock->set_active(true);
    }
    const std::string key = keys::levels_of_mission(M);
    // The bound is inclusive, so level 0 is open even when nothing is stored, and a stored 3 opens
    // buttons 0 to 3.
    for (int k = 0; k <= store.get_int(key, 0); ++k) {
        if (k >= static_cast<int>(Levels.size())) {
            entry(Levels, "Levels", k);  // one error, then stop: there are no more buttons
            break;
        }
        if (auto* b = level_button(k)) b->interactable = true;
        if (auto* lock = level_lock(k)) lock->set_active(false);
    }
    Play_Sound();
}

// Records the choice but does not show the loading panel yet: the level panel stays up for two
// seconds until DelayForAd replaces it.
void Main_Menu_Controller::LevelSelection_Play(int L) {
    engine::Store& store = world()->store();
    // Cleared so that the next menu start does not jump into a level again.
    store.set_int(keys::Gameplay, 0);
    levelNo(*world()) = L;
    // The static number and this key are written together and must agree, since _Gamestart_ picks
    // the vehicle and camera from the key.
    store.set_int(keys::Current_L, L);
    Disable_ALL_PANELS();
    set_panel(kPanelLevels, true);
    L_No = L;
    Play_Sound();
    store.set_int(keys::Levels, L_No);
    invoke("DelayForAd", 2.0f);
    AdsManager& ads = AdsManager::Instance(*world());
    ads.HideAdmobBanner_TopLeft();
    ads.HideAdmobBanner_TopRight();
}

// Second half of choosing a level. It brings back the two top banners that LevelSelection_Play
// hid, adds the bottom pair and asks for an interstitial over the loading panel.
void Main_Menu_Controller::DelayForAd() {
    Disable_ALL_PANELS();
    set_panel(kPanelLoading, true);
    AdsManager& ads = AdsManager::Instance(*world());
    ads.ShowBanner_TopLeft();
    ads.ShowBanner_TopRight();
    ads.ShowBanner_BottomLeft();
    ads.ShowBanner_BottomRight();
    ads.ShowAdmobInterstitial();
}

void Main_Menu_Controller::WeaponSelection_Play() {
    Disable_ALL_PANELS();
    set_panel(kPanelLevels, true);
    Play_Sound();
}

// Goes to the loading panel at once, without the delay or the ad calls of LevelSelection_Play, and
// stores the level last chosen in this menu.
void Main_Menu_Controller::Weapons_PlayButton() {
    set_panel(kPanelLevels, false);
    set_panel(kPanelLoading, true);
    Play_Sound();
    world()->store().set_int(keys::Levels, L_No);
}

// Steps to the panel one index lower, so v must be the index of the panel being closed.
// Back_Btn(2) leaves mode selection for home.
void Main_Menu_Controller::Back_Btn(int v) {
    set_panel(v, false);
    set_panel(v - 1, true);
    Play_Sound();
    // Home uses width-or-height matching while mode selection uses Expand, so this undoes the mode
    // set by MainMenu_Play.
    if (v == kPanelMode) set_match_mode(engine::ScreenMatchMode::MatchWidthOrHeight);
}

// Closes just the overlay; the mode panel that ModeSelection_Play opened with it remains visible.
void Main_Menu_Controller::backtomenu() { set_panel(kPanelMissionOverlay, false); }

void Main_Menu_Controller::Settings_Btn() {
    Disable_ALL_PANELS();
    set_panel(kPanelSettings, true);
    Play_Sound();
    set_match_mode(engine::ScreenMatchMode::Expand);
    AdsManager::Instance(*world()).ShowBanner_BottomLeft();
}

// Leaves settings for home and reverses what Settings_Btn did to the scaler and the bottom left
// banner. The stored volumes are applied once more on the way out.
void Main_Menu_Controller::SS_Back_Btn() {
    Disable_ALL_PANELS();
    set_panel(kPanelHome, true);
    Play_Sound();
    engine::Store& store = world()->store();
    if (Sound_Player* sp = Sound_Player::Instance(*world())) {
        if (auto* fx = sp->effects_source()) fx->set_volume(static_cast<float>(store.get_int(keys::SoundVol, 0)) / 10.0f);
        if (auto* music = sp->music_source()) music->set_volume(static_cast<float>(store.get_int(keys::MusicVol, 0)) / 10.0f);
    }
    set_match_mode(engine::ScreenMatchMode::MatchWidthOrHeight);
    AdsManager::Instance(*world()).HideAdmobBanner_BottomLeft();
}

// ---- volume steps and toggles ----

void Main_Menu_Controller::light_pips(const std::vector<engine::Ref<engine::SceneObject>>& pips, const char* field,
                                      int step) {
    for (auto& p : pips)
        if (p) p->set_active(false);
    const int have = static_cast<int>(pips.size());
    // Limiting the loop to the array size gives one message for the whole shortfall. With 8 pips
    // and step 10, eight are lit and the report names 8 to 9 as skipped.
    for (int i = 0; i < std::min(step, have); ++i) set_entry(pips, field, i, true);
    if (step > have)
        report(std::string(field) + "#" + std::to_string(have) + "+",
               std::string(field) + " has no entry " + std::to_string(have) + " (" + std::to_string(have) +
                   " set); pips " + std::to_string(have) + " to " + std::to_string(step - 1) + " skipped");
}

// Does more than its name says: it redraws the pips for the stored step and sets the effects
// volume to match, so it must run after each change of that step.
void Main_Menu_Controller::DisableAllSoundImage() {
    const int step = world()->store().get_int(keys::SoundVol, 0);
    light_pips(SoundArray, "SoundArray", step);
    if (Sound_Player* sp = Sound_Player::Instance(*world()))
        if (auto* fx = sp->effects_source()) fx->set_volume(static_cast<float>(step) / 10.0f);
}

void Main_Menu_Controller::DisableAllMusicImage() {
    const int step = world()->store().get_int(keys::MusicVol, 0);
    light_pips(MusicArray, "MusicArray", step);
    if (Sound_Player* sp = Sound_Player::Instance(*world()))
        if (auto* music = sp->music_source()) music->set_volume(static_cast<float>(step) / 10.0f);
}

// The new step has to be stored before the redraw, because DisableAllSoundImage takes no argument
// and reads it back. At step 10 nothing is written.
void Main_Menu_Controller::SoundInc() {
    engine::Store& store = world()->store();
    const int step = store.get_int(keys::SoundVol, 0);
    if (step >= kMaxStep) return;
    store.set_int(keys::SoundVol, step + 1);
    DisableAllSoundImage();
}

void Main_Menu_Controller::SoundDec() {
    engine::Store& store = world()->store();
    const int step = store.get_int(keys::SoundVol, 0);
    // Together with the upper check in SoundInc this keeps the step within 0 to 10.
    if (step <= 0) return;
    store.set_int(keys::SoundVol, step - 1);
    DisableAllSoundImage();
}

// Same scheme as SoundInc, applied to the music step, the music pips and the music source.
void Main_Menu_Controller::MusicInc() {
    engine::Store& store = world()->store();
    const int step = store.get_int(keys::MusicVol, 0);
    if (step >= kMaxStep) return;
    store.set_int(keys::MusicVol, step + 1);
    DisableAllMusicImage();
}

void Main_Menu_Controller::MusicDec() {
    engine::Store& store = world()->store();
    const int step = store.get_int(keys::MusicVol, 0);
    if (step <= 0) return;
    store.set_int(keys::MusicVol, step - 1);
    DisableAllMusicImage();
}

void Main_Menu_Controller::Sound_Btn() {
    engine::Store& store = world()->store();
    auto* own = scene_object().get_component<engine::AudioSource>();
    if (!own) report("AudioSource", "no AudioSource on the object; the sound toggle only stores its switch");
    // A switch never stored counts as on, so the first press turns the sound off. This toggle acts
    // on the menu object's own audio source, not on Sound_Player's sources.
    if (store.get_int(keys::Sound, 1) == 1) {
        store.set_int(keys::Sound, 0);
        if (own) own->stop();
        show_switch(Sound_Btns, "Sound_Btns", false);
    } else {
        if (own) own->play();
        store.set_int(keys::Sound, 1);
        show_switch(Sound_Btns, "Sound_Btns", true);
    }
    Play_Sound();
}

void Main_Menu_Controller::Music_Btn() {
    engine::Store& store = world()->store();
    Sound_Player* sp = Sound_Player::Instance(*world());
    // Null when there is no Sound_Player or it has no music source; the switch is then still
    // stored and its face changed.
    engine::AudioSource* music = sp ? sp->music_source() : nullptr;
    if (!music) report("music source", "no music source of a Sound_Player; the music toggle only stores its switch");
    if (store.get_int(keys::Music, 1) == 1) {
        store.set_int(keys::Music, 0);
        if (music) music->stop();
        // Turning music off has to stop the effects source as well, because the menu's loop plays
        // there and not on the music source.
        stop_menu_music();
        show_switch(Music_Btns, "Music_Btns", false);
    } else {
        if (music) music->play();
        store.set_int(keys::Music, 1);
        if (sp) sp->MainMenusound();
        show_switch(Music_Btns, "Music_Btns", true);
    }
    // The click comes last because stop_menu_music stops the source it plays over, and would cut
    // it off.
    Play_Sound();
}

void Main_Menu_Controller::Aim_Sensitvity() {
    // Without a slider the stored sensitivity is left untouched, not overwritten with a default.
    if (!AimS) {
        report("AimS", "field AimS (the aim slider) is not set; nothing stored");
        return;
    }
    world()->store().set_float(keys::Aim_S, AimS->value());
}

// ---- exit dialog and pages ----

void Main_Menu_Controller::Exit_Btn() {
    set_panel(kPanelHome, false);
    set_panel(kPanelExit, true);
    Play_Sound();
    set_match_mode(engine::ScreenMatchMode::Expand);
    AdsManager& ads = AdsManager::Instance(*world());
    ads.ShowBanner_BottomLeft();
    ads.ShowVideoNetInterstitial();
}

void Main_Menu_Controller::Exit_No_Btn() {
    set_panel(kPanelExit, false);
    set_panel(kPanelHome, true);
    Play_Sound();
    set_match_mode(engine::ScreenMatchMode::MatchWidthOrHeight);
    AdsManager::Instance(*world()).HideAdmobBanner_BottomLeft();
}

void Main_Menu_Controller::Exit_Yes_Btn() { world()->platform().quit(); }

void Main_Menu_Controller::Rate_Us() {
    Play_Sound();
    // The platform's application id is appended directly, so the prefix must end where the id
    // belongs.
    open_page(StoreAppDetailsURL + world()->platform().application_id, "StoreAppDetailsURL");
}

void Main_Menu_Controller::More_Games() {
    Play_Sound();
    open_page(DeveloperPageURL, "DeveloperPageURL");
}

void Main_Menu_Controller::Privacy_Policy() {
    Play_Sound();
    open_page(PrivacyPolicyURL, "PrivacyPolicyURL");
}

// The two promo buttons open their page without the click sound that the other page buttons play.
void Main_Menu_Controller::PromoGameA() { open_page(PromoGameAURL, "PromoGameAURL"); }
void Main_Menu_Controller::PromoGameB() { open_page(PromoGameBURL, "PromoGameBURL"); }

}  // namespace game
