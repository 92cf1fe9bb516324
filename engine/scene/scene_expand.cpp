// Reading a scene: the file parsed, its prefabs read once each and expanded into
// entries. An instance's objects are not copied out of its prefab: each entry points at
// the object as its file wrote it and keeps only what the instance changes, and the
// prefab's references are mapped to full ids when they are read.

#include <algorithm>

#include "engine/scene/codec.h"
#include "engine/scene/json_read.h"
#include "engine/scene/scene_detail.h"
#include "engine/scene/scene_file.h"

namespace engine {

using json = nlohmann::json;
using scene_detail::fault_at;
using scene_detail::guarded;
using scene_detail::split_type_key;

namespace {

// The full id of `id` as written under `scope`, made in one allocation at most.
std::string mapped_id(const IdScope* scope, std::string_view id) {
    if (!scope) return std::string(id);
    // Inside a prefab, the root's own id stands for the instance itself, and other ids get the
    // prefix. With prefix "car1/", root_id "body" and root_full "car1", "body" becomes "car1" and
    // "wheel" becomes "car1/wheel".
    if (id == scope->root_id) return scope->root_full;
    std::string out;
    out.reserve(scope->prefix.size() + id.size());
    out.append(scope->prefix).append(id);
    return out;
}

}  // namespace

std::string IdScope::map(const std::string& id) const { return mapped_id(this, id); }

std::string full_id(const IdScope* scope, const std::string& id) { return mapped_id(scope, id); }

namespace {

// A loop over a worklist: nesting is bounded at parse time, but a walk that recursed
// would still cost one stack frame per level.
void rewrite_refs(json& root, const IdScope* s) {
    // A null scope means the ids were written in the scene file itself, where they are already
    // full.
    if (!s) return;
    // The stored pointers stay good because the walk only replaces string values in place; no
    // object or array gains or loses an element while it runs.
    std::vector<json*> todo{&root};
    while (!todo.empty()) {
        json& v = *todo.back();
        todo.pop_back();
        if (v.is_object()) {
            for (auto it = v.begin(); it != v.end(); ++it) {
                // A "ref" key is handled here at whatever depth it sits. One whose value is not a
                // string is left as it is and not walked into.
                if (it.key() == "ref") {
                    if (it->is_string()) *it = s->map(it->get<std::string>());
                } else if (it->is_structured()) {
                    todo.push_back(&*it);
                }
            }
        } else if (v.is_array()) {
            for (auto& x : v)
                if (x.is_structured()) todo.push_back(&x);
        }
    }
}

}  // namespace

// ---- what an instance changes --------------------------------------------------------

void PatchFields::set(std::string_view key, const JsonValue& value, std::shared_ptr<const IdScope> scope) {
    // The list stays sorted by key with one entry per key, so setting a key again replaces the
    // earlier value. Nested instances rely on this: the inner prefab's changes are set first and
    // the outer file's later ones win. The address of the value is stored, so its document must
    // outlive the patch.
    auto it = std::lower_bound(fields.begin(), fields.end(), key, [](const Field& f, std::string_view k) { return f.key < k; });
    if (it != fields.end() && it->key == key) *it = {key, &value, std::move(scope)};
    else fields.insert(it, {key, &value, std::move(scope)});
}

const PatchFields::Field* PatchFields::find(std::string_view key) const {
    for (const Field& f : fields)
        if (f.key == key) return &f;
    return nullptr;
}

// ---- an entry: the object as written and what its instance changes ------------------

const JsonValue* ObjectEntry::value(std::string_view key) const {
    // A changed field hides the written one. Only `patch` is consulted here, so changes kept in
    // transform_patch and component_patches do not show through this call.
    if (const PatchFields::Field* f = patch.find(key)) return f->value;
    return written ? written->find(key) : nullptr;
}

size_t ObjectEntry::component_count() const {
    // Either list can be the longer one. With two written components, a change to slot 0 leaves
    // one patch and the count is 2; adding a component grows the patches to three and the count is
    // 3.
    return std::max(components ? components->size() : size_t{0}, component_patches.size());
}

const JsonValue* ObjectEntry::written_component(size_t k) const {
    return components && k < components->size() ? &(*components)[k] : nullptr;
}

const ComponentPatch& ObjectEntry::component_patch(size_t k) const {
    // One shared empty patch lets callers hold a reference for a slot nothing has changed.
    static const ComponentPatch none{};
    return k < component_patches.size() ? component_patches[k] : none;
}

const JsonValue* ObjectEntry::component_value(size_t k, std::string_view key) const {
    const ComponentPatch& p = component_patch(k);
    // The order decides who wins: changed fields, then the type of a component that an override
    // added, then the component as written. An added component has no written form, so without the
    // second step its type would not be found.
    if (const PatchFields::Field* f = p.fields.find(key)) return f->value;
    if (key == "type" && p.added_type.is_string()) return &p.added_type;
    const JsonValue* c = written_component(k);
    return c ? c->find(key) : nullptr;
}

// Builds a separate library document by copying the written object and laying the instance's
// changes over it. The "id" stays as the file wrote it; the full id is in the entry.
json ObjectEntry::merged() const {
    json d = written ? to_library_json(*written) : json::object();
    d.erase("components");
    if (components) {
        json list = to_library_json(*components);
        // References are mapped before any component patch goes in, because patched fields carry
        // their own scopes. Mapping the finished list instead would put this entry's prefix on ids
        // that another file wrote.
        rewrite_refs(list, scope.get());
        d["components"] = std::move(list);
    }
    // The written parent is an id local to its file, and an instance may have replaced or removed
    // it, so only the entry's resolved parent is put back.
    d.erase("parent");
    if (parent) d["parent"] = *parent;
    for (auto& f : patch.fields) d[std::string(f.key)] = to_library_json(*f.value);
    if (!transform_patch.empty()) {
        json& t = d["transform"];
        if (!t.is_object()) t = json::object();
        for (auto& f : transform_patch.fields) t[std::string(f.key)] = to_library_json(*f.value);
    }
    if (!component_patches.empty()) {
        json& list = d["components"];
        if (!list.is_array()) list = json::array();
        for (size_t k = 0; k < component_patches.size(); ++k) {
            const ComponentPatch& p = component_patches[k];
            // Growing component_patches to reach a later slot leaves unused patches in between.
            // Skipping them keeps written components as they are and avoids padding the list on
            // their account.
            if (!p.present) continue;
            while (list.size() <= k) list.push_back(json::object());
            json& c = list[k];
            if (!c.is_object()) c = json::object();
            if (p.added_type.is_string()) c["type"] = std::string(p.added_type.str());
            for (auto& f : p.fields.fields) {
                json v = to_library_json(*f.value);
                // Each field is mapped with the scope of the file that set it, so one component
                // can mix references from the prefab and from several outer files.
                rewrite_refs(v, f.scope.get());
                c[std::string(f.key)] = std::move(v);
            }
        }
    }
    return d;
}

namespace {

bool read_text(const std::string& path, std::string& out, std::string& why) { return read_content_file(path, out, why); }

bool parse_json(std::string_view text, const std::string& file, JsonDoc& out, std::vector<SceneFault>& faults,
                const std::atomic<bool>* cancel = nullptr) {
    JsonError e;
    if (parse_json_doc(text, out, e, cancel)) return true;
    SceneFault f;
    f.file = file;
    f.line = e.line;
    f.column = e.column;
    f.message = std::move(e.message);
    faults.push_back(std::move(f));
    return false;
}

bool is_object_key(std::string_view k) {
    return k == "id" || k == "name" || k == "tag" || k == "active" || k == "parent" || k == "transform" || k == "components";
}
// An instance has "overrides" where a plain object has "components": its components are changed
// only through overrides, and a direct "components" key is reported as unknown.
bool is_instance_key(std::string_view k) {
    return k == "id" || k == "prefab" || k == "name" || k == "tag" || k == "active" || k == "parent" || k == "transform" ||
           k == "overrides";
}

using AssetSections = std::vector<std::pair<std::string, const JsonValue*>>;

// The "asset_files" and "assets" of a scene or prefab document, in the order they apply;
// the asset files' documents join `docs`.
void read_asset_sections(const JsonValue& doc, const std::string& file, const ContentPaths& paths, AssetSections& out,
                         std::vector<std::shared_ptr<const JsonDoc>>& docs, std::vector<SceneFault>& faults) {
    if (const JsonValue* af = doc.find("asset_files")) {
        if (!af->is_array()) {
            faults.push_back(fault_at(file, "", "", "asset_files", "expected an array of names, got " + json_kind(*af)));
        } else {
            for (auto& n : *af) {
                // The name is checked before it is made into a path. A bad name is reported and
                // skipped, and the remaining names are still read.
                if (!n.is_string() || !is_plain_content_name(n.str())) {
                    faults.push_back(fault_at(file, "", "", "asset_files", "not an asset file name: " + to_library_json(n).dump()));
                    continue;
                }
                std::string path = paths.asset_file(std::string(n.str())), atext, why;
                auto adoc = std::make_shared<JsonDoc>();
                if (!read_text(path, atext, why)) {
                    faults.push_back(fault_at(file, "", "", "asset_files", "missing asset file \"" + path + "\" (" + why + ")"));
                } else if (parse_json(atext, path, *adoc, faults)) {
                    // The section points into the parsed document, so `docs` has to keep that
                    // document. Moving the shared pointer on the next line does not move the
                    // document itself, and the address stays good.
                    out.emplace_back(path, &adoc->root());
                    docs.push_back(std::move(adoc));
                }
            }
        }
    }
    // Added after the asset files, so that a document's own definitions apply later than those of
    // the files it names.
    if (const JsonValue* a = doc.find("assets")) out.emplace_back(file, a);
}

// Turns written objects into entries appended to the SceneData. expand_list and expand_instance
// call each other down through nested prefabs, sharing the prefab cache, the chain of open prefabs
// and the instance count. Call hand_over_documents once expansion is finished, since until then
// the prefab documents are held by the cache, and check stopped() before using the result.
class Expander {
public:
    Expander(const ContentPaths& paths, SceneData& out, const std::atomic<bool>* cancel)
        : paths_(paths), out_(out), cancel_(cancel) {}
    /// A limit was passed or the read was cancelled: the rest is skipped.
    bool stopped() const { return over_limit || (cancel_ && cancel_->load(std::memory_order_relaxed)); }
    bool over_limit = false;
    /// Assets the used prefabs define (the scene's own definitions apply after them).
    AssetSections prefab_assets;

