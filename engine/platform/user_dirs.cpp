/*
 * Works out the per-user folders from the environment and manages the timestamped files in them.
 * An empty string stands for "no such folder" throughout, and travels from absolute_env through
 * state_dir to new_timestamped_file, which turns it into an error text. new_run_log ties these
 * together: it picks a name first, then prunes the older logs.
 */
#include "engine/platform/user_dirs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Unset, empty and relative values all come back empty, so callers have one case to test.
std::string absolute_env(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] == '/' ? std::string(v) : std::string();
}

// XDG_PICTURES_DIR="$HOME/Pictures" in user-dirs.dirs: only "$HOME/..." or absolute.
std::string pictures_from_user_dirs(const std::string& home) {
    std::string config = absolute_env("XDG_CONFIG_HOME");
    if (config.empty()) config = home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    for (std::string line; std::getline(in, line);) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        // The size test matters for a line that is just the key: its opening quote would pass for
        // the closing one, and the length taken below would wrap around.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string v = line.substr(key.size(), line.size() - key.size() - 1);
        // With a home of /home/u, "$HOME/Pictures" gives /home/u/Pictures. The test of the sixth
        // character keeps a longer name such as $HOMEDIR from matching.
        if (v.rfind("$HOME", 0) == 0 && (v.size() == 5 || v[5] == '/')) return home + v.substr(5);
        if (!v.empty() && v[0] == '/') return v;
    }
    return {};
}

}  // namespace

std::string state_dir() {
    if (std::string xdg = absolute_env("XDG_STATE_HOME"); !xdg.empty()) return xdg + "/fieldhaul";
    if (std::string home = absolute_env("HOME"); !home.empty()) return home + "/.local/state/fieldhaul";
    return {};
}

std::string screenshot_dir() {
    std::string home = absolute_env("HOME");
    if (home.empty()) return {};
    std::string pictures = pictures_from_user_dirs(home);
    // A pictures folder set to the home itself means "none"; use the usual name then.
    auto same = [](const std::string& a, const std::string& b) {
        // Appending an empty part ends both paths in a slash, so /home/u and /home/u/ compare
        // equal.
        return (fs::path(a) / "").lexically_normal() == (fs::path(b) / "").lexically_normal();
    };
    if (pictures.empty() || same(pictures, home))
        pictures = home + "/Pictures";
    return pictures + "/fieldhaul";
}

std::string new_timestamped_file(const std::string& dir, const std::string& prefix, const std::string& suffix,
                                 std::string* error) {
    std::error_code ec;
    // create_directories returns false for a folder that is already there, so is_directory settles
    // whether that was a failure.
    if (dir.empty() || (!fs::create_directories(dir, ec) && !fs::is_directory(dir, ec))) {
        if (error) *error = dir.empty() ? "no home folder" : "cannot make the folder \"" + dir + "\"";
        return {};
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // A counter for runs in the same second; two digits keep name order = start order.
    for (int n = 1; n < 100; ++n) {
        char count[8];
        std::snprintf(count, sizeof count, "-%02d", n);
        std::string name = dir + "/" + prefix + "-" + stamp + count + suffix;
        if (!fs::exists(name, ec)) return name;
    }
    if (error) *error = "no free file name in \"" + dir + "\"";
    return {};
}

void keep_newest(const std::string& dir, const std::string& prefix, const std::string& suffix, size_t keep) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) {
        std::string n = e.path().filename().string();
        // Being longer than prefix and suffix together leaves room for the dash and keeps the
        // suffix offset from wrapping below zero.
        if (n.size() > prefix.size() + suffix.size() && n.rfind(prefix + "-", 0) == 0 &&
            n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0 && e.is_regular_file(ec))
            found.push_back(e.path());
    }
    // All paths share one folder, so they sort by name, which for timestamped names puts the
    // oldest first.
    std::sort(found.begin(), found.end());
    // Adding keep to i avoids an unsigned subtraction: 7 found with 4 to keep removes the first
    // three, and 3 found removes none.
    for (size_t i = 0; i + keep < found.size(); ++i) fs::remove(found[i], ec);
}

std::string new_run_log(std::string* error) {
    const std::string dir = state_dir();
    std::string file = new_timestamped_file(dir, "fieldhaul", ".log", error);
    if (file.empty()) return {};
    // Room for this run's file among the kept ones.
    keep_newest(dir, "fieldhaul", ".log", kKeptRunLogs - 1);
    return file;
}

}  // namespace engine
