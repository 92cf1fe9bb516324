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

std::string IdScope::map(const std::string& id) const { return id == root_id ? root_full : prefix + id; }

std::string full_id(const IdScope* scope, const std::string& id) { return scope ? scope->map(id) : id; }

namespace {

// A loop over a worklist: nesting is bounded at parse time, but a walk that recursed
// would still cost one stack frame per level.
void rewrite_refs(json& root, const IdScope* s) {
    if (!s) return;
    std::vector<json*> todo{&root};
    while (!todo.empty()) {
        json& v = *todo.back();
        todo.pop_back();
        if (v.is_object()) {
            for (auto it = v.begin(); it != v.end(); ++it) {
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

const json* find_key(const json& j, std::string_view key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

void merge_into(json& dst, const json& src) {
    if (!dst.is_object()) dst = json::object();
    for (auto it = src.begin(); it != src.end(); ++it) dst[it.key()] = *it;
}

}  // namespace

// ---- an entry: the object as written and what its instance changes ------------------

const json* ObjectEntry::value(const char* key) const {
    if (const json* v = find_key(patch, key)) return v;
    return written ? find_key(*written, key) : nullptr;
}

size_t ObjectEntry::component_count() const {
    return std::max(components ? components->size() : size_t{0}, component_patches.size());
}

const json* ObjectEntry::written_component(size_t k) const {
    return components && k < components->size() ? &(*components)[k] : nullptr;
}

const json& ObjectEntry::component_patch(size_t k) const {
    static const json none;
    return k < component_patches.size() ? component_patches[k] : none;
}

const json* ObjectEntry::component_value(size_t k, const char* key) const {
    if (const json* v = find_key(component_patch(k), key)) return v;
    const json* c = written_component(k);
    return c ? find_key(*c, key) : nullptr;
}

json ObjectEntry::merged() const {
    json d = written ? *written : json::object();
    d.erase("components");
    if (components) {
        json list = *components;
        rewrite_refs(list, scope.get());
        d["components"] = std::move(list);
    }
    d.erase("parent");
    if (parent) d["parent"] = *parent;
    if (patch.is_object())
        for (auto it = patch.begin(); it != patch.end(); ++it) {
            if (it.key() == "transform") merge_into(d["transform"], *it);
            else d[it.key()] = *it;
        }
    if (!component_patches.empty()) {
        json& list = d["components"];
        if (!list.is_array()) list = json::array();
        for (size_t k = 0; k < component_patches.size(); ++k) {
            if (!component_patches[k].is_object()) continue;
            while (list.size() <= k) list.push_back(json::object());
            merge_into(list[k], component_patches[k]);
        }
    }
    return d;
}

namespace {

bool read_text(const std::string& path, std::string& out, std::string& why) { return read_content_file(path, out, why); }

bool parse_json(std::string_view text, const std::string& file, json& out, std::vector<SceneFault>& faults,
                const std::atomic<bool>* cancel = nullptr) {
    JsonError e;
    if (parse_json_text(text, out, e, cancel)) return true;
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
bool is_instance_key(std::string_view k) {
    return k == "id" || k == "prefab" || k == "name" || k == "tag" || k == "active" || k == "parent" || k == "transform" ||
           k == "overrides";
}

// The "asset_files" and "assets" of a scene or prefab document, in the order they apply.
void read_asset_sections(json& doc, const std::string& file, const ContentPaths& paths,
                         std::vector<std::pair<std::string, json>>& out, std::vector<SceneFault>& faults) {
    if (auto af = doc.find("asset_files"); af != doc.end()) {
        if (!af->is_array()) {
            faults.push_back(fault_at(file, "", "", "asset_files", "expected an array of names, got " + json_kind(*af)));
        } else {
            for (auto& n : *af) {
                if (!n.is_string() || !is_plain_content_name(n.get_ref<const std::string&>())) {
                    faults.push_back(fault_at(file, "", "", "asset_files", "not an asset file name: " + n.dump()));
                    continue;
                }
                std::string path = paths.asset_file(n.get<std::string>()), atext, why;
                json adoc;
                if (!read_text(path, atext, why))
                    faults.push_back(fault_at(file, "", "", "asset_files", "missing asset file \"" + path + "\" (" + why + ")"));
                else if (parse_json(atext, path, adoc, faults))
                    out.emplace_back(path, std::move(adoc));
            }
        }
    }
    if (auto a = doc.find("assets"); a != doc.end()) out.emplace_back(file, std::move(*a));
}

class Expander {
public:
    Expander(const ContentPaths& paths, SceneData& out, const std::atomic<bool>* cancel)
        : paths_(paths), out_(out), cancel_(cancel) {}
    /// A limit was passed or the read was cancelled: the rest is skipped.
    bool stopped() const { return over_limit || (cancel_ && cancel_->load(std::memory_order_relaxed)); }
    bool over_limit = false;
    /// Assets the used prefabs define (the scene's own definitions apply after them).
    std::vector<std::pair<std::string, json>> prefab_assets;

    /// Entries point into `objects`, which must outlive them (SceneData::documents).
    void expand_list(const json& objects, const std::string& file, const std::shared_ptr<const IdScope>& scope, int depth) {
        if (!objects.is_array()) {
            fault(file, "", "", "objects", "expected an array of objects, got " + json_kind(objects));
            return;
        }
        const IdScope* s = scope.get();
        for (size_t i = 0; i < objects.size() && !stopped(); ++i) {
            const json& o = objects[i];
            if (!o.is_object()) {
                fault(file, "", "", "objects[" + std::to_string(i) + "]", "expected an object, got " + json_kind(o));
                continue;
            }
            auto idit = o.find("id");
            const bool named = idit != o.end() && idit->is_string() && !idit->get_ref<const std::string&>().empty();
            // Objects without an id cannot be referred to.
            std::string full = full_id(s, named ? idit->get_ref<const std::string&>() : "@" + std::to_string(i));
            if (idit != o.end() && !named) fault(file, "object", full, "id", "expected a non-empty string, got " + json_kind(*idit));
            if (o.contains("prefab")) {
                expand_instance(o, full, file, s, depth);
                continue;
            }
            for (auto it = o.begin(); it != o.end(); ++it)
                if (!is_object_key(it.key())) fault(file, "object", full, it.key(), "unknown key");
            ObjectEntry entry;
            entry.written = &o;
            entry.scope = scope;
            if (auto p = o.find("parent"); p != o.end()) {
                if (p->is_string()) entry.parent = full_id(s, p->get_ref<const std::string&>());
                else if (!p->is_null()) fault(file, "object", full, "parent", "expected an object id, got " + json_kind(*p));
            }
            if (auto c = o.find("components"); c != o.end()) {
                if (c->is_array()) entry.components = &*c;
                else fault(file, "object", full, "components", "expected an array, got " + json_kind(*c));
            }
            if (out_.objects.size() >= kMaxSceneObjects) {
                stop(file, full, "more than " + std::to_string(kMaxSceneObjects) + " objects after prefab expansion");
                return;
            }
            entry.id = std::move(full);
            entry.file = file;
            out_.objects.push_back(std::move(entry));
        }
    }

    /// The prefab documents the entries point into, for SceneData to keep.
    void hand_over_documents() {
        for (auto& [name, p] : cache_)
            if (p.doc) out_.documents.push_back(std::move(p.doc));
        cache_.clear();
    }

private:
    struct Prefab {
        std::string path;
        std::shared_ptr<json> doc;  // null: missing or unreadable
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

    const Prefab& prefab(const std::string& name) {
        auto it = cache_.find(name);
        if (it != cache_.end()) return it->second;
        Prefab p;
        p.path = paths_.prefab(name);
        std::string text, why;
        if (!read_text(p.path, text, why)) {
            p.missing = true;
        } else {
            auto doc = std::make_shared<json>();
            if (parse_json(text, p.path, *doc, out_.faults, cancel_)) {
                if (doc->is_object() && doc->contains("objects")) {
                    read_asset_sections(*doc, p.path, paths_, prefab_assets, out_.faults);
                    p.doc = doc;
                } else {
                    fault(p.path, "", "", "objects", "a prefab is an object with \"objects\"");
                }
            }
        }
        return cache_.emplace(name, std::move(p)).first->second;
    }

    ObjectEntry* find_entry(size_t from, const std::string& id) {
        for (size_t i = from; i < out_.objects.size(); ++i)
            if (out_.objects[i].id == id) return &out_.objects[i];
        return nullptr;
    }

    static void set_patch(ObjectEntry& e, const std::string& key, const json& v) {
        if (key == "transform") merge_into(e.patch["transform"], v);
        else e.patch[key] = v;
    }

    void expand_instance(const json& o, const std::string& full, const std::string& file, const IdScope* outer, int depth) {
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!is_instance_key(it.key())) fault(file, "object", full, it.key(), "unknown key");
        const json& pj = *o.find("prefab");
        if (!pj.is_string()) {
            fault(file, "object", full, "prefab", "expected a prefab name, got " + json_kind(pj));
            return;
        }
        std::string name = pj.get<std::string>();
        if (!is_plain_content_name(name)) {
            fault(file, "object", full, "prefab", "\"" + name + "\" is not a prefab name");
            return;
        }
        if (std::find(chain_.begin(), chain_.end(), name) != chain_.end()) {
            fault(file, "object", full, "prefab", "prefab \"" + name + "\" contains itself");
            return;
        }
        if (depth >= kMaxPrefabDepth) {
            fault(file, "object", full, "prefab", "prefabs nest deeper than " + std::to_string(kMaxPrefabDepth) + " levels");
            return;
        }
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
        const json& objs = *p.doc->find("objects");
        if (!objs.is_array() || objs.empty() || !objs[0].is_object()) {
            // Once per prefab, not once per copy.
            if (std::find(empty_.begin(), empty_.end(), name) == empty_.end()) {
                empty_.push_back(name);
                fault(p.path, "", "", "objects", "a prefab needs at least one object");
            }
            return;
        }
        const json* root_id = find_key(objs[0], "id");
        std::string root_local = root_id && root_id->is_string() ? root_id->get<std::string>() : "@0";
        auto inner = std::make_shared<const IdScope>(IdScope{full + "/", root_local, full});
        const std::string prefab_path = p.path;
        size_t start = out_.objects.size();
        chain_.push_back(name);
        expand_list(objs, prefab_path, inner, depth + 1);
        chain_.pop_back();
        ObjectEntry* root = find_entry(start, full);
        if (!root) return;

        for (const char* k : {"name", "tag", "active"})
            if (auto it = o.find(k); it != o.end()) root->patch[k] = *it;
        if (auto t = o.find("transform"); t != o.end()) {
            if (t->is_object()) set_patch(*root, "transform", *t);
            else fault(file, "object", full, "transform", "expected an object, got " + json_kind(*t));
        }
        root->parent.reset();
        if (auto par = o.find("parent"); par != o.end()) {
            if (par->is_string()) root->parent = full_id(outer, par->get_ref<const std::string&>());
            else if (!par->is_null()) fault(file, "object", full, "parent", "expected an object id, got " + json_kind(*par));
        }
        auto ovs = o.find("overrides");
        if (ovs == o.end()) return;
        if (!ovs->is_object()) {
            fault(file, "object", full, "overrides", "expected an object, got " + json_kind(*ovs));
            return;
        }
        for (auto ov = ovs->begin(); ov != ovs->end(); ++ov) {
            const std::string where = "overrides." + ov.key();
            ObjectEntry* entry = find_entry(start, ov.key().empty() ? full : inner->map(ov.key()));
            if (!entry) {
                fault(file, "object", full, where, "prefab \"" + name + "\" has no object \"" + ov.key() + "\"");
                continue;
            }
            if (!ov->is_object()) {
                fault(file, "object", full, where, "expected an object, got " + json_kind(*ov));
                continue;
            }
            for (auto it = ov->begin(); it != ov->end(); ++it) {
                const std::string& k = it.key();
                if (k == "name" || k == "tag" || k == "active" || (k == "transform" && it->is_object())) {
                    set_patch(*entry, k, *it);
                } else if (k == "components" && it->is_object()) {
                    apply_component_overrides(*entry, *it, file, full, where, outer);
                } else {
                    fault(file, "object", full, where + "." + k, k == "transform" || k == "components"
                                                                     ? "expected an object, got " + json_kind(*it)
                                                                     : std::string("cannot be overridden"));
                }
            }
        }
    }

    void apply_component_overrides(ObjectEntry& entry, const json& comps, const std::string& file, const std::string& full,
                                   const std::string& where, const IdScope* outer) {
        for (auto c = comps.begin(); c != comps.end(); ++c) {
            std::string type;
            int index = 0;
            const std::string at = where + ".components." + c.key();
            if (!split_type_key(c.key(), type, index)) {
                fault(file, "object", full, at, "expected a type name or \"Type[n]\"");
                continue;
            }
            if (!c->is_object()) {
                fault(file, "object", full, at, "expected an object of fields, got " + json_kind(*c));
                continue;
            }
            int seen = 0;
            const size_t count = entry.component_count();
            size_t slot = count;
            for (size_t i = 0; i < count; ++i) {
                const json* w = entry.written_component(i);
                if (!(w && w->is_object()) && !entry.component_patch(i).is_object()) continue;
                const json* t = entry.component_value(i, "type");
                if (t && *t == type && seen++ == index) {
                    slot = i;
                    break;
                }
            }
            if (slot == count) {
                if (index > seen) {
                    fault(file, "object", full, at, "the object has no " + c.key());
                    continue;
                }
                entry.component_patches.resize(count + 1);
                entry.component_patches[slot] = json{{"type", type}};
            } else if (entry.component_patches.size() <= slot) {
                entry.component_patches.resize(slot + 1);
            }
            json fields = *c;
            rewrite_refs(fields, outer);
            json& dst = entry.component_patches[slot];
            for (auto f = fields.begin(); f != fields.end(); ++f) {
                dst[f.key()] = *f;
                entry.origin[std::to_string(slot) + "." + f.key()] = file;
            }
        }
    }

    const ContentPaths& paths_;
    SceneData& out_;
    const std::atomic<bool>* cancel_;
    std::unordered_map<std::string, Prefab> cache_;
    std::vector<std::string> chain_;
    std::vector<std::string> empty_;
    size_t instances_ = 0;
};

void drop_contents(SceneData& d) {
    d.usable = false;
    d.objects.clear();
    d.assets.clear();
    d.documents.clear();
}

void expand_document(json& doc, SceneData& d, const ContentPaths& paths, const std::atomic<bool>* cancel) {
    d.usable = true;
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects" && it.key() != "assets" && it.key() != "asset_files")
            d.faults.push_back(fault_at(d.file, "", "", it.key(), "unknown key"));
    read_asset_sections(doc, d.file, paths, d.assets, d.faults);
    Expander ex(paths, d, cancel);
    if (auto o = doc.find("objects"); o != doc.end()) {
        // Instances make several entries each; growing the list a few times less is worth a guess.
        if (o->is_array()) d.objects.reserve(std::min(o->size() * 4, kMaxSceneObjects));
        ex.expand_list(*o, d.file, nullptr, 0);
    }
    ex.hand_over_documents();
    if (ex.stopped()) {
        if (!ex.over_limit) d.faults.push_back(fault_at(d.file, "", "", "", "reading was cancelled"));
        drop_contents(d);
        return;
    }
    d.assets.insert(d.assets.begin(), std::make_move_iterator(ex.prefab_assets.begin()),
                    std::make_move_iterator(ex.prefab_assets.end()));
}

SceneData parse_document(std::string_view text, const std::string& file, const ContentPaths& paths,
                         std::atomic<float>* progress, const std::atomic<bool>* cancel) {
    SceneData d;
    d.file = file;
    auto doc = std::make_shared<json>();
    if (!parse_json(text, file, *doc, d.faults, cancel)) return d;
    if (progress) progress->store(0.5f);
    if (!doc->is_object()) {
        d.faults.push_back(fault_at(file, "", "", "", "expected an object with \"objects\", got " + json_kind(*doc)));
        return d;
    }
    d.documents.push_back(doc);
    if (!guarded([&] { return fault_at(file, "", "", "", ""); }, d.faults, [&] { expand_document(*doc, d, paths, cancel); })) {
        drop_contents(d);
        return d;
    }
    if (!d.usable) return d;
    if (progress) progress->store(0.8f);

    std::unordered_map<std::string, size_t> first;
    first.reserve(d.objects.size());
    for (size_t i = 0; i < d.objects.size(); ++i) {
        auto [it, fresh] = first.emplace(d.objects[i].id, i);
        if (!fresh)
            d.faults.push_back(fault_at(d.objects[i].file, "object", d.objects[i].id, "id",
                                        "duplicate id (first in " + d.objects[it->second].file + ")"));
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

SceneData parse_scene_text(std::string_view text, const std::string& file, const ContentPaths& paths) {
    return parse_document(text, file, paths, nullptr, nullptr);
}

}  // namespace engine
