#pragma once
// fieldhaul-validate: loads scene and prefab files without running them and reports
// every fault, one line each, naming the file, the object and the field. The lines are
// the ones the game logs when it loads the same file.

#include <ostream>
#include <string>
#include <vector>

namespace tools {

/// The content folder a file belongs to: the folder above its scenes/ or prefabs/
/// folder; otherwise the game's default.
std::string content_root_for(const std::string& file);

/// Every fault of one scene or prefab file (empty when it is clean).
std::vector<std::string> validate_file(const std::string& file, const std::string& content_root);

/// Whether `file` is a scene list rather than a scene: named build.json, or an object
/// with "scenes" and no "objects".
bool is_scene_list(const std::string& file);

/// Faults of a scene list: its own (unreadable, malformed) and one line for every listed
/// scene that does not exist. The scenes that exist are appended to `scene_files`.
std::vector<std::string> scene_list_faults(const std::string& list_file, const std::string& content_root,
                                           std::vector<std::string>& scene_files);

/// `fieldhaul-validate [--content DIR] [FILE...]`. Without files it checks the scene
/// list, every scene on it and every prefab; a scene list among the files brings its
/// scenes. Faults go to `out`, the summary to `err`.
/// Returns 0 when clean, 1 when any fault was found, 2 for a bad command line.
int validate_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tools
