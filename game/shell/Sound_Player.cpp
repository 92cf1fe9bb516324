/*
 * Keeps a single sound director alive across scene loads and sends clips to two audio sources, the
 * one on its own object and the one set in audios2. awake() first settles which copy survives,
 * then seeds the stored volumes and applies them, in that order. The effect methods read the
 * stored volume step again just before they play, so a changed setting is heard with the next
 * sound. Menu music shares the effects source, so both kinds of call change the same loop flag. A
 * missing source is logged once and skipped.
 */
#include "game/shell/Sound_Player.h"

#include "engine/core/scene_object.h"
#include "game/shell/Keys.h"

namespace game {

Sound_Player* Sound_Player::Instance(engine::World& world) { return world.statics<Statics>().Instance.get(); }

void Sound_Player::describe(engine::Schema<Sound_Player>& s) {
    s.field("Sound", &Sound_Player::Sound)
        .field("hurt", &Sound_Player::hurt)
        .field("blast", &Sound_Player::blast)
        .field("mainmenusoundd", &Sound_Player::mainmenusoundd)
        .field("gameplaysoundd", &Sound_Player::gameplaysoundd)
        .field("LH_Sound", &Sound_Player::LH_Sound)
        .field("G_Sound", &Sound_Player::G_Sound)
        .field("Btn_Sound", &Sound_Player::Btn_Sound)
        .field("Levelfail_Sound", &Sound_Player::Levelfail_Sound)
        .field("coinsound", &Sound_Player::coinsound)
        .field("fuelsound", &Sound_Player::fuelsound)
        .field("LevelComplete_Sound", &Sound_Player::LevelComplete_Sound)
        .field("audios2", &Sound_Player::audios2)
        .method("Play_Sound", &Sound_Player::Play_Sound)
        .method("Hurt_Play", &Sound_Player::Hurt_Play)
        .method("Blast_Play", &Sound_Player::Blast_Play)
        .method("LH_Play", &Sound_Player::LH_Play)
        .method("Button_Play", &Sound_Player::Button_Play)
        .method("Coin_Play", &Sound_Player::Coin_Play)
        .method("fuel_Play", &Sound_Player::fuel_Play)
        .method("Level_Fail_Play", &Sound_Player::Level_Fail_Play)
        .method("Level_Complete_Play", &Sound_Player::Level_Complete_Play)
        .method("MainMenusound", &Sound_Player::MainMenusound)
        .method("MainMenustop", &Sound_Player::MainMenustop)
        .method("Gameplaysound", &Sound_Player::Gameplaysound)
        .method("Game_Play", &Sound_Player::Game_Play);
}

void Sound_Player::awake() {
    auto& instance = world()->statics<Statics>().Instance;
    if (instance && instance.get() != this) {
        // A later copy, e.g. the holding scene loaded again: the first director stays.
        world()->destroy(scene_object());
        // Without this return a duplicate would go on to take over the shared reference and keep
        // its own object across scenes.
        return;
    }
    instance = this;
    world()->keep_across_scenes(scene_object());

    engine::Store& store = world()->store();
    // A missing "Once" reads as 0, so the first run stores step 10 for both volumes; later runs
    // keep the player's steps. This has to come before the two apply calls, whose own fallback for
    // a missing step is 0, silence.
    if (store.get_int(keys::Once, 0) == 0) {
        store.set_int(keys::Once, 1);
        store.set_int(keys::SoundVol, 10);
        store.set_int(keys::MusicVol, 10);
    }
    apply_effects_volume();
    apply_music_volume();
}

void Sound_Player::on_destroy() {
    auto& instance = world()->statics<Statics>().Instance;
    // A rejected copy is destroyed too, and must not clear the reference to the director that
    // stayed.
    if (instance.get() == this) instance.reset();
}

engine::AudioSource* Sound_Player::effects_source() const { return scene_object().get_component<engine::AudioSource>(); }

engine::AudioSource* Sound_Player::effects_or_report() {
    engine::AudioSource* src = effects_source();
    if (!src && !reported_effects_) {
        reported_effects_ = true;
        world()->log().error("Sound_Player on \"" + scene_object().name +
                             "\": no AudioSource on the object (the effects source); effects are skipped");
    }
    return src;
}

engine::AudioSource* Sound_Player::music_or_report() {
    engine::AudioSource* src = audios2.get();
    if (!src && !reported_music_) {
        reported_music_ = true;
        world()->log().error("Sound_Player on \"" + scene_object().name +
                             "\": field audios2 (the music source) is not set; music is skipped");
    }
    return src;
}

void Sound_Player::apply_effects_volume() {
    // Step 7 gives 7 / 10.0 = 0.7. The step is not clamped here, so whoever stores it keeps it
    // within 0 to 10.
    if (auto* src = effects_or_report()) src->set_volume(static_cast<float>(world()->store().get_int(keys::SoundVol, 0)) / 10.0f);
}

void Sound_Player::apply_music_volume() {
    if (auto* src = music_or_report()) src->set_volume(static_cast<float>(world()->store().get_int(keys::MusicVol, 0)) / 10.0f);
}

void Sound_Player::Play_Sound() {
    // Unlike play_effect, this leaves the loop flag as it is, so menu music looping on the same
    // source goes on looping after a click.
    apply_effects_volume();
    if (auto* src = effects_source()) src->play_one_shot(Sound);
}

void Sound_Player::play_effect(const engine::ClipRef& clip) {
    auto* src = effects_or_report();
    if (!src) return;
    // Clears the flag MainMenusound sets on this shared source.
    src->loop = false;
    apply_effects_volume();
    src->play_one_shot(clip);
}

void Sound_Player::Hurt_Play() { play_effect(hurt); }
void Sound_Player::Blast_Play() { play_effect(blast); }
void Sound_Player::LH_Play() { play_effect(LH_Sound); }
void Sound_Player::Button_Play() { play_effect(Btn_Sound); }
void Sound_Player::Coin_Play() { play_effect(coinsound); }
void Sound_Player::fuel_Play() { play_effect(fuelsound); }
void Sound_Player::Level_Fail_Play() { play_effect(Levelfail_Sound); }

void Sound_Player::Level_Complete_Play() {
    auto* src = effects_or_report();
    if (!src) return;
    src->loop = false;
    apply_effects_volume();
    const int n = static_cast<int>(LevelComplete_Sound.size());
    // Checked after the loop flag and volume are set, so an empty list still leaves those two
    // changed.
    if (n == 0) return;
    // Element 0 is the placeholder slot; a single jingle is simply played.
    const int index = n == 1 ? 0 : world()->random().range(1, n);
    // With four entries the index is 1, 2 or 3; with one entry it is 0.
    const engine::ClipRef& clip = LevelComplete_Sound[static_cast<size_t>(index)];
    // An empty slot leaves the source's current clip and playback alone.
    if (!clip) return;
    src->clip = clip;
    src->play();
}

void Sound_Player::MainMenusound() {
    apply_music_volume();
    auto* src = effects_or_report();
    if (!src) return;
    if (mainmenusoundd) {
        src->clip = mainmenusoundd;
        src->play();
    }
    // Set outside the clip check, so looping comes back after an effect cleared it even when no
    // menu clip is set.
    src->loop = true;
}

void Sound_Player::MainMenustop() {
    apply_music_volume();
    auto* src = effects_or_report();
    if (!src) return;
    if (mainmenusoundd) src->clip = mainmenusoundd;
    src->stop();
    src->loop = true;
}

void Sound_Player::Gameplaysound() {
    if (auto* music = music_or_report()) music->play_one_shot(gameplaysoundd);
}

void Sound_Player::Game_Play() {
    auto* music = music_or_report();
    if (!music) return;
    // Both the component and its object may have been switched off, so both are turned on before
    // anything is played.
    music->enabled = true;
    music->scene_object().set_active(true);
    apply_music_volume();
    // The menu's music switch holds in the levels too.
    if (world()->store().get_int(keys::Music, 1) != 1) return;
    music->play_one_shot(G_Sound);
}

}  // namespace game