    /// Entries point into `objects`, which must outlive them (SceneData::documents).
    void expand_list(const JsonValue& objects, const std::shared_ptr<const std::string>& file_name,
                     const std::shared_ptr<const IdScope>& scope, int depth) {
        const std::string& file = *file_name;
        if (!objects.is_array()) {
            fault(file, "", "", "objects", "expected an array of objects, got " + json_kind(objects));
            return;
        }
        const IdScope* s = scope.get();
        // Asking stopped() before each object makes every enclosing list end too when a limit is
        // passed deep inside a nested prefab.
        for (size_t i = 0; i < objects.size() && !stopped(); ++i) {
            const JsonValue& o = objects[i];
            if (!o.is_object()) {
                fault(file, "", "", "objects[" + std::to_string(i) + "]", "expected an object, got " + json_kind(o));
                continue;
            }
            const JsonValue* idv = o.find("id");
            // An object with no usable id is named by its position: index 2 under prefix "car1/"
            // becomes "car1/@2". Leaving the id out is allowed; only one that is present but empty
            // or not a string is a fault.
            const bool named = idv && idv->is_string() && !idv->str().empty();
            // Objects without an id cannot be referred to.
            std::string full = named ? mapped_id(s, idv->str()) : mapped_id(s, "@" + std::to_string(i));
            if (idv && !named) fault(file, "object", full, "id", "expected a non-empty string, got " + json_kind(*idv));
            if (o.contains("prefab")) {
                expand_instance(o, full, file, scope, depth);
                continue;
            }
            for (auto& m : o)
                if (!is_object_key(m.key())) fault(file, "object", full, std::string(m.key()), "unknown key");
            ObjectEntry entry;
            entry.written = &o;
            entry.scope = scope;
            if (const JsonValue* p = o.find("parent")) {
                // The parent is an id of the same file, so it takes the same scope as the object's
                // own id. A null parent counts as none, without a fault.
                if (p->is_string()) entry.parent = mapped_id(s, p->str());
                else if (!p->is_null()) fault(file, "object", full, "parent", "expected an object id, got " + json_kind(*p));
            }
            if (const JsonValue* c = o.find("components")) {
                if (c->is_array()) entry.components = c;
                else fault(file, "object", full, "components", "expected an array, got " + json_kind(*c));
            }
            // Checked before each append, so exactly kMaxSceneObjects entries are accepted and the
            // next one ends the read. Objects that come from prefabs count as well.
            if (out_.objects.size() >= kMaxSceneObjects) {
                stop(file, full, "more than " + std::to_string(kMaxSceneObjects) + " objects after prefab expansion");
                return;
            }
            // The id is moved only now because the fault messages above still need it.
            entry.id = std::move(full);
            entry.file = file_name;
            out_.objects.push_back(std::move(entry));
        }
    }

