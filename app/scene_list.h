#pragma once
// The scene list the program starts from: content/scenes/build.json gives the scenes
// in build order (index 0 is the splash). Accepted forms:
//   ["splash", "mainmenu", "gameplay"]
//   {"scenes": ["splash", ...]}
//   {"scenes": [{"name": "splash", "file": "splash.json"}, ...]}
// A scene's file defaults to "<name>.json" beside the list.

#include <string>
#include <vector>

namespace app {

struct SceneEntry {
    std::string name;
    /// Path of the scene file.
    std::string file;
};

struct SceneList {
    std::vector<SceneEntry> scenes;
    /// Empty when the list was read; otherwise what was wrong (file and entry).
    std::string error;
};

/// Reads a scene list file. A missing file is an error too (the caller decides what to run).
SceneList read_scene_list(const std::string& path);
/// Parses list text; `path` names the file in errors and locates the scene files.
SceneList parse_scene_list(const std::string& text, const std::string& path);

}  // namespace app
