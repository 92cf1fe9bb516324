#pragma once
// Shared by the scene reader (scene_expand.cpp) and the creator (scene_file.cpp): fault
// records, the "Type[n]" keys, and the guard that turns a library exception into a fault.

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/scene_file.h"

namespace engine::scene_detail {

SceneFault fault_at(const std::string& file, const char* kind, const std::string& id, const std::string& field,
                    std::string message);

/// "Type" -> ("Type", 0), "Type[2]" -> ("Type", 2); false for a malformed key.
bool split_type_key(const std::string& key, std::string& type, int& index);

/// The one place a fault the checks missed is caught: the file is refused with the
/// library's message instead of the program stopping. `where` names the file, object
/// and field being read; it is only asked once something went wrong, so reading
/// thousands of fields builds no fault records.
template <class W, class F>
bool guarded(W&& where, std::vector<SceneFault>& faults, F&& work) {
    std::string message;
    try {
        work();
        return true;
    } catch (const nlohmann::json::exception& e) {
        message = std::string("unreadable value: ") + e.what();
    } catch (const std::length_error& e) {
        message = std::string("too large: ") + e.what();
    }
    SceneFault f = where();
    f.message = std::move(message);
    faults.push_back(std::move(f));
    return false;
}

}  // namespace engine::scene_detail
