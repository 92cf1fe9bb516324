#pragma once
// The whole logic of the main menu: panels, the path mode -> mission -> level, the
// unlock display, the earnings read-out, sound and music settings, external pages and
// the exit dialog. Its object also carries the menu canvas's scaler and the menu's own
// audio source. The chosen level outlives the scene in the static `levelNo`.
//
// Arrays set in the scene that are shorter than an index used here: that entry is
// skipped and one error names the field and the index.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace game {

class Main_Menu_Controller : public engine::Behaviour {
public:
    /// Application-lifetime values of the class.
    struct Statics {
        /// The selected level index (0 to 14); the level controller reads and advances it.
        int levelNo = 0;
    };
    static int& levelNo(engine::World& world);

    /// Panels by index: 0 exit dialog, 1 home, 2 mode selection, 3 (shown by Back_Btn(4)),
    /// 4 level selection, 5 loading screen, 6 settings, 7 mission overlay.
    std::vector<engine::Ref<engine::SceneObject>> Panels;
    /// Six mission buttons, one pair per mode.
    std::vector<engine::Ref<engine::SceneObject>> Missions;
    /// Level buttons: a Button, an Image and, as child 1, the lock overlay.
    std::vector<engine::Ref<engine::SceneObject>> Levels;
    /// 0 shown while sound is on, 1 while it is off.
    std::vector<engine::Ref<engine::SceneObject>> Sound_Btns;
    std::vector<engine::Ref<engine::SceneObject>> Music_Btns;
    /// Read-outs of "TotalEarning".
    std::vector<engine::Ref<engine::Text>> Cash;
    engine::Ref<engine::Slider> AimS;
    /// Sound volume pips: pip i lit while the step is above i.
    std::vector<engine::Ref<engine::SceneObject>> SoundArray;
    std::vector<engine::Ref<engine::SceneObject>> MusicArray;

    // The pages the menu opens (https only). The store page is this prefix followed by
    // the installed application's identifier.
    std::string StoreAppDetailsURL = "https://fieldhaul.games/app?id=";
    std::string DeveloperPageURL = "https://fieldhaul.games/studio";
    std::string PrivacyPolicyURL = "https://fieldhaul.games/privacy";
    std::string PromoGameAURL = "https://fieldhaul.games/app?id=com.fieldhaul.convoy";
    std::string PromoGameBURL = "https://fieldhaul.games/app?id=com.fieldhaul.airlift";

    static void describe(engine::Schema<Main_Menu_Controller>& s);

    void start() override;
    void update() override;

    // Buttons.
    void MainMenu_Play();
    void ModeSelection_Play(int P);
    void MissionSelection_Play(int M);
    void LevelSelection_Play(int L);
    void WeaponSelection_Play();
    void Weapons_PlayButton();
    void Disable_ALL_PANELS();
    void Back_Btn(int v);
    void backtomenu();
    void Settings_Btn();
    void SS_Back_Btn();
    void SoundInc();
    void SoundDec();
    void MusicInc();
    void MusicDec();
    void Sound_Btn();
    void Music_Btn();
    void Aim_Sensitvity();
    void Exit_Btn();
    void Exit_No_Btn();
    void Exit_Yes_Btn();
    void Rate_Us();
    void More_Games();
    void Privacy_Policy();
    void PromoGameA();
    void PromoGameB();

    /// The level last chosen in this menu.
    int chosen_level() const { return L_No; }

private:
    void Play_Sound();
    void UnlockLevels();
    /// Run by the delayed call "DelayForAd", 2 s after a level is chosen.
    void DelayForAd();
    void DisableAllSoundImage();
    void DisableAllMusicImage();

    /// Entry `index` of the array field `field`, or null (one error per field and index).
    engine::SceneObject* entry(const std::vector<engine::Ref<engine::SceneObject>>& list, const char* field, int index);
    void set_panel(int index, bool active);
    void set_entry(const std::vector<engine::Ref<engine::SceneObject>>& list, const char* field, int index, bool active);
    void set_match_mode(engine::ScreenMatchMode mode);
    /// A level button's parts; each null when missing (reported once).
    engine::Button* level_button(int k);
    engine::Image* level_image(int k);
    engine::SceneObject* level_lock(int k);
    void light_pips(const std::vector<engine::Ref<engine::SceneObject>>& pips, const char* field, int step);
    /// The sound and music switches and the aim slider as stored (menu start).
    void restore_switches();
    /// Face 0 of a switch shown while on, face 1 while off.
    void show_switch(const std::vector<engine::Ref<engine::SceneObject>>& faces, const char* field, bool on);
    void stop_menu_music();
    /// Reports a fault once per key.
    void report(const std::string& key, const std::string& message);
    void open_page(const std::string& url, const char* field);

    int L_No = 0;
    std::set<std::string> reported_;
};

}  // namespace game
