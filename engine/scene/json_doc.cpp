/*
 * Gives access to values the parser has already laid out. A container's elements are one
 * contiguous run, so indexing is pointer arithmetic, and member lookup relies on that run being
 * sorted by key without repeats. A missing member resolves to one shared null value, and the
 * conversion to the library's type walks the same runs recursively.
 */
#include "engine/scene/json_doc.h"

#include <algorithm>
#include <cassert>

namespace engine {

const JsonValue JsonDoc::null_{};

JsonValue JsonValue::string_view_of(std::string_view s) {
    JsonValue v;
    v.type_ = JsonType::String;
    v.s_ = {s.data(), s.size()};
    return v;
}

size_t JsonValue::size() const {
    if (is_structured()) return c_.count;
    return is_null() ? 0 : 1;
}

const JsonValue& JsonValue::operator[](size_t i) const {
    assert(is_structured() && i < c_.count && "JsonValue: index past the elements");
    return c_.first[i];
}

const JsonValue* JsonValue::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    const JsonValue* first = c_.first;
    const JsonValue* last = first + c_.count;
    // Members are in key order; most objects have a handful, where a walk beats halving.
    if (c_.count <= 8) {
        // Keys of one length mostly differ in their first letter: no call to compare them.
        for (const JsonValue* it = first; it != last; ++it)
            if (it->key_len_ == key.size() && (key.empty() || (it->key_[0] == key[0] && it->key() == key))) return it;
        return nullptr;
    }
    // The search stops at the first key not below the wanted one, so a missing key lands on its
    // larger neighbour or on the end; both must be ruled out before returning.
    const JsonValue* it = std::lower_bound(first, last, key, [](const JsonValue& v, std::string_view k) { return v.key() < k; });
    return it != last && it->key() == key ? it : nullptr;
}

// Because a miss yields a null value, and a null has no members, lookups can be chained:
// a["x"]["y"] is null when "x" is absent.
const JsonValue& JsonValue::operator[](std::string_view key) const {
    const JsonValue* v = find(key);
    return v ? *v : JsonDoc::null_;
}

const char* json_kind_name(const JsonValue& j) {
    switch (j.type()) {
        case JsonType::Null: return "null";
        case JsonType::Bool: return "a bool";
        case JsonType::Int:
        case JsonType::UInt: return "an integer";
        case JsonType::Float: return "a number";
        case JsonType::String: return "a string";
        case JsonType::Array: return "an array";
        case JsonType::Object: return "an object";
    }
    return "a value";
}

// Keys and strings are copied, so the result does not depend on the document's lifetime.
nlohmann::json to_library_json(const JsonValue& v) {
    switch (v.type()) {
        case JsonType::Null: return nullptr;
        case JsonType::Bool: return v.as_bool();
        case JsonType::Int: return v.get<int64_t>();
        case JsonType::UInt: return v.get<uint64_t>();
        case JsonType::Float: return v.get<double>();
        case JsonType::String: return std::string(v.str());
        case JsonType::Array: {
            nlohmann::json a = nlohmann::json::array();
            for (const JsonValue& x : v) a.push_back(to_library_json(x));
            return a;
        }
        case JsonType::Object: {
            nlohmann::json o = nlohmann::json::object();
            for (const JsonValue& x : v) o[std::string(x.key())] = to_library_json(x);
            return o;
        }
    }
    return nullptr;
}

}  // namespace engine