    /// The prefab documents the entries point into, for SceneData to keep.
    void hand_over_documents() {
        // Runs after the last expand_list: it empties the cached prefabs, while the entries go on
        // pointing into the documents moved here. Prefabs that failed to load have no document to
        // pass on.
        for (auto& [name, p] : cache_)
            if (p.doc) out_.documents.push_back(std::move(p.doc));
        cache_.clear();
    }

private:
    struct Prefab {
        std::string path;
        /// The path once for every entry made from the prefab.
        std::shared_ptr<const std::string> file;
        std::shared_ptr<const JsonDoc> doc;  // null: missing or unreadable
        // Set only when the file could not be read. A file that was read but did not parse, or has
        // no "objects", leaves `doc` null with this false, and its instances are reported as
        // unusable rather than missing.
        bool missing = false;
    };

    void fault(const std::string& file, const char* kind, const std::string& id, const std::string& field, std::string msg) {
        out_.faults.push_back(fault_at(file, kind, id, field, std::move(msg)));
    }
    // One fault for the whole scene: past a limit nothing more is read.
    void stop(const std::string& file, const std::string& id, const std::string& why) {
        fault(file, "object", id, "", why + "; the scene is not loaded (from " + out_.file + ")");
        over_limit = true;
    }

    // Failures are cached like successes, so a broken prefab is read once and its own faults are
    // recorded once, however many instances use it. The returned reference survives later
    // insertions, because unordered_map does not move its elements when it grows.
    const Prefab& prefab(const std::string& name) {
        auto it = cache_.find(name);
        if (it != cache_.end()) return it->second;
        Prefab p;
        p.path = paths_.prefab(name);
        p.file = std::make_shared<const std::string>(p.path);
        std::string text, why;
        if (!read_text(p.path, text, why)) {
            p.missing = true;
        } else {
            auto doc = std::make_shared<JsonDoc>();
            if (parse_json(text, p.path, *doc, out_.faults, cancel_)) {
                if (doc->root().is_object() && doc->root().contains("objects")) {
                    // Reached once per prefab thanks to the cache, so ten instances of it still
                    // add its asset sections a single time.
                    read_asset_sections(doc->root(), p.path, paths_, prefab_assets, out_.documents, out_.faults);
                    p.doc = doc;
                } else {
                    fault(p.path, "", "", "objects", "a prefab is an object with \"objects\"");
                }
            }
        }
        return cache_.emplace(name, std::move(p)).first->second;
    }

