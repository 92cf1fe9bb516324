#pragma once
// How a field's value travels between C++ and scene JSON, and how instantiate()
// copies it and remaps the references inside it. One FieldCodec per field type,
// made by codec_of<T>(). Supported: bool, integers, float, double, std::string,
// Vec2/3/4, Quat (as [x,y,z,w] or {"euler":[x,y,z]}), Color ([r,g,b,a] or "#rrggbb"),
// enums (number, or name when enum_names() is declared for the enum), Ref<T>,
// std::vector of any of these, and records that declare `describe_fields`.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/type_info.h"
#include "engine/media/assets.h"
#include "engine/scene/json_doc.h"

namespace engine {

class Component;
class SceneObject;

/// What a codec needs from the loader or saver: id lookups and error reports.
class CodecContext {
public:
    virtual ~CodecContext() = default;
    /// The scene id a reference written as `written` names: a prefab's own ids are
    /// mapped into its instance.
    virtual std::string full_id(const std::string& written) const { return written; }
    /// The object with this scene id, or null (then the codec reports a dangling ref).
    virtual SceneObject* object_by_id(const std::string& id) = 0;
    /// The component of the named type on `o` (first of any type when `type` is empty
    /// and `want` accepts it); null when absent.
    virtual Object* component_on(SceneObject& o, const std::string& type,
                                 const std::function<bool(Object*)>& want) = 0;
    /// Scene id for an object when saving ("" when not part of the saved set).
    virtual std::string id_of(const SceneObject& o) const = 0;
    virtual std::string type_name_of(const Object& component) const = 0;
    /// A shared asset by name (clip, material, texture), or null.
    virtual std::shared_ptr<Asset> asset_by_name(const std::string& name) = 0;
    /// Reports a fault in the value at `path` (appended to the current field name).
    virtual void error(const std::string& message) = 0;
};

/// Called for every reference inside a value; returns the replacement target.
using RefRemap = std::function<Object*(Object*)>;

struct FieldCodec {
    const char* type_name;
    bool (*read)(void* field, const JsonValue& j, CodecContext& ctx);
    void (*write)(const void* field, nlohmann::json& j, CodecContext& ctx);
    void (*copy)(void* dst, const void* src);
    /// Null for types that cannot hold references.
    void (*remap)(void* field, const RefRemap& fn);
};

// ---- traits ----------------------------------------------------------------

template <class T> struct is_ref : std::false_type {};
template <class T> struct is_ref<Ref<T>> : std::true_type { using target = T; };
template <class T> struct is_asset_ptr : std::false_type {};
template <class T> struct is_asset_ptr<std::shared_ptr<T>> : std::bool_constant<std::is_base_of_v<Asset, T>> { using asset = T; };
template <class T> struct is_vector : std::false_type {};
template <class T, class A> struct is_vector<std::vector<T, A>> : std::true_type { using element = T; };

/// Records (small plain structs) list their fields with
///   static void describe_fields(engine::RecordFields<Rec>& f) { f("a", &Rec::a); }
template <class R> class RecordFields;
template <class R>
concept Record = requires(RecordFields<R>& f) { R::describe_fields(f); };

/// Declare `std::vector<std::pair<E, const char*>> enum_names(E)` next to an enum to
/// read and write it by name.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) { enum_names(e); };

template <class T> bool read_value(T& v, const JsonValue& j, CodecContext& ctx);
template <class T> void write_value(const T& v, nlohmann::json& j, CodecContext& ctx);
template <class T> void remap_value(T& v, const RefRemap& fn);
template <class T> constexpr bool may_hold_refs();

template <class R>
class RecordFields {
public:
    enum class Mode { Read, Write, Remap };
    RecordFields(R& rec, Mode m, const JsonValue* in, nlohmann::json* out, CodecContext* ctx,
                 const RefRemap* remap)
        : rec_(rec), mode_(m), in_(in), out_(out), ctx_(ctx), remap_(remap) {}
    template <class M>
    RecordFields& operator()(const char* name, M R::*member) {
        M& v = rec_.*member;
        switch (mode_) {
            case Mode::Read:
                if (const JsonValue* x = in_->find(name)) ok = read_value(v, *x, *ctx_) && ok;
                break;
            case Mode::Write: write_value(v, (*out_)[name], *ctx_); break;
            case Mode::Remap:
                if constexpr (may_hold_refs<M>()) remap_value(v, *remap_);
                break;
        }
        return *this;
    }
    bool ok = true;

private:
    R& rec_;
    Mode mode_;
    const JsonValue* in_;
    nlohmann::json* out_;
    CodecContext* ctx_;
    const RefRemap* remap_;
};

template <class T>
constexpr bool may_hold_refs() {
    if constexpr (is_ref<T>::value) return true;
    else if constexpr (is_vector<T>::value) return may_hold_refs<typename is_vector<T>::element>();
    else if constexpr (Record<T>) return true;  // cheap to check at run time
    else return false;
}

std::string json_kind(const nlohmann::json& j);
inline std::string json_kind(const JsonValue& j) { return json_kind_name(j); }
/// The object a component sits on (null for non-components).
const SceneObject* owner_of_component(const Object& o);

/// True when the number fits `T` (a float past its range or an integer past its width
/// would otherwise turn into infinity or wrap around).
template <class T>
bool json_number_fits(const JsonValue& j) {
    if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) return false;
        double d = j.get<double>();
        return std::isfinite(d) && std::abs(d) <= static_cast<double>(std::numeric_limits<T>::max());
    } else {
        if (j.is_number_unsigned()) return j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max());
        if (!j.is_number_integer()) return false;
        int64_t i = j.get<int64_t>();
        return std::cmp_greater_equal(i, std::numeric_limits<T>::min()) && std::cmp_less_equal(i, std::numeric_limits<T>::max());
    }
}

