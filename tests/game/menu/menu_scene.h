/*
 * Builds a complete menu world in one constructor and then offers short queries for checking it.
 * Options set the array sizes, the stored values and whether the ad start-up is present. Stored
 * values go in first, then the objects are created and wired inside a single batch. Most objects
 * are held twice, in the fixture's own lists for checks and in the controller's arrays for the
 * code under test, with the same index in both. The constructor never steps the world, so a test
 * does that itself before it expects the controller to have acted.
 */
#pragma once
// The menu scene built in code: the controller with every array it uses (8 panels, 6
// mission buttons, 15 level buttons each with a label child and a lock child, the
// toggles, cash labels, the aim slider and ten pips per bar), its canvas scaler and
// audio source, the audio director with a music source, and optionally the ad start-up.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ads/networks.h"
#include "engine/media/audio.h"
#include "engine/testing/harness.h"
#include "engine/ui/ui.h"
#include "game/menu/Main_Menu_Controller.h"
#include "game/shell/AdsManager.h"
#include "game/shell/InitializeAdsManager.h"
#include "game/shell/Sound_Player.h"

namespace menu_scene {

using engine::Ref;
using engine::SceneObject;

// The counts may be lowered to give the controller shorter arrays. With panels = 1 no panel starts
// active, since only index 1 does.
struct Options {
    int panels = 8;
    int levels = 15;
    int pips = 10;
    /// Place the ad start-up behaviour (with identifiers) in the scene.
    bool ads = false;
    /// Store values written before the scene is built.
    std::function<void(engine::Store&)> store = {};
};

// Starting colour of each level button. It is not white, so is_white() turning true shows that the
// button was recoloured.
inline const engine::Color kLockedTint{0.4f, 0.4f, 0.4f, 1.0f};

// The pointers do not own anything: the objects belong to the world inside h, so an entry is of
// use only while its object exists.
struct MenuScene {
    engine::testing::Harness h;
    Options opt;
    game::Main_Menu_Controller* menu = nullptr;
    engine::CanvasScaler* scaler = nullptr;
    engine::AudioSource* own = nullptr;
    game::Sound_Player* director = nullptr;
    engine::AudioSource* fx = nullptr;
    engine::AudioSource* music = nullptr;
    std::vector<SceneObject*> panels, missions, levels, sound_btns, music_btns, sound_pips, music_pips;
    std::vector<engine::Text*> cash;
    engine::Slider* aim = nullptr;

    explicit MenuScene(Options o = {}) : opt(std::move(o)) {
        engine::World& w = h.world();
        // Runs before any component is created, so code that reads the store on creation or at
        // start already sees these values.
        if (opt.store) opt.store(w.store());
        // The batch stays open until every array is filled and every reference set, so nothing may
        // be wired after end_batch().
        w.begin_batch();
        SceneObject& d = w.create_object("Director");
        // Unlike the music source, this one is not assigned to a director field; it just sits on
        // the director's own object. clicks() counts on it.
        fx = &d.add_component<engine::AudioSource>();
        SceneObject& m = w.create_object("Music", &d);
        music = &m.add_component<engine::AudioSource>();
        director = &d.add_component<game::Sound_Player>();
        director->audios2 = music;
        director->Sound = clip("click");
        director->mainmenusoundd = clip("menu music");

        SceneObject& root = w.create_object("Menu");
        scaler = &root.add_component<engine::CanvasScaler>();
        scaler->screen_match_mode = engine::ScreenMatchMode::Shrink;  // neither value the menu sets
        own = &root.add_component<engine::AudioSource>();
        menu = &root.add_component<game::Main_Menu_Controller>();
        for (int i = 0; i < opt.panels; ++i) {
            panels.push_back(&w.create_object("Panel" + std::to_string(i), &root));
            // Before the controller acts, shown() gives {1}.
            panels.back()->set_active(i == 1);
            menu->Panels.push_back(panels.back());
        }
        for (int i = 0; i < 6; ++i) {
            missions.push_back(&w.create_object("Mission" + std::to_string(i), &root));
            menu->Missions.push_back(missions.back());
        }
        for (int k = 0; k < opt.levels; ++k) {
            SceneObject& b = w.create_object("Level" + std::to_string(k), &root);
            // Buttons start closed, grey and with an active lock, so an open one in a test was
            // opened by the code under test.
            b.add_component<engine::Button>().interactable = false;
            b.add_component<engine::Image>().color = kLockedTint;
            w.create_object("Label" + std::to_string(k), &b);
            // The lock must be created after the label: lock() fetches it as child 1, the label
            // being child 0.
            w.create_object("Lock" + std::to_string(k), &b);
            levels.push_back(&b);
            menu->Levels.push_back(&b);
        }
        for (int i = 0; i < 2; ++i) {
            sound_btns.push_back(&w.create_object("SoundBtn" + std::to_string(i), &root));
            music_btns.push_back(&w.create_object("MusicBtn" + std::to_string(i), &root));
            menu->Sound_Btns.push_back(sound_btns.back());
            menu->Music_Btns.push_back(music_btns.back());
            cash.push_back(&w.create_object("Cash" + std::to_string(i), &root).add_component<engine::Text>());
            menu->Cash.push_back(cash.back());
        }
        aim = &w.create_object("Aim", &root).add_component<engine::Slider>();
        menu->AimS = aim;
        for (int i = 0; i < opt.pips; ++i) {
            sound_pips.push_back(&w.create_object("SoundPip" + std::to_string(i), &root));
            music_pips.push_back(&w.create_object("MusicPip" + std::to_string(i), &root));
            menu->SoundArray.push_back(sound_pips.back());
            menu->MusicArray.push_back(music_pips.back());
        }
        if (opt.ads) {
            auto& i = w.create_object("Ads").add_component<game::InitializeAdsManager>();
            i.AdmobAppID = "app";
            // Each identifier is a different string, so a mixed-up banner position or ad kind can
            // be told from the value.
            i.TopBannerLeftID = "tl";
            i.TopBannerRightID = "tr";
            i.BottomBannerLeftID = "bl";
            i.BottomBannerRightID = "br";
            i.AdmobIntersID = "inter";
            i.AdmobRewardedID = "rewarded";
            i.VideoNetID = "game";
        }
        w.end_batch();
    }

