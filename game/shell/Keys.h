#pragma once
// The names of the settings-store keys. Values are 32-bit ints except "Aim_S" (a float).
// Absent keys read as the default the reader passes: 0, except "fbyf", "Sound" and
// "Music", which read 1.

#include <string>

namespace game::keys {

// Progress and level selection.
inline constexpr const char* Current_M = "Current_M";
inline constexpr const char* Current_L = "Current_L";
inline constexpr const char* Levels = "Levels";
inline constexpr const char* Missions = "Missions";
inline constexpr const char* TotalEarning = "TotalEarning";
inline constexpr const char* Gameplay = "Gameplay";
inline constexpr const char* Level_Played = "Level_Played";

// Audio and controls.
inline constexpr const char* Once = "Once";
inline constexpr const char* SoundVol = "SoundVol";
inline constexpr const char* MusicVol = "MusicVol";
inline constexpr const char* Sound = "Sound";
inline constexpr const char* Music = "Music";
inline constexpr const char* Aim_S = "Aim_S";
inline constexpr const char* T_Once = "T_Once";
inline constexpr const char* fbyf = "fbyf";

// Advertising and vehicle choice.
inline constexpr const char* RemoveAds = "RemoveAds";
inline constexpr const char* selectedcar = "selectedcar";
inline constexpr const char* car = "car";

/// Per-mission unlock progress: "Levels" followed by the mission number ("Levels0").
inline std::string levels_of_mission(int mission) { return std::string(Levels) + std::to_string(mission); }
/// Completion flag of a level index, shared by all missions ("lv0" to "lv13").
inline std::string lv(int level) { return "lv" + std::to_string(level); }

}  // namespace game::keys
