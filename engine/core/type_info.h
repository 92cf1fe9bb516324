#pragma once
// Type descriptions: fields (for scene files and copies), methods and sequences by name
// (for delayed calls, messages and button bindings). Each behaviour type writes one
//
//   static void describe(engine::Schema<MyParking>& s);
//
// and is registered by name with engine::register_type<MyParking>("MyParking").
// Descriptions are static data shared by all worlds; no running state lives here.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/time/sequence.h"

namespace engine {

class Component;
class Behaviour;
struct FieldCodec;

/// Argument of a method called by name: none, int, float, string or bool.
using MethodArg = std::variant<std::monostate, int, float, std::string, bool>;
enum class ArgKind { None, Int, Float, String, Bool };

struct FieldInfo {
    std::string name;
    const FieldCodec* codec = nullptr;
    std::function<void*(Component&)> address;
};

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Behaviour&, const MethodArg&)> call;
};

struct SequenceInfo {
    std::string name;
    std::function<Sequence(Behaviour&)> make;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    bool is_behaviour = false;
    /// Whether the type overrides update / late_update (others are never visited).
    bool has_update = true, has_late_update = true;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::vector<SequenceInfo> sequences;

    const FieldInfo* field(std::string_view n) const;
    /// First method of that name (any argument kind).
    const MethodInfo* method(std::string_view n) const;
    const MethodInfo* method(std::string_view n, ArgKind arg) const;
    const SequenceInfo* sequence(std::string_view n) const;
};

/// Process-wide table of described types, by C++ type and by scene-file name.
class TypeRegistry {
public:
    static TypeRegistry& instance();
    TypeInfo* find(std::type_index t);
    const TypeInfo* find(std::string_view name) const;
    TypeInfo& get_or_add(std::type_index t);
    void set_name(TypeInfo& info, std::string name);
    std::vector<const TypeInfo*> all() const;

private:
    std::vector<std::unique_ptr<TypeInfo>> infos_;
    std::unordered_map<std::type_index, TypeInfo*> by_type_;
};

}  // namespace engine
