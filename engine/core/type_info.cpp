/*
 * Stores type descriptions and finds them by C++ type or by name. Type lookups go through
 * by_type_, while name lookups scan a list in the order of adding and return null when nothing
 * matches. The registry owns the entries and does not remove any here.
 */
#include "engine/core/type_info.h"

namespace engine {

const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}
// Among overloads of one name, the first added is returned.
const MethodInfo* TypeInfo::method(std::string_view n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}
const MethodInfo* TypeInfo::method(std::string_view n, ArgKind arg) const {
    for (auto& m : methods)
        if (m.name == n && m.arg == arg) return &m;
    return nullptr;
}
const SequenceInfo* TypeInfo::sequence(std::string_view n) const {
    for (auto& s : sequences)
        if (s.name == n) return &s;
    return nullptr;
}

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry r;
    return r;
}

TypeInfo* TypeRegistry::find(std::type_index t) {
    auto it = by_type_.find(t);
    return it == by_type_.end() ? nullptr : it->second;
}

// Names are not checked for duplicates, so the earliest entry wins.
const TypeInfo* TypeRegistry::find(std::string_view name) const {
    for (auto& i : infos_)
        if (i->name == name) return i.get();
    return nullptr;
}

TypeInfo& TypeRegistry::get_or_add(std::type_index t) {
    if (TypeInfo* i = find(t)) return *i;
    auto info = std::make_unique<TypeInfo>();
    info->type = t;
    // The map borrows a raw pointer, taken before ownership moves into infos_; growth of that list
    // leaves it valid.
    by_type_[t] = info.get();
    infos_.push_back(std::move(info));
    return *infos_.back();
}

void TypeRegistry::set_name(TypeInfo& info, std::string name) { info.name = std::move(name); }

std::vector<const TypeInfo*> TypeRegistry::all() const {
    std::vector<const TypeInfo*> out;
    for (auto& i : infos_) out.push_back(i.get());
    return out;
}

}  // namespace engine
