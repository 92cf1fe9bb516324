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

/// `fieldhaul-validate [--content DIR] [FILE...]`. Without files it checks the scene
/// list, every scene on it and every prefab. Faults go to `out`, the summary to `err`.
/// Returns 0 when clean, 1 when any fault was found, 2 for a bad command line.
int validate_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tools
