#pragma once
// Type tests on components by a small id per C++ type. The world caches, per concrete
// type, which ids it is (one dynamic_cast per pair of types, ever), so per-frame lookups
// never walk class hierarchies or compare type names.

#include <type_traits>
#include <typeinfo>

#include "engine/core/component.h"

namespace engine {

namespace type_id_detail {
int next_type_id();
}

/// Small process-wide id of a C++ type, for indexing.
template <class T>
int type_id() {
    static const int id = type_id_detail::next_type_id();
    return id;
}

using TypeMatch = bool (*)(const Component&);

template <class T>
bool matches_type(const Component& c) {
    return dynamic_cast<const T*>(&c) != nullptr;
}

/// Whether `c` is a `type_id`; `match` answers the first time a concrete type is asked.
bool component_is(const Component& c, int type_id, TypeMatch match);

/// `c` (not null) as a T, or null.
template <class T>
T* component_cast(Component* c) {
    // Nothing derives from a final type, so its exact type answers: one compare of
    // type_info addresses (one per type in our statically linked programs).
    if constexpr (std::is_final_v<T> && std::is_base_of_v<Component, T>)
        return &typeid(*c) == &typeid(T) ? static_cast<T*>(c) : nullptr;
    else if constexpr (std::is_base_of_v<Component, T>)
        return component_is(*c, type_id<T>(), &matches_type<T>) ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}

}  // namespace engine