    // The search starts at the instance's first entry, so an equal id earlier in the scene is not
    // picked up. The returned pointer is good only until the next append to out_.objects, which is
    // why callers look entries up after expand_list has returned.
    ObjectEntry* find_entry(size_t from, const std::string& id) {
        for (size_t i = from; i < out_.objects.size(); ++i)
            if (out_.objects[i].id == id) return &out_.objects[i];
        return nullptr;
    }

    static void set_transform(ObjectEntry& e, const JsonValue& t) {
        // Merged field by field: an instance that writes one transform field keeps the prefab's
        // values for the others.
        for (auto& m : t) e.transform_patch.set(m.key(), m, nullptr);
    }

    // Expands the prefab first, so that its entries exist, then patches the root with the
    // instance's own fields, and applies "overrides" last. An override naming the root therefore
    // beats the instance's own "name", "tag" or "active". `full` is the instance's id, `outer` the
    // scope of the file that wrote it.
    void expand_instance(const JsonValue& o, const std::string& full, const std::string& file,
                         const std::shared_ptr<const IdScope>& outer, int depth) {
        for (auto& m : o)
            if (!is_instance_key(m.key())) fault(file, "object", full, std::string(m.key()), "unknown key");
        const JsonValue& pj = o["prefab"];
        if (!pj.is_string()) {
            fault(file, "object", full, "prefab", "expected a prefab name, got " + json_kind(pj));
            return;
        }
        std::string name(pj.str());
        if (!is_plain_content_name(name)) {
            fault(file, "object", full, "prefab", "\"" + name + "\" is not a prefab name");
            return;
        }
        // chain_ holds the prefabs being expanded at this moment. If "a" contains "b" and "b"
        // contains "a", the chain is "a", "b" when "a" turns up again and is refused. Two
        // instances of "a" side by side are fine, since its name is popped in between.
        if (std::find(chain_.begin(), chain_.end(), name) != chain_.end()) {
            fault(file, "object", full, "prefab", "prefab \"" + name + "\" contains itself");
            return;
        }
        if (depth >= kMaxPrefabDepth) {
            fault(file, "object", full, "prefab", "prefabs nest deeper than " + std::to_string(kMaxPrefabDepth) + " levels");
            return;
        }
        // Counts over the whole scene and does not go down when a prefab is finished, because
        // nesting multiplies: ten instances per level give 10 + 100 + 1000 = 1110 over three
        // levels. Instances that add no entry, such as those of a missing prefab, count too.
        if (++instances_ > kMaxPrefabInstances) {
            stop(file, full, "more than " + std::to_string(kMaxPrefabInstances) + " prefab instances after expansion");
            return;
        }
        const Prefab& p = prefab(name);
        if (p.missing) {
            fault(file, "object", full, "prefab", "missing prefab \"" + name + "\" (" + p.path + ")");
            return;
        }
        if (!p.doc) {
            fault(file, "object", full, "prefab", "prefab \"" + name + "\" is unusable (" + p.path + ")");
            return;
        }
        const JsonValue& objs = p.doc->root()["objects"];
        if (!objs.is_array() || objs.empty() || !objs[0].is_object()) {
            // Once per prefab, not once per copy.
            if (std::find(empty_.begin(), empty_.end(), name) == empty_.end()) {
                empty_.push_back(name);
                fault(p.path, "", "", "objects", "a prefab needs at least one object");
            }
            return;
        }
        const JsonValue* root_id = objs[0].find("id");
        // "@0" is the name expand_list gives a first object without an id, so a root without one
        // still maps to the instance's id.
        std::string root_local = root_id && root_id->is_string() ? std::string(root_id->str()) : "@0";
        // Scopes nest through the prefix. If prefab instance "car1" holds an instance "wheel", the
        // inner `full` is "car1/wheel", and an object "tire" in that prefab becomes
        // "car1/wheel/tire".
        auto inner = std::make_shared<const IdScope>(IdScope{full + "/", root_local, full});
        const std::shared_ptr<const std::string> prefab_file = p.file;
        size_t start = out_.objects.size();
        chain_.push_back(name);
        expand_list(objs, prefab_file, inner, depth + 1);
        chain_.pop_back();
        // The first object may itself be an instance; the entry with this id then comes from the
        // deeper prefab. There is none when that inner prefab could not be used or a limit ended
        // the read, and the instance's changes are then dropped.
        ObjectEntry* root = find_entry(start, full);
        if (!root) return;

        for (const char* k : {"name", "tag", "active"})
            if (const JsonValue* v = o.find(k)) root->patch.set(v->key(), *v, nullptr);
        if (const JsonValue* t = o.find("transform")) {
            if (t->is_object()) set_transform(*root, *t);
            else fault(file, "object", full, "transform", "expected an object, got " + json_kind(*t));
        }
        // A parent written in the prefab does not carry over to the instance's root. The
        // instance's own parent is mapped with the outer scope, because the outer file wrote it.
        root->parent.reset();
        if (const JsonValue* par = o.find("parent")) {
            if (par->is_string()) root->parent = mapped_id(outer.get(), par->str());
            else if (!par->is_null()) fault(file, "object", full, "parent", "expected an object id, got " + json_kind(*par));
        }
        const JsonValue* ovs = o.find("overrides");
        if (!ovs) return;
        if (!ovs->is_object()) {
            fault(file, "object", full, "overrides", "expected an object, got " + json_kind(*ovs));
            return;
        }
        for (const JsonValue& ov : *ovs) {
            const std::string key(ov.key());
            const std::string where = "overrides." + key;
            // Override keys are ids as seen from inside the prefab, and an empty key means the
            // root. Objects of nested prefabs are reached by path: under "car1", the key
            // "wheel/tire" finds "car1/wheel/tire".
            ObjectEntry* entry = find_entry(start, key.empty() ? full : inner->map(key));
            if (!entry) {
                fault(file, "object", full, where, "prefab \"" + name + "\" has no object \"" + key + "\"");
                continue;
            }
            if (!ov.is_object()) {
                fault(file, "object", full, where, "expected an object, got " + json_kind(ov));
                continue;
            }
            for (const JsonValue& it : ov) {
                const std::string_view k = it.key();
                if (k == "name" || k == "tag" || k == "active") {
                    entry->patch.set(k, it, nullptr);
                } else if (k == "transform" && it.is_object()) {
                    set_transform(*entry, it);
                } else if (k == "components" && it.is_object()) {
                    apply_component_overrides(*entry, it, file, full, where, outer);
                } else {
                    // What arrives here is either "transform" or "components" with a value that is
                    // not an object, or a key such as "parent" that overrides may not touch.
                    fault(file, "object", full, where + "." + std::string(k), k == "transform" || k == "components"
                                                                             ? "expected an object, got " + json_kind(it)
                                                                             : std::string("cannot be overridden"));
                }
            }
        }
    }

