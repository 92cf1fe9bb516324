/*
 * Turns a JSON list of scenes into names and file paths, kept in list order. read_scene_list loads
 * the whole file and hands its text to parse_scene_list, which gives up at the first bad entry.
 * Every failure comes back in the error string with no scenes, so a caller never gets half a list.
 */
#include "app/scene_list.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace app {

namespace {

// A bare file name has no slash and gives ".", so the joined path stays relative to the working
// directory.
std::string dir_of(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

SceneList parse_scene_list(const std::string& text, const std::string& path) {
    SceneList out;
    // The false turns parse exceptions off: bad text comes back as a discarded value instead.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        out.error = path + ": not valid JSON";
        return out;
    }
    const nlohmann::json* list = &j;
    if (j.is_object()) {
        auto it = j.find("scenes");
        if (it == j.end()) {
            out.error = path + ": no \"scenes\" list";
            return out;
        }
        list = &*it;
    }
    if (!list->is_array()) {
        out.error = path + ": \"scenes\" must be a list";
        return out;
    }
    std::string dir = dir_of(path);
    for (size_t i = 0; i < list->size(); ++i) {
        const nlohmann::json& e = (*list)[i];
        SceneEntry s;
        if (e.is_string()) {
            s.name = e.get<std::string>();
        } else if (e.is_object() && e.contains("name") && e["name"].is_string()) {
            s.name = e["name"].get<std::string>();
            if (e.contains("file") && e["file"].is_string()) s.file = e["file"].get<std::string>();
        } else {
            out.error = path + ": scene " + std::to_string(i) + " must be a name or an object with a \"name\"";
            out.scenes.clear();
            return out;
        }
        if (s.name.empty()) {
            out.error = path + ": scene " + std::to_string(i) + " has an empty name";
            out.scenes.clear();
            return out;
        }
        for (auto& prev : out.scenes)
            if (prev.name == s.name) {
                out.error = path + ": scene \"" + s.name + "\" is listed twice";
                out.scenes.clear();
                return out;
            }
        // The default is filled in first, so front() never sees an empty string and the default
        // gets the folder too. With the list at content/scenes/build.json, "splash" becomes
        // content/scenes/splash.json, while a file starting with "/" is kept as given.
        if (s.file.empty()) s.file = s.name + ".json";
        if (s.file.front() != '/') s.file = dir + "/" + s.file;
        out.scenes.push_back(std::move(s));
    }
    return out;
}

SceneList read_scene_list(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        SceneList out;
        out.error = path + ": cannot be read";
        return out;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parse_scene_list(ss.str(), path);
}

}  // namespace app