template <class T>
bool read_value(T& v, const JsonValue& j, CodecContext& ctx) {
    auto fail = [&](const char* want) {
        ctx.error(std::string("expected ") + want + ", got " + json_kind(j));
        return false;
    };
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) return fail("a bool");
        v = j.get<bool>();
    } else if constexpr (std::is_same_v<T, MethodArg>) {
        if (j.is_null()) v = std::monostate{};
        else if (j.is_boolean()) v = j.get<bool>();
        else if (j.is_number_integer() && json_number_fits<int>(j)) v = j.get<int>();
        else if (j.is_number() && json_number_fits<float>(j)) v = j.get<float>();
        else if (j.is_string()) v = j.get<std::string>();
        else return fail("null, a bool, a number or a string");
    } else if constexpr (NamedEnum<T>) {
        if (j.is_number_integer()) {
            if (!json_number_fits<int>(j)) return fail("an enum number");
            v = static_cast<T>(j.get<int>());
        } else if (j.is_string()) {
            // Built once: the list is the same every call, and a load reads thousands.
            static const auto names = enum_names(T{});
            for (auto& [e, n] : names)
                if (j.str() == n) {
                    v = e;
                    return true;
                }
            ctx.error("unknown enum value \"" + j.get<std::string>() + "\"");
            return false;
        } else {
            return fail("an enum name or number");
        }
    } else if constexpr (std::is_enum_v<T>) {
        if (!j.is_number_integer() || !json_number_fits<int>(j)) return fail("an enum number");
        v = static_cast<T>(j.get<int>());
    } else if constexpr (std::is_integral_v<T>) {
        if (!j.is_number_integer()) return fail("an integer");
        if (!json_number_fits<T>(j)) return fail("an integer in range");
        v = j.get<T>();
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) return fail("a number");
        if (!json_number_fits<T>(j)) return fail("a number in range");
        v = j.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) return fail("a string");
        v = j.get<std::string>();
    } else if constexpr (std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> || std::is_same_v<T, Vec4>) {
        constexpr int n = T::length();
        if (!j.is_array() || j.size() != n) return fail(n == 2 ? "[x, y]" : n == 3 ? "[x, y, z]" : "[x, y, z, w]");
        for (int i = 0; i < n; ++i) {
            if (!json_number_fits<float>(j[i])) return fail("numbers in range");
            v[i] = j[i].get<float>();
        }
    } else if constexpr (std::is_same_v<T, Quat>) {
        if (const JsonValue* euler = j.find("euler")) {
            Vec3 e;
            if (!read_value(e, *euler, ctx)) return false;
            v = euler_to_quat(e);
        } else if (j.is_array() && j.size() == 4) {
            Vec4 q;
            if (!read_value(q, j, ctx)) return false;
            Quat r(q.w, q.x, q.y, q.z);
            // Normalising a unit quaternion again can move its last bits: a saved scene
            // would not load back to the same rotation.
            float len2 = glm::dot(r, r);
            if (len2 <= 0.0f) return fail("a non-zero quaternion");
            v = std::abs(len2 - 1.0f) > 1e-6f ? glm::normalize(r) : r;
        } else if (j.is_array() && j.size() == 3) {
            Vec3 e;
            if (!read_value(e, j, ctx)) return false;
            v = euler_to_quat(e);
        } else {
            return fail("[x, y, z, w] or Euler degrees");
        }
    } else if constexpr (std::is_same_v<T, Color>) {
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            if (s.size() != 7 && s.size() != 9) return fail("\"#rrggbb\" or \"#rrggbbaa\"");
            if (s[0] != '#') return fail("\"#rrggbb\"");
            auto hex = [&](size_t at) { return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f; };
            try {
                v = Color{hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
            } catch (...) {
                return fail("hex digits");
            }
        } else if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
            float c[4] = {1, 1, 1, 1};
            for (size_t i = 0; i < j.size(); ++i) {
                if (!json_number_fits<float>(j[i])) return fail("numbers in range");
                c[i] = j[i].get<float>();
            }
            v = Color{c[0], c[1], c[2], c[3]};
        } else {
            return fail("a colour");
        }
    } else if constexpr (is_asset_ptr<T>::value) {
        using A = typename is_asset_ptr<T>::asset;
        if (j.is_null()) {
            v.reset();
            return true;
        }
        if (!j.is_string()) return fail("an asset name");
        auto a = std::dynamic_pointer_cast<A>(ctx.asset_by_name(j.get<std::string>()));
        if (!a) {
            ctx.error("unknown asset \"" + j.get<std::string>() + "\"");
            return false;
        }
        v = std::move(a);
    } else if constexpr (is_ref<T>::value) {
        using Target = typename is_ref<T>::target;
        if (j.is_null()) {
            v.reset();
            return true;
        }
        const JsonValue* ref = j.find("ref");
        if (!ref || !ref->is_string()) return fail("{\"ref\": \"<id>\"}");
        std::string id = ctx.full_id(std::string(ref->str()));
        SceneObject* o = ctx.object_by_id(id);
        if (!o) {
            ctx.error("dangling reference to \"" + id + "\"");
            return false;
        }
        if constexpr (std::is_same_v<Target, SceneObject>) {
            v = Ref<SceneObject>(o);
        } else {
            std::string type(j["component"].str());
            Object* c = ctx.component_on(*o, type, [](Object* x) { return dynamic_cast<Target*>(x) != nullptr; });
            if (!c || !v.assign(c)) {
                ctx.error("reference to \"" + id + "\" has no " + (type.empty() ? std::string("component of the field's type") : type));
                v.reset();
                return false;
            }
        }
    } else if constexpr (is_vector<T>::value) {
        if (!j.is_array()) return fail("an array");
        using E = typename is_vector<T>::element;
        T out;
        out.reserve(j.size());
        bool ok = true;
        for (auto& x : j) {
            E e{};
            ok = read_value(e, x, ctx) && ok;
            out.push_back(std::move(e));  // keep the slot: indices stay as in the file
        }
        v = std::move(out);
        return ok;
    } else if constexpr (Record<T>) {
        if (!j.is_object()) return fail("an object");
        RecordFields<T> f(v, RecordFields<T>::Mode::Read, &j, nullptr, &ctx, nullptr);
        T::describe_fields(f);
        return f.ok;
    } else {
        static_assert(sizeof(T) == 0, "no scene codec for this field type");
    }
    return true;
}