    // Override fields keep the scope of the file that wrote them: their references are
    // mapped as that file's ids when they are read.
    void apply_component_overrides(ObjectEntry& entry, const JsonValue& comps, const std::string& file, const std::string& full,
                                   const std::string& where, const std::shared_ptr<const IdScope>& outer) {
        for (const JsonValue& c : comps) {
            std::string type;
            int index = 0;
            const std::string ckey(c.key());
            const std::string at = where + ".components." + ckey;
            if (!split_type_key(ckey, type, index)) {
                fault(file, "object", full, at, "expected a type name or \"Type[n]\"");
                continue;
            }
            if (!c.is_object()) {
                fault(file, "object", full, at, "expected an object of fields, got " + json_kind(c));
                continue;
            }
            int seen = 0;
            const size_t count = entry.component_count();
            size_t slot = count;
            for (size_t i = 0; i < count; ++i) {
                const JsonValue* w = entry.written_component(i);
                // A slot counts only if it was written as an object or an override has filled it;
                // a stray number or string in the written list is passed over.
                if (!(w && w->is_object()) && !entry.component_patch(i).present) continue;
                const JsonValue* t = entry.component_value(i, "type");
                // seen++ runs only when the type matches, so it numbers components of that type
                // alone. With Light, Mesh, Light, the key "Light[1]" raises `seen` to 1 at slot 0,
                // skips slot 1 and stops at slot 2.
                if (t && *t == type && seen++ == index) {
                    slot = i;
                    break;
                }
            }
            if (slot == count) {
                // Only the next free number adds a component. With two Lights, `seen` ends at 2,
                // so "Light[2]" adds a third while "Light[3]" is refused. With none, plain "Light"
                // adds the first.
                if (index > seen) {
                    fault(file, "object", full, at, "the object has no " + ckey);
                    continue;
                }
                // The new slot comes after all written and added components, so existing slot
                // numbers, which the patches and `origin` use, do not shift.
                entry.component_patches.resize(count + 1);
                ComponentPatch& added = entry.component_patches[slot];
                added.present = true;
                // The type name is cut from the key's own text, "Light[2]" giving "Light"; the
                // local `type` ends with this iteration.
                added.added_type = JsonValue::string_view_of(c.key().substr(0, type.size()));
            } else if (entry.component_patches.size() <= slot) {
                entry.component_patches.resize(slot + 1);
            }
            ComponentPatch& dst = entry.component_patches[slot];
            for (const JsonValue& f : c) {
                // Set inside the loop, so an empty override of an existing component leaves its
                // patch unused. An added component was already marked above and exists even
                // without fields.
                dst.present = true;
                dst.fields.set(f.key(), f, outer);
                // Keyed by slot and field, as in "2.color". A later override of the same field
                // replaces the file name, so `origin` names the file whose value is in force.
                entry.origin[std::to_string(slot) + "." + std::string(f.key())] = file;
            }
        }
    }

