/*
 * Turns the members a component type names in its describe function into type-erased entries that
 * can be used by name. type_info_of fetches the type's TypeInfo from the registry, fills in what
 * the compiler can tell, then passes a Schema over it to T::describe. Each Schema call wraps a
 * member pointer in a lambda that casts back to T, and returns the Schema so that calls can be
 * chained.
 */
#pragma once
#include <concepts>
#include <string>
#include <type_traits>

#include "engine/core/behaviour.h"
#include "engine/core/noticed.h"
#include "engine/core/type_info.h"
#include "engine/scene/codec.h"

namespace engine {

template <class T>
class Schema {
public:
    explicit Schema(TypeInfo& info) : info_(info) {}

    /// A field set from scene files and copied by instantiate().
    template <class C, class M>
        requires std::is_base_of_v<C, T>
    Schema& field(const char* name, M C::*member) {
        FieldInfo f;
        f.name = name;
        f.codec = &codec_of<M>();
        // The cast is unchecked, so the component passed in must really be a T. The member may
        // belong to a base C of T, which lets T list what it inherits.
        f.address = [member](Component& c) -> void* {
            T& t = static_cast<T&>(c);
            // Whoever asks for the address may write through it.
            if constexpr (requires { t.fields_written(); }) t.fields_written();
            return &(t.*member);
        };
        replace_or_add(info_.fields, std::move(f));
        return *this;
    }
    /// A field that counts its changes: written through its address, it counts one.
    template <class C, class V, class Count>
        requires std::is_base_of_v<C, T>
    Schema& field(const char* name, Noticed<V, Count> C::*member) {
        FieldInfo f;
        f.name = name;
        // The codec is the one for the plain V, because written() hands out the address of the
        // inner value and not of the wrapper.
        f.codec = &codec_of<V>();
        f.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member).written(); };
        replace_or_add(info_.fields, std::move(f));
        return *this;
    }

    template <class C>
        requires std::is_base_of_v<C, T>
    Schema& method(const char* name, void (C::*fn)()) {
        // Whatever argument the caller passes is dropped.
        return add_method(name, ArgKind::None,
                          [fn](Behaviour& b, const MethodArg&) { (static_cast<T&>(b).*fn)(); });
    }
    template <class C>
        requires std::is_base_of_v<C, T>
    Schema& method(const char* name, void (C::*fn)(int)) {
        return add_method(name, ArgKind::Int, [fn](Behaviour& b, const MethodArg& a) {
            (static_cast<T&>(b).*fn)(arg_as<int>(a));
        });
    }
    template <class C>
        requires std::is_base_of_v<C, T>
    Schema& method(const char* name, void (C::*fn)(float)) {
        return add_method(name, ArgKind::Float, [fn](Behaviour& b, const MethodArg& a) {
            (static_cast<T&>(b).*fn)(arg_as<float>(a));
        });
    }
    template <class C>
        requires std::is_base_of_v<C, T>
    Schema& method(const char* name, void (C::*fn)(bool)) {
        return add_method(name, ArgKind::Bool, [fn](Behaviour& b, const MethodArg& a) {
            (static_cast<T&>(b).*fn)(arg_as<bool>(a));
        });
    }
    template <class C, class S>
        requires std::is_base_of_v<C, T> &&
                 (std::same_as<S, std::string> || std::same_as<S, const std::string&>)
    Schema& method(const char* name, void (C::*fn)(S)) {
        return add_method(name, ArgKind::String, [fn](Behaviour& b, const MethodArg& a) {
            (static_cast<T&>(b).*fn)(arg_as<std::string>(a));
        });
    }

    /// A timed sequence startable by name. It is also callable by name like a method
    /// (a button or message then starts it).
    template <class C>
        requires std::is_base_of_v<C, T>
    Schema& sequence(const char* name, Sequence (C::*fn)()) {
        // Kept in its own list, so TypeInfo::method does not find it; a caller has to look it up
        // with TypeInfo::sequence. Each call of make runs the member function again and returns a
        // new Sequence.
        SequenceInfo s;
        s.name = name;
        s.make = [fn](Behaviour& b) { return (static_cast<T&>(b).*fn)(); };
        replace_or_add(info_.sequences, std::move(s));
        return *this;
    }

    TypeInfo& info() { return info_; }

private:
    // Takes an exact type match first, then converts between numbers: 2.75f passed to an int
    // method arrives as 2, and int 3 passed to a bool method as true. Text is not parsed into a
    // number, nor a number written as text; such a mismatch yields A{}, that is 0, false or an
    // empty string.
    template <class A>
    static A arg_as(const MethodArg& a) {
        if (auto* v = std::get_if<A>(&a)) return *v;
        if constexpr (std::is_arithmetic_v<A>) {
            if (auto* i = std::get_if<int>(&a)) return static_cast<A>(*i);
            if (auto* f = std::get_if<float>(&a)) return static_cast<A>(*f);
            if (auto* b = std::get_if<bool>(&a)) return static_cast<A>(*b);
        }
        return A{};
    }
    // Name and argument kind together form the key, so overloads of one name with different kinds
    // live side by side, while repeating the same pair replaces the earlier call.
    Schema& add_method(const char* name, ArgKind kind, std::function<void(Behaviour&, const MethodArg&)> fn) {
        for (auto& m : info_.methods)
            if (m.name == name && m.arg == kind) {
                m.call = std::move(fn);
                return *this;
            }
        info_.methods.push_back({name, kind, std::move(fn)});
        return *this;
    }
    // The later entry wins but keeps the earlier one's place in the list, so a type can describe a
    // name again without producing a duplicate.
    template <class V, class E>
    static void replace_or_add(V& list, E e) {
        for (auto& x : list)
            if (x.name == e.name) {
                x = std::move(e);
                return;
            }
        list.push_back(std::move(e));
    }
    TypeInfo& info_;
};

template <class T>
concept Describable = requires(Schema<T>& s) { T::describe(s); };

/// The description of T, built on first use from T::describe (when it has one).
template <class T>
TypeInfo& type_info_of() {
    static TypeInfo* cached = nullptr;
    if (cached) return *cached;
    TypeRegistry& reg = TypeRegistry::instance();
    TypeInfo& info = reg.get_or_add(typeid(T));
    // Set before T::describe runs, so a nested request for T gets this same entry instead of
    // describing it again without end. Such a request may see a description that is still being
    // filled. The pointer stays good because the registry holds each TypeInfo in its own
    // allocation.
    cached = &info;
    // The compiler's name only fills a gap; a name that was set earlier stays.
    if (info.name.empty()) reg.set_name(info, typeid(T).name());
    info.is_behaviour = std::is_base_of_v<Behaviour, T>;
    // The type of &T::update names the class that declares it, so an override in a class between
    // Behaviour and T counts as well.
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        // An override names T's own member; an inherited hook names Behaviour's.
        info.has_update = !std::is_same_v<decltype(&T::update), void (Behaviour::*)()>;
        info.has_late_update = !std::is_same_v<decltype(&T::late_update), void (Behaviour::*)()>;
    }
    // For an abstract type, or one without a default constructor, create is not set here.
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        info.create = [] { return std::unique_ptr<Component>(new T()); };
    if constexpr (Describable<T>) {
        Schema<T> s(info);
        T::describe(s);
    }
    return info;
}

/// Registers T under its scene-file name.
template <class T>
TypeInfo& register_type(const char* name) {
    // Describing comes first, so the given name replaces the fallback name from typeid.
    TypeInfo& info = type_info_of<T>();
    TypeRegistry::instance().set_name(info, name);
    return info;
}

}  // namespace engine