template <class T>
void write_value(const T& v, nlohmann::json& j, CodecContext& ctx) {
    if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T> || std::is_floating_point_v<T> ||
                  std::is_same_v<T, std::string>) {
        j = v;
    } else if constexpr (std::is_same_v<T, MethodArg>) {
        std::visit([&](auto&& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>) j = nullptr;
            else j = x;
        }, v);
    } else if constexpr (NamedEnum<T>) {
        j = static_cast<int>(v);
        for (auto& [e, n] : enum_names(T{}))
            if (e == v) j = n;
    } else if constexpr (std::is_enum_v<T>) {
        j = static_cast<int>(v);
    } else if constexpr (std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> || std::is_same_v<T, Vec4>) {
        j = nlohmann::json::array();
        for (int i = 0; i < T::length(); ++i) j.push_back(v[i]);
    } else if constexpr (std::is_same_v<T, Quat>) {
        j = nlohmann::json::array({v.x, v.y, v.z, v.w});
    } else if constexpr (std::is_same_v<T, Color>) {
        j = nlohmann::json::array({v.r, v.g, v.b, v.a});
    } else if constexpr (is_asset_ptr<T>::value) {
        j = v ? nlohmann::json(v->name) : nlohmann::json(nullptr);
    } else if constexpr (is_ref<T>::value) {
        using Target = typename is_ref<T>::target;
        Target* t = v.get();
        if (!t) {
            j = nullptr;
            return;
        }
        if constexpr (std::is_same_v<Target, SceneObject>) {
            std::string id = ctx.id_of(*t);
            j = id.empty() ? nlohmann::json(nullptr) : nlohmann::json{{"ref", id}};
        } else {
            const SceneObject* owner = owner_of_component(*t);
            std::string id = owner ? ctx.id_of(*owner) : std::string();
            j = id.empty() ? nlohmann::json(nullptr)
                           : nlohmann::json{{"ref", id}, {"component", ctx.type_name_of(*t)}};
        }
    } else if constexpr (is_vector<T>::value) {
        j = nlohmann::json::array();
        for (auto& e : v) {
            nlohmann::json x;
            write_value(e, x, ctx);
            j.push_back(std::move(x));
        }
    } else if constexpr (Record<T>) {
        j = nlohmann::json::object();
        T& rec = const_cast<T&>(v);
        RecordFields<T> f(rec, RecordFields<T>::Mode::Write, nullptr, &j, &ctx, nullptr);
        T::describe_fields(f);
    } else {
        static_assert(sizeof(T) == 0, "no scene codec for this field type");
    }
}

template <class T>
void remap_value(T& v, const RefRemap& fn) {
    if constexpr (is_ref<T>::value) {
        using Target = typename is_ref<T>::target;
        if (Target* t = v.get()) {
            Object* n = fn(t);
            if (n != t) v.assign(n);
        }
    } else if constexpr (is_vector<T>::value) {
        for (auto& e : v) remap_value(e, fn);
    } else if constexpr (Record<T>) {
        RecordFields<T> f(v, RecordFields<T>::Mode::Remap, nullptr, nullptr, nullptr, &fn);
        T::describe_fields(f);
    }
}

template <class T>
const FieldCodec& codec_of() {
    static const FieldCodec c{
        typeid(T).name(),
        [](void* f, const JsonValue& j, CodecContext& ctx) { return read_value(*static_cast<T*>(f), j, ctx); },
        [](const void* f, nlohmann::json& j, CodecContext& ctx) { write_value(*static_cast<const T*>(f), j, ctx); },
        [](void* d, const void* s) { *static_cast<T*>(d) = *static_cast<const T*>(s); },
        may_hold_refs<T>() ? +[](void* f, const RefRemap& fn) { remap_value(*static_cast<T*>(f), fn); } : nullptr,
    };
    return c;
}

}  // namespace engine
