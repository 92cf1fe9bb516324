#pragma once
// The game's one audio director. It lives on a scene object that survives scene loads;
// the first director created stays, later copies remove themselves. Effects play on the
// audio source of the director's own object, music on `audios2`. A source's volume is
// always its stored step ("SoundVol" / "MusicVol", 0 to 10) divided by 10.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"
#include "engine/core/world.h"
#include "engine/media/audio.h"

namespace game {

class Sound_Player : public engine::Behaviour {
public:
    /// Application-lifetime values of the class.
    struct Statics {
        /// The living director (the first one created).
        engine::Ref<Sound_Player> Instance;
    };

    /// The living director, or null when there is none.
    static Sound_Player* Instance(engine::World& world);

    engine::ClipRef Sound;             ///< the click sound
    engine::ClipRef hurt;
    engine::ClipRef blast;
    engine::ClipRef mainmenusoundd;    ///< the menu music (played looped on the effects source)
    engine::ClipRef gameplaysoundd;    ///< a gameplay sound played on the music source
    engine::ClipRef LH_Sound;
    engine::ClipRef G_Sound;           ///< the gameplay music
    engine::ClipRef Btn_Sound;
    engine::ClipRef Levelfail_Sound;
    engine::ClipRef coinsound;
    engine::ClipRef fuelsound;
    /// Level-complete jingles; element 0 is never chosen while there are two or more.
    std::vector<engine::ClipRef> LevelComplete_Sound;
    /// The music source.
    engine::Ref<engine::AudioSource> audios2;

    static void describe(engine::Schema<Sound_Player>& s);

    void awake() override;
    void on_destroy() override;

    /// The effects source: the audio source on the director's own object (null if none).
    engine::AudioSource* effects_source() const;
    /// The music source (null if not set).
    engine::AudioSource* music_source() const { return audios2.get(); }

    void Play_Sound();
    void Hurt_Play();
    void Blast_Play();
    void LH_Play();
    void Button_Play();
    void Coin_Play();
    void fuel_Play();
    void Level_Fail_Play();
    /// Plays a random jingle of `LevelComplete_Sound` (index 1 to length - 1), replacing
    /// what the effects source plays. With one jingle it plays that one; with none, nothing.
    void Level_Complete_Play();
    /// The menu music, looped on the effects source.
    void MainMenusound();
    /// Sets the menu music as the effects clip and stops the effects source.
    void MainMenustop();
    void Gameplaysound();
    /// Wakes the music source and plays the gameplay music on it, unless the music
    /// switch ("Music") is off.
    void Game_Play();

private:
    /// Effects loop off and effects volume from "SoundVol", then `clip` as a one-shot.
    void play_effect(const engine::ClipRef& clip);
    void apply_effects_volume();
    void apply_music_volume();
    /// Logs one error per missing source, then stays quiet.
    engine::AudioSource* effects_or_report();
    engine::AudioSource* music_or_report();

    bool reported_effects_ = false;
    bool reported_music_ = false;
};

}  // namespace game
