#include "engine/scene/scene_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <unordered_set>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/media/audio.h"
#include "engine/media/media.h"
#include "engine/scene/codec.h"
#include "engine/scene/json_read.h"
#include "engine/ui/ui.h"

namespace engine {

using json = nlohmann::json;

// ---- faults and names --------------------------------------------------------

std::string SceneFault::text() const {
    std::string s = file;
    if (line > 0) s += ":" + std::to_string(line) + ":" + std::to_string(column);
    s += ": ";
    if (!id.empty() || !kind.empty()) {
        s += (kind.empty() ? std::string("object") : kind) + " \"" + id + "\"";
        if (!field.empty()) s += ", field \"" + field + "\"";
        s += ": ";
    } else if (!field.empty()) {
        s += "field \"" + field + "\": ";
    }
    return s + message;
}

bool is_plain_content_name(std::string_view name) {
    if (name.empty() || name.size() > 128 || name[0] == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.' || c == ' ';
    });
}

namespace {

SceneFault fault_at(const std::string& file, const char* kind, const std::string& id, const std::string& field,
                    std::string message) {
    SceneFault f;
    f.file = file;
    f.kind = kind;
    f.id = id;
    f.field = field;
    f.message = std::move(message);
    return f;
}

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

// "Type" -> ("Type", 0), "Type[2]" -> ("Type", 2); false for a malformed key.
bool split_type_key(const std::string& key, std::string& type, int& index) {
    index = 0;
    size_t open = key.find('[');
    if (open == std::string::npos) {
        type = key;
        return !key.empty();
    }
    if (key.back() != ']' || open == 0) return false;
    type = key.substr(0, open);
    std::string digits = key.substr(open + 1, key.size() - open - 2);
    if (digits.empty() || digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), [](unsigned char ch) { return ch >= 0x30 && ch <= 0x39; })) return false;
    index = std::stoi(digits);
    return true;
}

// ---- expansion: prefabs and namespaced ids -------------------------------------

// Maps ids written in one file to full ids: identity in a scene; inside a prefab
// instance the root becomes the instance and the rest "<instance>/<id>".
struct Scope {
    std::string prefix, root_id, root_full;
    bool identity() const { return prefix.empty(); }
    std::string map(const std::string& id) const {
        if (identity()) return id;
        return id == root_id ? root_full : prefix + id;
    }
};