    // Only the name is filled in, which is enough to tell which clip a source holds.
    static engine::ClipRef clip(const std::string& name) {
        auto c = std::make_shared<engine::AudioClip>();
        c->name = name;
        return c;
    }

    engine::World& w() { return h.world(); }
    engine::Store& store() { return w().store(); }
    /// Indexes of the active panels.
    std::set<int> shown() const {
        std::set<int> out;
        for (size_t i = 0; i < panels.size(); ++i)
            if (panels[i]->active_self()) out.insert(static_cast<int>(i));
        return out;
    }
    // Entries must not be null. With pips 0, 1 and 2 active the result is {0, 1, 2}, and lit()
    // gives 3.
    static std::set<int> active_of(const std::vector<SceneObject*>& list) {
        std::set<int> out;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->active_self()) out.insert(static_cast<int>(i));
        return out;
    }
    // Gives the count only: pips 0 and 5 count the same as 0 and 1. Compare active_of() where the
    // position matters.
    int lit(const std::vector<SceneObject*>& pips) const { return static_cast<int>(active_of(pips).size()); }
    // There is no range check, here or in image() and lock(): k must be from 0 to levels.size() -
    // 1.
    engine::Button& button(int k) { return *levels[static_cast<size_t>(k)]->get_component<engine::Button>(); }
    engine::Image& image(int k) { return *levels[static_cast<size_t>(k)]->get_component<engine::Image>(); }
    SceneObject& lock(int k) { return *levels[static_cast<size_t>(k)]->child(1); }
    // Looks at interactable alone. The lock icon is separate state, so a full check of an open
    // level also needs locks_shown() and the image colour.
    std::set<int> open_buttons() {
        std::set<int> out;
        for (int k = 0; k < static_cast<int>(levels.size()); ++k)
            if (button(k).interactable) out.insert(k);
        return out;
    }
    std::set<int> locks_shown() {
        std::set<int> out;
        for (int k = 0; k < static_cast<int>(levels.size()); ++k)
            if (lock(k).active_self()) out.insert(k);
        return out;
    }
    /// Click sounds played so far.
    uint64_t clicks() const { return fx->one_shot_count(); }
    // Covers the primary network only, and as a set: two banners shown at one position count once.
    std::set<ads::AdPosition> banners() {
        std::set<ads::AdPosition> out;
        for (auto& b : ads::networks(w()).primary.shown_banners()) out.insert(b.position);
        return out;
    }
};

// Exact compare, alpha included: it suits a colour that was assigned, not one blended to nearly 1.
inline bool is_white(const engine::Color& c) { return c.r == 1 && c.g == 1 && c.b == 1 && c.a == 1; }

}  // namespace menu_scene
