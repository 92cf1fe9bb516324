#pragma once
// A read-only JSON document for content files: one flat array of values, strings kept as
// views into the document's own copy of the text (escapes decoded in place). Building
// it makes a handful of allocations whatever the file's size, and freeing it is as cheap.
// Objects iterate in key order and a repeated key keeps its last value, as documents of
// the JSON library the game writes with do.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

enum class JsonType : uint8_t { Null, Bool, Int, UInt, Float, String, Array, Object };

class JsonValue {
public:
    JsonValue() = default;
    /// A string value viewing `s` (which must outlive it).
    static JsonValue string_view_of(std::string_view s);

    JsonType type() const { return type_; }
    bool is_null() const { return type_ == JsonType::Null; }
    bool is_boolean() const { return type_ == JsonType::Bool; }
    bool is_number() const { return type_ == JsonType::Int || type_ == JsonType::UInt || type_ == JsonType::Float; }
    bool is_number_integer() const { return type_ == JsonType::Int || type_ == JsonType::UInt; }
    /// A non-negative integer (negative ones are plain integers).
    bool is_number_unsigned() const { return type_ == JsonType::UInt; }
    bool is_number_float() const { return type_ == JsonType::Float; }
    bool is_string() const { return type_ == JsonType::String; }
    bool is_array() const { return type_ == JsonType::Array; }
    bool is_object() const { return type_ == JsonType::Object; }
    bool is_structured() const { return is_array() || is_object(); }

    /// Elements of an array or members of an object; 0 for null, 1 for other values.
    size_t size() const;
    bool empty() const { return size() == 0; }
    /// Element `i` of an array or member `i` of an object (in key order).
    const JsonValue& operator[](size_t i) const;
    /// The member named `key`; null when this is not an object or has no such member.
    const JsonValue* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    /// The member named `key`, or a null value.
    const JsonValue& operator[](std::string_view key) const;
    /// Elements or members; empty for other values.
    const JsonValue* begin() const { return is_structured() ? c_.first : nullptr; }
    const JsonValue* end() const { return is_structured() ? c_.first + c_.count : nullptr; }
    /// The name of this member inside its object ("" for array elements and the root).
    std::string_view key() const { return {key_, key_len_}; }

    bool as_bool() const { return type_ == JsonType::Bool && b_; }
    /// The string's text; "" for other values.
    std::string_view str() const { return is_string() ? std::string_view(s_.p, s_.n) : std::string_view(); }
    /// Numbers converted as a C++ cast would; 0 for other values.
    template <class T>
    T get() const;

    bool operator==(std::string_view s) const { return is_string() && str() == s; }

private:
    friend class JsonParser;
    friend class JsonDoc;
    const char* key_ = nullptr;
    uint32_t key_len_ = 0;
    JsonType type_ = JsonType::Null;
    struct Str {
        const char* p;
        size_t n;
    };
    struct Kids {
        const JsonValue* first;
        size_t count;
    };
    union {
        bool b_;
        int64_t i_;
        uint64_t u_;
        double d_;
        Str s_;
        Kids c_ = {nullptr, 0};
    };
};

template <class T>
T JsonValue::get() const {
    if constexpr (std::is_same_v<T, bool>) {
        return as_bool();
    } else if constexpr (std::is_same_v<T, std::string>) {
        return std::string(str());
    } else if constexpr (std::is_same_v<T, std::string_view>) {
        return str();
    } else {
        static_assert(std::is_arithmetic_v<T>, "JsonValue::get: a number, bool or string type");
        switch (type_) {
            case JsonType::Int: return static_cast<T>(i_);
            case JsonType::UInt: return static_cast<T>(u_);
            case JsonType::Float: return static_cast<T>(d_);
            case JsonType::Bool: return static_cast<T>(b_);
            default: return T{};
        }
    }
}

/// "null", "a bool", "an integer", "a number", "a string", "an array", "an object".
const char* json_kind_name(const JsonValue& j);

/// The value as a document of the JSON library (for tools that edit or print it).
nlohmann::json to_library_json(const JsonValue& v);

struct JsonError;

/// A parsed text. Values point into the document: keep it while they are used.
class JsonDoc {
public:
    const JsonValue& root() const { return nodes_.empty() ? null_ : nodes_.back(); }
    size_t value_count() const { return nodes_.size(); }

private:
    friend class JsonParser;
    friend class JsonValue;
    std::unique_ptr<char[]> text_;
    std::vector<JsonValue> nodes_;
    static const JsonValue null_;
};

}  // namespace engine
