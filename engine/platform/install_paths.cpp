/*
 * Finds the game's content folder in two stages. content_inputs gathers the candidates from the
 * option, the environment, the running program's /proc link and the build's constants;
 * find_content then works only from those and the disk. It notes each place it tries, and error()
 * prints that list.
 */
#include "engine/platform/install_paths.h"

#include <cstdlib>
#include <filesystem>

namespace engine {

namespace fs = std::filesystem;

const char* version() { return FIELDHAUL_VERSION; }

std::string ContentSearch::error() const {
    std::string s = "the game's content (scenes/build.json) is not found; tried:";
    for (size_t i = 0; i < tried.size(); ++i)
        s += (i ? ", " : " ") + ("\"" + tried[i].dir + "\" (" + tried[i].origin + ")");
    if (tried.empty()) s += " nothing";
    return s + "; name the folder with --content DIR or $FIELDHAUL_CONTENT";
}

ContentInputs content_inputs(const std::string& option) {
    ContentInputs in;
    in.option = option;
    // getenv gives null for an unset variable, and a std::string must not be assigned that; env
    // then stays empty.
    if (const char* env = std::getenv("FIELDHAUL_CONTENT")) in.env = env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) in.executable = exe.string();
    in.installed_relative = FIELDHAUL_INSTALLED_CONTENT;
    in.source_content = FIELDHAUL_SOURCE_CONTENT;
    return in;
}

ContentSearch find_content(const ContentInputs& in) {
    ContentSearch s;
    auto holds_list = [](const std::string& dir) {
        std::error_code ec;
        return fs::is_regular_file(fs::path(dir) / "scenes" / "build.json", ec);
    };
    // True when the search is over (found, or a folder the user named failed).
    auto look = [&](const std::string& dir, const char* origin, bool named) {
        // An empty candidate is neither listed nor final, even when named, so an option not given
        // lets the search go on.
        if (dir.empty()) return false;
        s.tried.push_back({dir, origin});
        if (holds_list(dir)) {
            s.root = dir;
            return true;
        }
        return named;
    };
    if (look(in.option, "--content", true)) return s;
    if (look(in.env, "$FIELDHAUL_CONTENT", true)) return s;
    if (!in.executable.empty() && !in.installed_relative.empty()) {
        // Worked out as text alone: /opt/game/bin/fieldhaul with ../share/fieldhaul gives
        // /opt/game/share/fieldhaul.
        fs::path dir = (fs::path(in.executable).parent_path() / in.installed_relative).lexically_normal();
        if (look(dir.string(), "install prefix", false)) return s;
    }
    // The answer can be dropped: this is the last place, and root tells whether it held the list.
    look(in.source_content, "source tree", false);
    return s;
}

}  // namespace engine
