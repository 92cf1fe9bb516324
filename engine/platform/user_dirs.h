#pragma once
// The user's folders by the XDG base-directory rules: where a run's log and the
// screenshots go. Relative values in the environment are invalid by those rules and are
// ignored, as for the settings store.

#include <string>

namespace engine {

/// $XDG_STATE_HOME/fieldhaul, else $HOME/.local/state/fieldhaul; empty without either.
std::string state_dir();

/// The pictures folder of $XDG_CONFIG_HOME/user-dirs.dirs (XDG_PICTURES_DIR), else
/// $HOME/Pictures, with fieldhaul/ below it; empty without a home.
std::string screenshot_dir();

/// A new, unused file name "<prefix>-YYYYMMDD-HHMMSS-NN<suffix>" in `dir` (local time;
/// NN counts runs within one second), creating `dir` as needed. Names sort by start. Empty (with `error` set) when the folder cannot be made.
std::string new_timestamped_file(const std::string& dir, const std::string& prefix, const std::string& suffix,
                                 std::string* error = nullptr);

/// Removes the oldest "<prefix>-*<suffix>" files of `dir` (first by name) so that at
/// most `keep` stay.
void keep_newest(const std::string& dir, const std::string& prefix, const std::string& suffix, size_t keep);

/// Logs of this many runs are kept in the state folder.
inline constexpr size_t kKeptRunLogs = 5;

/// A fresh log file for this run in state_dir(), the older ones pruned to kKeptRunLogs
/// (this run's included). Empty (with `error` set) when there is no usable folder.
std::string new_run_log(std::string* error = nullptr);

}  // namespace engine