    const ContentPaths& paths_;
    SceneData& out_;
    const std::atomic<bool>* cancel_;
    std::unordered_map<std::string, Prefab> cache_;
    std::vector<std::string> chain_;
    // Prefabs already reported as having no usable first object.
    std::vector<std::string> empty_;
    size_t instances_ = 0;
};

// Keeps the file name and the faults, so the caller can still tell why nothing was loaded. Objects
// and asset sections go together with the documents because they point into them.
void drop_contents(SceneData& d) {
    d.usable = false;
    d.objects.clear();
    d.assets.clear();
    d.documents.clear();
}

void expand_document(const JsonValue& doc, SceneData& d, const ContentPaths& paths, const std::atomic<bool>* cancel) {
    d.usable = true;
    for (auto& m : doc)
        if (m.key() != "objects" && m.key() != "assets" && m.key() != "asset_files")
            d.faults.push_back(fault_at(d.file, "", "", std::string(m.key()), "unknown key"));
    read_asset_sections(doc, d.file, paths, d.assets, d.documents, d.faults);
    Expander ex(paths, d, cancel);
    if (const JsonValue* o = doc.find("objects")) {
        // Instances make several entries each; growing the list a few times less is worth a guess.
        if (o->is_array()) d.objects.reserve(std::min(o->size() * 4, kMaxSceneObjects));
        // The null scope leaves the scene's own ids as written, and depth 0 is where the prefab
        // nesting limit starts counting.
        ex.expand_list(*o, std::make_shared<const std::string>(d.file), nullptr, 0);
    }
    ex.hand_over_documents();
    if (ex.stopped()) {
        // A passed limit has already recorded its own fault, so only a plain cancellation needs
        // one here.
        if (!ex.over_limit) d.faults.push_back(fault_at(d.file, "", "", "", "reading was cancelled"));
        drop_contents(d);
        return;
    }
    // Prefab sections go in front, although the scene's were read first, so that the scene's own
    // definitions apply last.
    d.assets.insert(d.assets.begin(), ex.prefab_assets.begin(), ex.prefab_assets.end());
}

SceneData parse_document(std::string_view text, const std::string& file, const ContentPaths& paths,
                         std::atomic<float>* progress, const std::atomic<bool>* cancel) {
    SceneData d;
    d.file = file;
    auto doc = std::make_shared<JsonDoc>();
    if (!parse_json(text, file, *doc, d.faults, cancel)) return d;
    if (progress) progress->store(0.5f);
    if (!doc->root().is_object()) {
        d.faults.push_back(fault_at(file, "", "", "", "expected an object with \"objects\", got " + json_kind(doc->root())));
        return d;
    }
    // Entries and asset sections point into this document, so it has to be among the kept ones as
    // well as the prefabs'.
    d.documents.push_back(doc);
    // An exception can leave the entries half built, so everything but the faults is dropped.
    if (!guarded([&] { return fault_at(file, "", "", "", ""); }, d.faults, [&] { expand_document(doc->root(), d, paths, cancel); })) {
        drop_contents(d);
        return d;
    }
    if (!d.usable) return d;
    if (progress) progress->store(0.8f);

    FlatMap<std::string_view, size_t> first;  // the ids stay put: the list is complete
    first.reserve(d.objects.size());
    for (size_t i = 0; i < d.objects.size(); ++i) {
        // For a repeated id, `at` leads to the index stored by the first holder. With ids a, b, a
        // the third entry gets the fault and the message names the file of entry 0. Both entries
        // stay in the list.
        auto [at, fresh] = first.try_emplace(d.objects[i].id, i);
        if (!fresh)
            d.faults.push_back(fault_at(*d.objects[i].file, "object", d.objects[i].id, "id",
                                        "duplicate id (first in " + *d.objects[*at].file + ")"));
    }
    if (progress) progress->store(0.85f);
    return d;
}

}  // namespace

SceneData read_scene_file(const std::string& path, const ContentPaths& paths, std::atomic<float>* progress,
                          const std::atomic<bool>* cancel) {
    std::string text, why;
    if (!read_text(path, text, why)) {
        SceneData d;
        d.file = path;
        d.faults.push_back(fault_at(path, "", "", "", "cannot read the file (" + why + ")"));
        return d;
    }
    if (progress) progress->store(0.1f);
    return parse_document(text, path, paths, progress, cancel);
}

// `file` serves as the name in faults and entries and is not opened. Prefabs and asset files that
// the text names are still read from disk through `paths`.
SceneData parse_scene_text(std::string_view text, const std::string& file, const ContentPaths& paths) {
    return parse_document(text, file, paths, nullptr, nullptr);
}

}  // namespace engine
