/*
 * Holds the codec helpers that need no field type: one words a JSON value's kind for error
 * messages, the other finds the object under whose id a component reference is saved.
 */
#include "engine/scene/codec.h"

#include "engine/core/scene_object.h"

namespace engine {

std::string json_kind(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return "a bool";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return "an integer";
        case nlohmann::json::value_t::number_float: return "a number";
        case nlohmann::json::value_t::string: return "a string";
        case nlohmann::json::value_t::array: return "an array";
        case nlohmann::json::value_t::object: return "an object";
        default: return "a value";
    }
}

const SceneObject* owner_of_component(const Object& o) {
    // An object that is no component gives null here, and write_value then saves the reference as
    // null.
    auto* c = dynamic_cast<const Component*>(&o);
    return c ? &c->scene_object() : nullptr;
}

}  // namespace engine