// A loop over a worklist: nesting is bounded at parse time, but a walk that recursed
// would still cost one stack frame per level.
void rewrite_refs(json& root, const Scope& s) {
    if (s.identity()) return;
    std::vector<json*> todo{&root};
    while (!todo.empty()) {
        json& v = *todo.back();
        todo.pop_back();
        if (v.is_object()) {
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (it.key() == "ref") {
                    if (it->is_string()) *it = s.map(it->get<std::string>());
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

const std::unordered_set<std::string>& object_keys() {
    static const std::unordered_set<std::string> k = {"id", "name", "tag", "active", "parent", "transform", "components"};
    return k;
}
const std::unordered_set<std::string>& instance_keys() {
    static const std::unordered_set<std::string> k = {"id", "prefab", "name", "tag", "active", "parent", "transform", "overrides"};
    return k;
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

    void expand_list(json& objects, const std::string& file, const Scope& scope, int depth) {
        if (!objects.is_array()) {
            fault(file, "", "", "objects", "expected an array of objects, got " + json_kind(objects));
            return;
        }
        for (size_t i = 0; i < objects.size() && !stopped(); ++i) {
            json& o = objects[i];
            std::string slot = "objects[" + std::to_string(i) + "]";
            if (!o.is_object()) {
                fault(file, "", "", slot, "expected an object, got " + json_kind(o));
                continue;
            }
            std::string local = "@" + std::to_string(i);  // objects without an id cannot be referred to
            auto idit = o.find("id");
            if (idit != o.end()) {
                if (idit->is_string() && !idit->get_ref<const std::string&>().empty()) local = idit->get<std::string>();
                else fault(file, "object", scope.map(local), "id", "expected a non-empty string, got " + json_kind(*idit));
            }
            std::string full = scope.map(local);
            if (o.contains("prefab")) {
                expand_instance(o, full, file, scope, depth);
                continue;
            }
            for (auto it = o.begin(); it != o.end(); ++it)
                if (!object_keys().count(it.key())) fault(file, "object", full, it.key(), "unknown key");
            if (auto p = o.find("parent"); p != o.end()) {
                if (p->is_string()) *p = scope.map(p->get<std::string>());
                else if (!p->is_null()) fault(file, "object", full, "parent", "expected an object id, got " + json_kind(*p));
            }
            if (auto c = o.find("components"); c != o.end()) {
                if (!c->is_array()) {
                    fault(file, "object", full, "components", "expected an array, got " + json_kind(*c));
                    o.erase("components");
                } else {
                    rewrite_refs(*c, scope);
                }
            }
            if (out_.objects.size() >= kMaxSceneObjects) {
                stop(file, full, "more than " + std::to_string(kMaxSceneObjects) + " objects after prefab expansion");
                return;
            }
            ObjectEntry entry;
            entry.id = std::move(full);
            entry.file = file;
            entry.data = std::move(o);
            out_.objects.push_back(std::move(entry));
        }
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

    static void merge_transform(json& data, const json& t) {
        json& dst = data["transform"];
        if (!dst.is_object()) dst = json::object();
        for (auto it = t.begin(); it != t.end(); ++it) dst[it.key()] = *it;
    }

    void expand_instance(json& o, const std::string& full, const std::string& file, const Scope& outer, int depth) {
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!instance_keys().count(it.key())) fault(file, "object", full, it.key(), "unknown key");
        const json& pj = o["prefab"];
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
        json objs = (*p.doc)["objects"];
        if (!objs.is_array() || objs.empty() || !objs[0].is_object()) {
            // Once per prefab, not once per copy.
            if (std::find(empty_.begin(), empty_.end(), name) == empty_.end()) {
                empty_.push_back(name);
                fault(p.path, "", "", "objects", "a prefab needs at least one object");
            }
            return;
        }
        std::string root_local = objs[0].contains("id") && objs[0]["id"].is_string() ? objs[0]["id"].get<std::string>() : "@0";
        Scope inner{full + "/", root_local, full};
        const std::string prefab_path = p.path;  // `p` may move as the cache grows
        size_t start = out_.objects.size();
        chain_.push_back(name);
        expand_list(objs, prefab_path, inner, depth + 1);
        chain_.pop_back();
        ObjectEntry* root = find_entry(start, full);
        if (!root) return;

        for (const char* k : {"name", "tag", "active"})
            if (auto it = o.find(k); it != o.end()) root->data[k] = *it;
        if (auto t = o.find("transform"); t != o.end()) {
            if (t->is_object()) merge_transform(root->data, *t);
            else fault(file, "object", full, "transform", "expected an object, got " + json_kind(*t));
        }
        root->data.erase("parent");
        if (auto par = o.find("parent"); par != o.end()) {
            if (par->is_string()) root->data["parent"] = outer.map(par->get<std::string>());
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
            ObjectEntry* entry = find_entry(start, ov.key().empty() ? full : inner.map(ov.key()));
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
                if (k == "name" || k == "tag" || k == "active") {
                    entry->data[k] = *it;
                } else if (k == "transform" && it->is_object()) {
                    merge_transform(entry->data, *it);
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
                                   const std::string& where, const Scope& outer) {
        json& list = entry.data["components"];
        if (!list.is_array()) list = json::array();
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
            size_t slot = list.size();
            for (size_t i = 0; i < list.size(); ++i) {
                const json& e = list[i];
                if (e.is_object() && e.contains("type") && e["type"] == type && seen++ == index) {
                    slot = i;
                    break;
                }
            }
            if (slot == list.size()) {
                if (index > seen) {
                    fault(file, "object", full, at, "the object has no " + c.key());
                    continue;
                }
                list.push_back(json{{"type", type}});
            }
            json fields = *c;
            rewrite_refs(fields, outer);
            for (auto f = fields.begin(); f != fields.end(); ++f) {
                list[slot][f.key()] = *f;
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

// The one place a fault the checks above missed is caught: the file is refused with
// the library's message instead of the program stopping.
// `where` names the file, object and field being read; it is only asked once something
// went wrong, so reading thousands of fields builds no fault records.
template <class W, class F>
bool guarded(W&& where, std::vector<SceneFault>& faults, F&& work) {
    std::string message;
    try {
        work();
        return true;
    } catch (const json::exception& e) {
        message = std::string("unreadable value: ") + e.what();
    } catch (const std::length_error& e) {
        message = std::string("too large: ") + e.what();
    }
    SceneFault f = where();
    f.message = std::move(message);
    faults.push_back(std::move(f));
    return false;
}

void expand_document(json& doc, SceneData& d, const ContentPaths& paths, const std::atomic<bool>* cancel) {
    d.usable = true;
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects" && it.key() != "assets" && it.key() != "asset_files")
            d.faults.push_back(fault_at(d.file, "", "", it.key(), "unknown key"));
    read_asset_sections(doc, d.file, paths, d.assets, d.faults);
    Expander ex(paths, d, cancel);
    if (auto o = doc.find("objects"); o != doc.end()) ex.expand_list(*o, d.file, Scope{}, 0);
    if (ex.stopped()) {
        if (!ex.over_limit) d.faults.push_back(fault_at(d.file, "", "", "", "reading was cancelled"));
        d.usable = false;
        d.objects.clear();
        d.assets.clear();
        return;
    }
    d.assets.insert(d.assets.begin(), std::make_move_iterator(ex.prefab_assets.begin()),
                    std::make_move_iterator(ex.prefab_assets.end()));
}

SceneData parse_document(std::string_view text, const std::string& file, const ContentPaths& paths,
                         std::atomic<float>* progress, const std::atomic<bool>* cancel) {
    SceneData d;
    d.file = file;
    json doc;
    if (!parse_json(text, file, doc, d.faults, cancel)) return d;
    if (progress) progress->store(0.5f);
    if (!doc.is_object()) {
        d.faults.push_back(fault_at(file, "", "", "", "expected an object with \"objects\", got " + json_kind(doc)));
        return d;
    }
    if (!guarded([&] { return fault_at(file, "", "", "", ""); }, d.faults, [&] { expand_document(doc, d, paths, cancel); })) {
        d.usable = false;
        d.objects.clear();
        d.assets.clear();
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

// ---- creating ------------------------------------------------------------------

class LoadContext final : public CodecContext {
public:
    LoadContext(World& w, std::vector<SceneFault>& faults) : world_(w), faults_(faults) {}
    std::unordered_map<std::string, SceneObject*> by_id;
    std::string file, id, field;
    const char* kind = "object";

    SceneObject* object_by_id(const std::string& i) override {
        auto it = by_id.find(i);
        return it == by_id.end() ? nullptr : it->second;
    }
    Object* component_on(SceneObject& o, const std::string& key, const std::function<bool(Object*)>& want) override {
        if (key.empty()) {
            for (auto& c : o.components())
                if (c->registered() && want(c.get())) return c.get();
            return nullptr;
        }
        std::string type;
        int index = 0;
        if (!split_type_key(key, type, index)) {
            error("\"" + key + "\" is not a component type");
            suppress_ = true;
            return nullptr;
        }
        if (!TypeRegistry::instance().find(type)) {
            error("reference names unknown component type \"" + type + "\"");
            suppress_ = true;
            return nullptr;
        }
        int seen = 0;
        for (auto& c : o.components()) {
            if (!c->registered() || c->type_name() != type || seen++ != index) continue;
            if (!want(c.get())) {
                error("reference to a " + key + " where the field holds another type");
                suppress_ = true;
                return nullptr;
            }
            return c.get();
        }
        return nullptr;
    }
    std::string id_of(const SceneObject&) const override { return {}; }
    std::string type_name_of(const Object&) const override { return {}; }
    std::shared_ptr<Asset> asset_by_name(const std::string& n) override { return world_.assets().get<Asset>(n); }
    void error(const std::string& message) override {
        // One fault once: the codec adds its own line after a reason given here.
        if (suppress_) {
            suppress_ = false;
            return;
        }
        faults_.push_back(fault_at(file, kind, id, field, message));
    }
    void fault(const std::string& f, const std::string& message) { faults_.push_back(fault_at(file, kind, id, f, message)); }

private:
    World& world_;
    std::vector<SceneFault>& faults_;
    bool suppress_ = false;
};

// Asset fields, read and written by the same table.
template <class A>
struct AssetField {
    const char* name;
    std::function<void(A&, const json&, CodecContext&)> read;
    std::function<void(const A&, json&, CodecContext&)> write;
};
template <class A, class M>
AssetField<A> asset_field(const char* name, M A::*m) {
    return {name, [m](A& a, const json& j, CodecContext& c) { read_value(a.*m, j, c); },
            [m](const A& a, json& j, CodecContext& c) { write_value(a.*m, j, c); }};
}

const std::vector<AssetField<AudioClip>>& clip_fields() {
    static const std::vector<AssetField<AudioClip>> f = {
        asset_field("synth", &AudioClip::synth),         asset_field("frequency", &AudioClip::frequency),
        asset_field("frequency_end", &AudioClip::frequency_end), asset_field("duration", &AudioClip::duration),
        asset_field("gain", &AudioClip::gain),           asset_field("sample_rate", &AudioClip::sample_rate),
        asset_field("samples", &AudioClip::samples),
    };
    return f;
}
const std::vector<AssetField<Texture>>& texture_fields() {
    static const std::vector<AssetField<Texture>> f = {
        asset_field("pattern", &Texture::pattern), asset_field("tint", &Texture::tint),
        asset_field("width", &Texture::width),     asset_field("height", &Texture::height),
        asset_field("rgba", &Texture::rgba),
    };
    return f;
}
const std::vector<AssetField<Material>>& material_fields() {
    static const std::vector<AssetField<Material>> f = {
        asset_field("color", &Material::color),
        asset_field("main_texture", &Material::main_texture),
        {"texture_offsets",
         [](Material& m, const json& j, CodecContext& c) {
             if (!j.is_object()) {
                 c.error("expected {\"_MainTex\": [x, y]}, got " + json_kind(j));
                 return;
             }
             for (auto it = j.begin(); it != j.end(); ++it) {
                 Vec2 v{0};
                 if (read_value(v, *it, c)) m.texture_offsets[it.key()] = v;
             }
         },
         [](const Material& m, json& j, CodecContext& c) {
             j = json::object();
             for (auto& [k, v] : m.texture_offsets) write_value(v, j[k], c);
         }},
        asset_field("texture_scale", &Material::texture_scale),
        asset_field("metallic", &Material::metallic),
        asset_field("smoothness", &Material::smoothness),
        asset_field("emission", &Material::emission),
    };
    return f;
}

template <class A>
void define_kind(World& w, const json& list, const char* section, const char* kind, const std::vector<AssetField<A>>& fields,
                 LoadContext& ctx, std::vector<std::shared_ptr<Asset>>& out) {
    ctx.id.clear();
    ctx.kind = "asset";
    if (!list.is_array()) {
        ctx.fault(section, "expected an array, got " + json_kind(list));
        return;
    }
    for (const json& a : list) {
        ctx.id.clear();
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string() || a["name"].get_ref<const std::string&>().empty()) {
            ctx.fault(section, std::string("each ") + kind + " needs a \"name\"");
            continue;
        }
        auto asset = std::make_shared<A>();
        asset->name = a["name"].get<std::string>();
        ctx.id = asset->name;
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (it.key() == "name") continue;
            auto f = std::find_if(fields.begin(), fields.end(), [&](const AssetField<A>& x) { return it.key() == x.name; });
            ctx.field = it.key();
            if (f == fields.end()) ctx.fault(it.key(), "unknown field");
            else f->read(*asset, *it, ctx);
        }
        w.assets().add(asset);
        out.push_back(asset);
    }
}

std::vector<std::shared_ptr<Asset>> define_assets(World& w, SceneData& d, std::vector<SceneFault>& faults) {
    std::vector<std::shared_ptr<Asset>> out;
    LoadContext ctx(w, faults);
    for (auto& [file, section] : d.assets) {
        ctx.file = file;
        ctx.kind = "asset";
        ctx.id.clear();
        if (!section.is_object()) {
            ctx.fault("assets", "expected an object, got " + json_kind(section));
            continue;
        }
        for (auto it = section.begin(); it != section.end(); ++it) {
            const std::string& k = it.key();
            if (k == "clips") define_kind<AudioClip>(w, *it, "clips", "clip", clip_fields(), ctx, out);
            else if (k == "textures") define_kind<Texture>(w, *it, "textures", "texture", texture_fields(), ctx, out);
            else if (k == "materials") define_kind<Material>(w, *it, "materials", "material", material_fields(), ctx, out);
            else {
                ctx.id.clear();
                ctx.fault("assets." + k, "unknown asset kind (clips, textures, materials)");
            }
        }
    }
    for (auto& a : out)
        if (auto* m = dynamic_cast<Material*>(a.get()); m && !m->main_texture.empty() && !w.assets().get<Texture>(m->main_texture))
            faults.push_back(fault_at(d.file, "asset", m->name, "main_texture", "unknown texture \"" + m->main_texture + "\""));
    return out;
}

// Setters that keep their invariants; the codec writes members directly.
void settle(Component& c) {
    if (auto* a = component_cast<AudioSource>(&c)) a->set_volume(a->volume());
    else if (auto* i = component_cast<Image>(&c)) i->set_fill_amount(i->fill_amount());
    else if (auto* s = component_cast<Slider>(&c)) s->set_value_silently(s->value());
}

void read_transform(SceneObject& o, const json& t, LoadContext& ctx) {
    if (!t.is_object()) {
        ctx.fault("transform", "expected an object, got " + json_kind(t));
        return;
    }
    for (auto it = t.begin(); it != t.end(); ++it) {
        const std::string& k = it.key();
        ctx.field = "transform." + k;
        if (k == "position") {
            Vec3 p{0};
            if (read_value(p, *it, ctx)) o.transform().set_local_position(p);
        } else if (k == "rotation") {
            Quat q = quat_identity();
            if (read_value(q, *it, ctx)) o.transform().set_local_rotation(q);
        } else if (k == "scale") {
            Vec3 s{1};
            if (read_value(s, *it, ctx)) o.transform().set_local_scale(s);
        } else {
            ctx.fault(ctx.field, "unknown key (position, rotation, scale)");
        }
    }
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

// ---- ids -------------------------------------------------------------------------

void SceneIds::set(SceneObject& o, const std::string& id) {
    by_object_[&o] = {Ref<SceneObject>(o), id};
    by_id_[id] = Ref<SceneObject>(o);
}

std::string SceneIds::id_of(const SceneObject& o) const {
    auto it = by_object_.find(&o);
    if (it == by_object_.end() || it->second.first.get() != &o) return {};
    return it->second.second;
}

SceneObject* SceneIds::find(const std::string& id) const {
    auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : it->second.get();
}

void SceneIds::clear() {
    by_object_.clear();
    by_id_.clear();
}

// ---- creating objects ----------------------------------------------------------------

std::vector<std::shared_ptr<Asset>> create_scene_objects(World& w, SceneData& d, SceneIds& ids, std::vector<SceneFault>& faults,
                                                         CreateOptions opt) {
    std::vector<std::shared_ptr<Asset>> assets = define_assets(w, d, faults);
    LoadContext ctx(w, faults);
    const size_t n = d.objects.size();
    std::unordered_map<std::string, size_t> index;
    index.reserve(n);
    for (size_t i = 0; i < n; ++i) index.emplace(d.objects[i].id, i);

    struct Pending {
        Component* component;
        const TypeInfo* info;
        size_t entry;
        size_t slot;
    };
    std::vector<Pending> pending;
    pending.reserve(n * 2);
    std::vector<SceneObject*> made(n, nullptr);
    std::vector<uint8_t> state(n, 0);  // 0 not yet, 1 being made, 2 made

    w.begin_batch();
    // The object itself, once its parent exists.
    auto make_one = [&](size_t i, SceneObject* parent) {
        ObjectEntry& s = d.objects[i];
        json& o = s.data;
        ctx.kind = "object";
        ctx.file = s.file;
        ctx.id = s.id;
        std::string name = s.id;
        if (auto nm = o.find("name"); nm != o.end()) {
            if (nm->is_string()) name = nm->get<std::string>();
            else ctx.fault("name", "expected a string, got " + json_kind(*nm));
        }
        SceneObject& obj = w.create_object(std::move(name), parent);
        made[i] = &obj;
        if (auto tg = o.find("tag"); tg != o.end()) {
            if (tg->is_string()) obj.tag = tg->get<std::string>();
            else ctx.fault("tag", "expected a string, got " + json_kind(*tg));
        }
        if (auto t = o.find("transform"); t != o.end()) read_transform(obj, *t, ctx);
        if (auto a = o.find("active"); a != o.end()) {
            if (!a->is_boolean()) ctx.fault("active", "expected a bool, got " + json_kind(*a));
            else if (!a->get<bool>()) obj.set_active(false);
        }
        if (auto cs = o.find("components"); cs != o.end() && cs->is_array()) {
            for (size_t k = 0; k < cs->size(); ++k) {
                json& cj = (*cs)[k];
                const std::string slot = "components[" + std::to_string(k) + "]";
                auto origin = s.origin.find(std::to_string(k) + ".type");
                ctx.file = origin == s.origin.end() ? s.file : origin->second;
                if (!cj.is_object()) {
                    ctx.fault(slot, "expected an object, got " + json_kind(cj));
                    continue;
                }
                auto ty = cj.find("type");
                if (ty == cj.end() || !ty->is_string()) {
                    ctx.fault(slot, "a component needs its \"type\"");
                    continue;
                }
                const TypeInfo* info = TypeRegistry::instance().find(ty->get_ref<const std::string&>());
                if (!info || !info->create) {
                    ctx.fault(slot, "unknown component type \"" + ty->get<std::string>() + "\"");
                    continue;
                }
                std::unique_ptr<Component> c = info->create();
                if (auto en = cj.find("enabled"); en != cj.end() && !info->field("enabled")) {
                    auto* b = dynamic_cast<Behaviour*>(c.get());
                    if (b && en->is_boolean()) b->set_enabled(en->get<bool>());
                    else if (b) ctx.fault(ty->get<std::string>() + ".enabled", "expected a bool, got " + json_kind(*en));
                }
                Component& added = obj.add_component(std::move(c));
                pending.push_back({&added, info, i, k});
            }
            ctx.file = s.file;
        }
    };
    // Parents first, otherwise in file order. The chain of parents not yet made is
    // walked with a list, not by recursion: a file may declare a long chain of parents
    // after their children.
    std::vector<size_t> chain;
    for (size_t first = 0; first < n; ++first) {
        if (state[first] == 2) continue;
        chain.assign(1, first);
        state[first] = 1;
        SceneObject* top_parent = nullptr;
        for (;;) {
            ObjectEntry& s = d.objects[chain.back()];
            auto p = s.data.find("parent");
            if (p == s.data.end() || !p->is_string()) break;
            const std::string& pid = p->get_ref<const std::string&>();
            ctx.kind = "object";
            ctx.file = s.file;
            ctx.id = s.id;
            auto pi = index.find(pid);
            if (pi == index.end()) {
                ctx.fault("parent", "no object \"" + pid + "\"");
                break;
            }
            if (state[pi->second] == 2) {
                top_parent = made[pi->second];
                break;
            }
            if (state[pi->second] == 1) {
                ctx.fault("parent", "the parent chain loops back to this object");
                break;
            }
            state[pi->second] = 1;
            chain.push_back(pi->second);
        }
        for (size_t k = chain.size(); k-- > 0;) {
            size_t i = chain[k];
            SceneObject* parent = k + 1 == chain.size() ? top_parent : made[chain[k + 1]];
            guarded([&] { return fault_at(d.objects[i].file, "object", d.objects[i].id, "", ""); }, faults, [&] { make_one(i, parent); });
            state[i] = 2;
        }
    }

    ctx.by_id.reserve(n);
    for (auto& [id, i] : index) {
        if (!made[i]) continue;
        ctx.by_id.emplace(id, made[i]);
        ids.set(*made[i], id);
    }
    // Fields once every object exists, so references may point anywhere in the file.
    for (auto& p : pending) {
        ObjectEntry& s = d.objects[p.entry];
        json& cj = s.data["components"][p.slot];
        ctx.kind = "object";
        ctx.id = s.id;
        const std::string& type = p.info->name;
        for (auto it = cj.begin(); it != cj.end(); ++it) {
            const std::string& key = it.key();
            if (key == "type") continue;
            auto origin = s.origin.empty() ? s.origin.end() : s.origin.find(std::to_string(p.slot) + "." + key);
            ctx.file = origin == s.origin.end() ? s.file : origin->second;
            ctx.field = type + "." + key;
            const FieldInfo* f = p.info->field(key);
            if (!f) {
                if (key == "enabled" && dynamic_cast<Behaviour*>(p.component)) continue;
                ctx.fault(ctx.field, "unknown field");
                continue;
            }
            guarded([&] { return fault_at(ctx.file, "object", s.id, ctx.field, ""); }, faults, [&] { f->codec->read(f->address(*p.component), *it, ctx); });
        }
        settle(*p.component);
    }
    if (opt.wake) w.end_batch();
    return assets;
}

// ---- saving ---------------------------------------------------------------------------

namespace {

class SaveContext final : public CodecContext {
public:
    std::unordered_map<const SceneObject*, std::string> ids;
    SceneObject* object_by_id(const std::string&) override { return nullptr; }
    Object* component_on(SceneObject&, const std::string&, const std::function<bool(Object*)>&) override { return nullptr; }
    std::string id_of(const SceneObject& o) const override {
        auto it = ids.find(&o);
        return it == ids.end() ? std::string() : it->second;
    }
    std::string type_name_of(const Object& obj) const override {
        auto* c = dynamic_cast<const Component*>(&obj);
        if (!c) return {};
        int seen = 0;
        for (auto& x : c->scene_object().components()) {
            if (x.get() == c) break;
            if (x->registered() && x->type_name() == c->type_name()) ++seen;
        }
        return seen == 0 ? c->type_name() : c->type_name() + "[" + std::to_string(seen) + "]";
    }
    std::shared_ptr<Asset> asset_by_name(const std::string&) override { return nullptr; }
    void error(const std::string&) override {}
};

template <class A>
json save_asset(const A& a, const std::vector<AssetField<A>>& fields, CodecContext& ctx) {
    json j = json::object();
    j["name"] = a.name;
    for (auto& f : fields) f.write(a, j[f.name], ctx);
    return j;
}

}  // namespace

json save_scene(World& w, const SceneIds* ids) {
    SaveContext ctx;
    std::vector<SceneObject*> objs;
    for (SceneObject* o : w.objects())
        if (!o->kept_across_scenes()) objs.push_back(o);
    std::unordered_set<std::string> used;
    for (SceneObject* o : objs)
        if (std::string id = ids ? ids->id_of(*o) : std::string(); !id.empty() && used.insert(id).second) ctx.ids[o] = id;
    for (SceneObject* o : objs) {
        if (ctx.ids.count(o)) continue;
        std::string base = o->name.empty() ? std::string("object") : o->name;
        std::string id = base;
        for (int k = 1; used.count(id); ++k) id = base + "#" + std::to_string(k);
        used.insert(id);
        ctx.ids[o] = id;
    }
    json list = json::array();
    for (SceneObject* o : objs) {
        json j = json::object();
        j["id"] = ctx.ids[o];
        j["name"] = o->name;
        if (!o->tag.empty()) j["tag"] = o->tag;
        j["active"] = o->active_self();
        if (SceneObject* p = o->parent()) j["parent"] = ctx.id_of(*p);
        const Transform& t = o->transform();
        json tj = json::object();
        write_value(t.local_position(), tj["position"], ctx);
        write_value(t.local_rotation(), tj["rotation"], ctx);
        write_value(t.local_scale(), tj["scale"], ctx);
        j["transform"] = std::move(tj);
        json comps = json::array();
        for (auto& c : o->components()) {
            if (!c->registered()) continue;
            const TypeInfo* info = c->type_info();
            if (!info || !info->create) continue;  // could not be read back
            json cj = json::object();
            cj["type"] = info->name;
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !info->field("enabled")) cj["enabled"] = b->enabled();
            for (auto& f : info->fields) f.codec->write(f.address(*c), cj[f.name], ctx);
            comps.push_back(std::move(cj));
        }
        j["components"] = std::move(comps);
        list.push_back(std::move(j));
    }
    json clips = json::array(), textures = json::array(), materials = json::array();
    for (auto& a : w.assets().all()) {
        if (auto* c = dynamic_cast<AudioClip*>(a.get())) clips.push_back(save_asset(*c, clip_fields(), ctx));
        else if (auto* t = dynamic_cast<Texture*>(a.get())) textures.push_back(save_asset(*t, texture_fields(), ctx));
        else if (auto* m = dynamic_cast<Material*>(a.get())) materials.push_back(save_asset(*m, material_fields(), ctx));
    }
    json doc = json::object();
    json assets = json::object();
    if (!clips.empty()) assets["clips"] = std::move(clips);
    if (!textures.empty()) assets["textures"] = std::move(textures);
    if (!materials.empty()) assets["materials"] = std::move(materials);
    if (!assets.empty()) doc["assets"] = std::move(assets);
    doc["objects"] = std::move(list);
    return doc;
}

}  // namespace engine
