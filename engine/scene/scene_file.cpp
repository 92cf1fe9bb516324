/*
 * Turns parsed scene data into live world objects and writes a world back out as JSON. Loading
 * runs in passes: assets are defined, objects and bare components are created, ids are recorded,
 * and then component fields are filled in by codecs. A load context travels with the passes and
 * holds the file, id and field being read, so problems are gathered in a fault list with their
 * place named while loading goes on. Saving works the other way round: it first settles one id per
 * object, then writes values, so references can be turned into ids. Both directions share the same
 * asset field tables and the same "Type[n]" way of naming a component.
 */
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
#include "engine/scene/scene_detail.h"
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
    // Rejecting a leading dot rules out "." and ".." as well as dot files, and since neither
    // slash, backslash nor colon passes the test below, a name cannot contain a path. The limit of
    // 128 counts bytes.
    if (name.empty() || name.size() > 128 || name[0] == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // The ranges are spelled out instead of using isalnum, so the answer does not depend on
        // the locale, and bytes outside ASCII are refused.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.' || c == ' ';
    });
}

namespace scene_detail {

SceneFault fault_at(const std::string& file, const char* kind, const std::string& id, const std::string& field,
                    std::string message) {
    // Line and column are not filled in here, so a fault built this way is located by file, id and
    // field.
    SceneFault f;
    f.file = file;
    f.kind = kind;
    f.id = id;
    f.field = field;
    f.message = std::move(message);
    return f;
}

// Splits a component key into type and position among components of that type: "Image" gives index
// 0 and "Image[2]" gives index 2. On a false result type may already have been overwritten, so
// callers should use the outputs only after true.
bool split_type_key(const std::string& key, std::string& type, int& index) {
    index = 0;
    size_t open = key.find('[');
    if (open == std::string::npos) {
        type = key;
        return !key.empty();
    }
    // An empty key has no bracket and has returned above, so back() has a character to look at. A
    // bracket in first place would leave the type empty.
    if (key.back() != ']' || open == 0) return false;
    type = key.substr(0, open);
    std::string digits = key.substr(open + 1, key.size() - open - 2);
    // Four digits cap the index at 9999, so stoi cannot overflow or throw. "Image[]" fails on the
    // empty digits, and "A[1][2]" fails because the text between the first bracket and the last
    // one is "1][2".
    if (digits.empty() || digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), [](unsigned char ch) { return ch >= 0x30 && ch <= 0x39; })) return false;
    index = std::stoi(digits);
    return true;
}

}  // namespace scene_detail

using scene_detail::fault_at;
using scene_detail::guarded;
using scene_detail::split_type_key;

namespace {

// ---- creating ------------------------------------------------------------------

class LoadContext final : public CodecContext {
public:
    // The world and the fault list are held by reference and must outlive the context.
    LoadContext(World& w, std::vector<SceneFault>& faults) : world_(w), faults_(faults) {}
    /// Entry index by full id, and the objects made from the entries (null: not made).
    const FlatMap<std::string_view, size_t>* entry_index = nullptr;
    // Must be set together with entry_index, since a successful lookup there dereferences this
    // pointer. Both stay null until the objects exist.
    const std::vector<SceneObject*>* made = nullptr;
    /// The file that wrote the value being read: a name the read scene keeps.
    const std::string* file = &no_file_;
    // These labels are copied into each fault as it is reported. Code that moves on to another
    // object, asset or field has to update them first, or the fault names the previous one.
    std::string id, field;
    const char* kind = "object";
    /// How the ids in the value being read map to full ids (null: they are full ids).
    const IdScope* scope = nullptr;

    std::string full_id(const std::string& written) const override { return engine::full_id(scope, written); }
    SceneObject* object_by_id(const std::string& i) override {
        // Before the objects are all made there is nothing to resolve against, so the answer is
        // null. An id can also be found and still give null, when its entry has no object.
        if (!entry_index) return nullptr;
        const size_t* at = entry_index->find(i);
        return at ? (*made)[*at] : nullptr;
    }
    Object* component_on(SceneObject& o, const std::string& key, const std::function<bool(Object*)>& want) override {
        // Without a key the reference is satisfied by the first registered component that the
        // wanted type accepts, in the order the object holds them.
        if (key.empty()) {
            for (auto& c : o.components())
                if (c->registered() && want(c.get())) return c.get();
            return nullptr;
        }
        std::string type;
        int index = 0;
        if (!split_type_key(key, type, index)) {
            error("\"" + key + "\" is not a component type");
            // The reason has just been recorded, so the next call of error() is swallowed. Each
            // path here that reports its own reason has to set this flag.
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
            // The order of the tests matters: seen is increased only for registered components of
            // the right type. For "Image[1]" the first Image compares 0 with 1 and is passed over,
            // and the second compares 1 with 1 and is taken.
            if (!c->registered() || c->type_name() != type || seen++ != index) continue;
            if (!want(c.get())) {
                error("reference to a " + key + " where the field holds another type");
                suppress_ = true;
                return nullptr;
            }
            return c.get();
        }
        // Too few components of that type is not reported here and leaves the suppress flag alone,
        // so an error the caller raises for it is still recorded.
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
        faults_.push_back(fault_at(*file, kind, id, field, message));
    }
    // Unlike error(), this neither looks at nor clears the suppress flag, and it takes the field
    // name as an argument instead of using the stored one.
    void fault(const std::string& f, const std::string& message) { faults_.push_back(fault_at(*file, kind, id, f, message)); }

private:
    static inline const std::string no_file_;
    World& world_;
    std::vector<SceneFault>& faults_;
    bool suppress_ = false;
};

// Asset fields, read and written by the same table.
template <class A>
struct AssetField {
    // The JSON key as well as the lookup name. Changing it means that existing files with the old
    // key get an "unknown field" fault.
    const char* name;
    std::function<void(A&, const JsonValue&, CodecContext&)> read;
    std::function<void(const A&, json&, CodecContext&)> write;
};
// Builds a table row from a member pointer, so reading and writing cannot end up on different
// members. The result of read_value is dropped: a failed field does not stop the rest of the asset
// from being read.
template <class A, class M>
AssetField<A> asset_field(const char* name, M A::*m) {
    return {name, [m](A& a, const JsonValue& j, CodecContext& c) { read_value(a.*m, j, c); },
            [m](const A& a, json& j, CodecContext& c) { write_value(a.*m, j, c); }};
}

const std::vector<AssetField<AudioClip>>& clip_fields() {
    // Built on first use and then shared by each later load and save, so the rows must not capture
    // anything that belongs to one world or one file.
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
         [](Material& m, const JsonValue& j, CodecContext& c) {
             // The offsets are a map from texture property name to vector, which needs its own
             // pair of functions. A value that fails to read adds no entry, while the other keys
             // of the map are still taken.
             if (!j.is_object()) {
                 c.error("expected {\"_MainTex\": [x, y]}, got " + json_kind(j));
                 return;
             }
             for (const JsonValue& x : j) {
                 Vec2 v{0};
                 if (read_value(v, x, c)) m.texture_offsets[std::string(x.key())] = v;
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

// Creates the assets of one list from its field table. An entry that is no object or has no name
// is reported and skipped, but an entry with a bad or unknown field is still added with the fields
// that could be read. Each asset goes both to the world and to out, which shares ownership.
template <class A>
void define_kind(World& w, const JsonValue& list, const char* section, const char* kind, const std::vector<AssetField<A>>& fields,
                 LoadContext& ctx, std::vector<std::shared_ptr<Asset>>& out) {
    ctx.id.clear();
    ctx.kind = "asset";
    if (!list.is_array()) {
        ctx.fault(section, "expected an array, got " + json_kind(list));
        return;
    }
    for (const JsonValue& a : list) {
        // Cleared per entry so that a fault about a nameless entry does not carry the id of the
        // asset before it.
        ctx.id.clear();
        if (!a.is_object() || a["name"].str().empty()) {
            ctx.fault(section, std::string("each ") + kind + " needs a \"name\"");
            continue;
        }
        auto asset = std::make_shared<A>();
        asset->name = a["name"].str();
        ctx.id = asset->name;
        for (const JsonValue& x : a) {
            if (x.key() == "name") continue;
            auto f = std::find_if(fields.begin(), fields.end(), [&](const AssetField<A>& y) { return x.key() == y.name; });
            ctx.field = x.key();
            if (f == fields.end()) ctx.fault(ctx.field, "unknown field");
            else f->read(*asset, x, ctx);
        }
        w.assets().add(asset);
        out.push_back(asset);
    }
}

std::vector<std::shared_ptr<Asset>> define_assets(World& w, SceneData& d, std::vector<SceneFault>& faults) {
    std::vector<std::shared_ptr<Asset>> out;
    LoadContext ctx(w, faults);
    for (auto& [file, section] : d.assets) {
        ctx.file = &file;
        ctx.kind = "asset";
        ctx.id.clear();
        if (!section->is_object()) {
            ctx.fault("assets", "expected an object, got " + json_kind(*section));
            continue;
        }
        for (const JsonValue& x : *section) {
            const std::string_view k = x.key();
            if (k == "clips") define_kind<AudioClip>(w, x, "clips", "clip", clip_fields(), ctx, out);
            else if (k == "textures") define_kind<Texture>(w, x, "textures", "texture", texture_fields(), ctx, out);
            else if (k == "materials") define_kind<Material>(w, x, "materials", "material", material_fields(), ctx, out);
            else {
                ctx.id.clear();
                ctx.fault("assets." + std::string(k), "unknown asset kind (clips, textures, materials)");
            }
        }
    }
    // Texture names are checked only after all sections are in, because a material may come before
    // its texture or in a different file. The lookup goes through the world, so a texture that was
    // already there counts as known.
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

void read_transform_key(SceneObject& o, std::string_view k, const JsonValue& v, LoadContext& ctx) {
    // Must happen before the value is read, since the codec reports errors under ctx.field.
    ctx.field.assign("transform.").append(k);  // keeps the buffer: no allocation per key
    if (k == "position") {
        Vec3 p{0};
        // The setter runs only when the read succeeds, so a bad value leaves the object's own
        // position in place instead of the placeholder p. Rotation and scale follow the same rule.
        if (read_value(p, v, ctx)) o.transform().set_local_position(p);
    } else if (k == "rotation") {
        Quat q = quat_identity();
        if (read_value(q, v, ctx)) o.transform().set_local_rotation(q);
    } else if (k == "scale") {
        Vec3 s{1};
        if (read_value(s, v, ctx)) o.transform().set_local_scale(s);
    } else {
        ctx.fault(ctx.field, "unknown key (position, rotation, scale)");
    }
}

// Two key-ordered member lists merged in key order, the second's value where both have
// the key: `f(key, value, field of the second or null)`.
template <class F>
void merge_members(const JsonValue* written, const PatchFields& over, F&& f) {
    // A missing value, or one that is not an object, is treated as an empty list, so then only the
    // patch is visited.
    const JsonValue* i = written && written->is_object() ? written->begin() : nullptr;
    const JsonValue* i_end = written && written->is_object() ? written->end() : nullptr;
    auto j = over.fields.begin();
    // Both lists must be sorted by key, or a shared key could be visited twice. With written keys
    // a, c and patch keys b, c the calls are a (written), b (patch), c (patch): on the tie the
    // written c is stepped over first and only the patch value is passed on.
    while (i != i_end || j != over.fields.end()) {
        if (j == over.fields.end() || (i != i_end && i->key() < j->key)) {
            f(i->key(), *i, nullptr);
            ++i;
        } else {
            if (i != i_end && i->key() == j->key) ++i;
            f(j->key, *j->value, &*j);
            ++j;
        }
    }
}

// The written transform with the instance's keys over it.
void read_transform(SceneObject& o, const ObjectEntry& e, LoadContext& ctx) {
    const JsonValue* written = e.written ? e.written->find("transform") : nullptr;
    if (e.transform_patch.empty() && !written) return;
    // With an empty patch, written cannot be null here, as the line above has returned in that
    // case. When a patch does exist, a written transform that is not an object is ignored without
    // a fault and the patch alone applies.
    if (e.transform_patch.empty() && !written->is_object()) {
        ctx.fault("transform", "expected an object, got " + json_kind(*written));
        return;
    }
    merge_members(written, e.transform_patch,
                  [&](std::string_view k, const JsonValue& v, const PatchFields::Field*) { read_transform_key(o, k, v, ctx); });
}

}  // namespace

// ---- ids -------------------------------------------------------------------------

void SceneIds::set(SceneObject& o, std::string_view id) {
    // Both maps are updated together: by_id_ leads from text to object and by_object_ leads back.
    // Setting an id that is already known points it at the new object and reuses the stored
    // characters.
    const Ref<SceneObject> ref(o);
    std::string_view kept;
    if (Entry* named = by_id_.find(id)) {
        named->object = ref;
        kept = named->id;
    } else {
        // The key has to be the kept copy, not the argument, because the map stores only a view
        // and the caller's text may be gone after this call.
        kept = keep(id);
        by_id_.try_emplace(kept, Entry{ref, kept});
    }
    by_object_.assign(&o, Entry{ref, kept});
}

// Copies an id into block storage and returns a view of it. Blocks are never resized, and growing
// the outer vector moves only the pointers to them, so earlier views stay valid until clear().
std::string_view SceneIds::keep(std::string_view id) {
    constexpr size_t kBlock = 16384;
    // An id is never split between blocks. With 16380 of 16384 bytes used, an id of 10 bytes
    // starts a new block and the last 4 bytes stay unused. An id longer than a block gets one of
    // its own size.
    if (text_.empty() || text_size_ - text_used_ < id.size()) {
        text_size_ = std::max(kBlock, id.size());
        text_.push_back(std::make_unique_for_overwrite<char[]>(text_size_));
        text_used_ = 0;
    }
    char* at = text_.back().get() + text_used_;
    std::copy(id.begin(), id.end(), at);
    text_used_ += id.size();
    return {at, id.size()};
}

std::string SceneIds::id_of(const SceneObject& o) const {
    const Entry* e = by_object_.find(&o);
    // The map is keyed by address, and an address can be used again by a later object. The entry
    // therefore counts only if its reference still leads to this very object.
    if (!e || e->object.get() != &o) return {};
    return std::string(e->id);
}

SceneObject* SceneIds::find(std::string_view id) const {
    const Entry* e = by_id_.find(id);
    return e ? e->object.get() : nullptr;
}

void SceneIds::clear() {
    // The maps hold views into the text blocks, so they are emptied before the blocks are freed.
    by_object_.clear();
    by_id_.clear();
    text_.clear();
    text_used_ = text_size_ = 0;
}

// ---- creating objects ----------------------------------------------------------------

std::vector<std::shared_ptr<Asset>> create_scene_objects(World& w, SceneData& d, SceneIds& ids, std::vector<SceneFault>& faults,
                                                         CreateOptions opt) {
    std::vector<std::shared_ptr<Asset>> assets = define_assets(w, d, faults);
    LoadContext ctx(w, faults);
    const size_t n = d.objects.size();
    FlatMap<std::string_view, size_t> index;  // the first entry of an id
    index.reserve(n);
    // try_emplace keeps the first entry when an id occurs twice, so parents and references by that
    // id lead to the earlier object. The keys are views into d.objects, which must not be changed
    // while the index is in use.
    for (size_t i = 0; i < n; ++i) index.try_emplace(d.objects[i].id, i);

    struct Pending {
        // A component that has been created but whose fields are still unread. The slot is its
        // position in the entry, which can differ from its position on the object because faulty
        // slots are skipped.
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
        ctx.kind = "object";
        ctx.file = s.file.get();
        ctx.id = s.id;
        const JsonValue* nm = s.value("name");
        if (nm && !nm->is_string()) ctx.fault("name", "expected a string, got " + json_kind(*nm));
        // A missing name falls back to the id, and so does one of the wrong type after its fault.
        std::string name = nm && nm->is_string() ? std::string(nm->str()) : s.id;
        SceneObject& obj = w.create_object(std::move(name), parent);
        made[i] = &obj;
        if (const JsonValue* tg = s.value("tag")) {
            if (tg->is_string()) obj.tag = tg->str();
            else ctx.fault("tag", "expected a string, got " + json_kind(*tg));
        }
        read_transform(obj, s, ctx);
        if (const JsonValue* a = s.value("active")) {
            if (!a->is_boolean()) ctx.fault("active", "expected a bool, got " + json_kind(*a));
            else if (!a->get<bool>()) obj.set_active(false);
        }
        const size_t count = s.component_count();
        obj.reserve_components(count);
        for (size_t k = 0; k < count; ++k) {
            const JsonValue* written = s.written_component(k);
            auto slot = [k] { return "components[" + std::to_string(k) + "]"; };
            if (!s.origin.empty()) {
                // The origin map is keyed by slot and field, such as "2.type", and gives the file
                // that wrote that value. Faults about this slot then name that file instead of the
                // object's own.
                auto origin = s.origin.find(std::to_string(k) + ".type");
                ctx.file = origin == s.origin.end() ? s.file.get() : &origin->second;
            }
            // A slot is usable if either the written list or the patch supplies it. Only a slot
            // with neither is a fault.
            if (!(written && written->is_object()) && !s.component_patch(k).present) {
                ctx.fault(slot(), "expected an object, got " + json_kind(written ? *written : JsonValue()));
                continue;
            }
            const JsonValue* ty = s.component_value(k, "type");
            if (!ty || !ty->is_string()) {
                ctx.fault(slot(), "a component needs its \"type\"");
                continue;
            }
            const std::string type_name(ty->str());
            const TypeInfo* info = TypeRegistry::instance().find(type_name);
            if (!info || !info->create) {
                ctx.fault(slot(), "unknown component type \"" + type_name + "\"");
                continue;
            }
            std::unique_ptr<Component> c = info->create();
            // Handles "enabled" only for types that do not list it as a field. Types that do list
            // it get it from their codec in the field pass. It is set before the component joins
            // the object.
            if (const JsonValue* en = s.component_value(k, "enabled"); en && !info->field("enabled")) {
                auto* b = dynamic_cast<Behaviour*>(c.get());
                if (b && en->is_boolean()) b->set_enabled(en->as_bool());
                else if (b) ctx.fault(type_name + ".enabled", "expected a bool, got " + json_kind(*en));
            }
            Component& added = obj.add_component(std::move(c));
            pending.push_back({&added, info, i, k});
        }
        ctx.file = s.file.get();
    };
    // Parents first, otherwise in file order. The chain of parents not yet made is
    // walked with a list, not by recursion: a file may declare a long chain of parents
    // after their children.
    std::vector<size_t> chain;
    for (size_t first = 0; first < n; ++first) {
        if (state[first] == 2) continue;
        chain.assign(1, first);
        // State 1 marks the entries of the chain being walked. They all become 2 before the next
        // round starts, so meeting a 1 further up can only mean a loop.
        state[first] = 1;
        SceneObject* top_parent = nullptr;
        for (;;) {
            ObjectEntry& s = d.objects[chain.back()];
            if (!s.parent) break;
            const std::string& pid = *s.parent;
            ctx.kind = "object";
            ctx.file = s.file.get();
            ctx.id = s.id;
            const size_t* pi = index.find(pid);
            if (!pi) {
                // A missing parent is reported, and the entry is then made without one, so its
                // subtree still loads.
                ctx.fault("parent", "no object \"" + pid + "\"");
                break;
            }
            if (state[*pi] == 2) {
                top_parent = made[*pi];
                break;
            }
            if (state[*pi] == 1) {
                // If A names B as parent and B names A, the walk from A gives the chain A, B and
                // stops here with the fault on B. B is then made as a root, with A below it.
                ctx.fault("parent", "the parent chain loops back to this object");
                break;
            }
            state[*pi] = 1;
            chain.push_back(*pi);
        }
        // The chain runs from child to ancestor, so it is worked off from the back. For entries C,
        // B, A where C is under B and B under A, the chain is C, B, A, and A is made first, then
        // B, then C. Each takes the entry behind it as parent, and the last one takes top_parent.
        for (size_t k = chain.size(); k-- > 0;) {
            size_t i = chain[k];
            SceneObject* parent = k + 1 == chain.size() ? top_parent : made[chain[k + 1]];
            guarded([&] { return fault_at(*d.objects[i].file, "object", d.objects[i].id, "", ""); }, faults, [&] { make_one(i, parent); });
            state[i] = 2;
        }
    }

    // From here on the context can resolve object ids.
    ctx.entry_index = &index;
    ctx.made = &made;
    ids.reserve(ids.size() + n);
    for (size_t i = 0; i < n; ++i)
        if (made[i] && *index.find(d.objects[i].id) == i) ids.set(*made[i], d.objects[i].id);
    // Fields once every object exists, so references may point anywhere in the file.
    for (auto& p : pending) {
        ObjectEntry& s = d.objects[p.entry];
        ctx.kind = "object";
        ctx.id = s.id;
        const std::string& type = p.info->name;
        merge_members(s.written_component(p.slot), s.component_patch(p.slot).fields,
                      [&](std::string_view key, const JsonValue& v, const PatchFields::Field* over) {
            // The type was used up when the component was created and is no field of it.
            if (key == "type") return;
            auto origin = over ? s.origin.find(std::to_string(p.slot) + "." + std::string(key)) : s.origin.end();
            ctx.file = origin == s.origin.end() ? s.file.get() : &origin->second;
            ctx.field.assign(type).append(".").append(key);
            // References are ids of the file that wrote them: an override's its own file's.
            ctx.scope = over ? over->scope.get() : s.scope.get();
            const FieldInfo* f = p.info->field(key);
            if (!f) {
                // Already applied when the component was created, so it must not be reported as
                // unknown.
                if (key == "enabled" && dynamic_cast<Behaviour*>(p.component)) return;
                ctx.fault(ctx.field, "unknown field");
                return;
            }
            guarded([&] { return fault_at(*ctx.file, "object", s.id, ctx.field, ""); }, faults, [&] { f->codec->read(f->address(*p.component), v, ctx); });
        });
        ctx.scope = nullptr;
        // Runs after all keys of the component, so the setters see the final values whatever the
        // key order was.
        settle(*p.component);
    }
    // Without opt.wake the batch opened above is still open on return, and ending it is left to
    // the caller.
    if (opt.wake) w.end_batch();
    return assets;
}

// ---- saving ---------------------------------------------------------------------------

namespace {

class SaveContext final : public CodecContext {
public:
    // Has to be complete before the first value is written. An object not in the map gets an empty
    // id.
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
        // Counts earlier registered components with the same type name, the same count that
        // loading uses to resolve the key. The first Image is written as "Image" and the second as
        // "Image[1]".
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
    // Known ids are claimed in a pass of their own before new ones are invented, so a made-up id
    // cannot take one that a later object already has. If two objects share an id, the first keeps
    // it and the other is named below.
    for (SceneObject* o : objs)
        if (std::string id = ids ? ids->id_of(*o) : std::string(); !id.empty() && used.insert(id).second) ctx.ids[o] = id;
    for (SceneObject* o : objs) {
        if (ctx.ids.count(o)) continue;
        std::string base = o->name.empty() ? std::string("object") : o->name;
        std::string id = base;
        // Tries the plain name first and then counts up. If "crate" is taken, the next two objects
        // named "crate" become "crate#1" and "crate#2".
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
            // Components skipped here are also left out of the count in type_name_of, so the
            // written indexes match the written list.
            if (!c->registered()) continue;
            const TypeInfo* info = c->type_info();
            if (!info || !info->create) continue;  // could not be read back
            json cj = json::object();
            cj["type"] = info->name;
            // Mirrors loading: the flag is written by hand only where the type has no field of
            // that name, otherwise the field loop below writes it.
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !info->field("enabled")) cj["enabled"] = b->enabled();
            for (auto& f : info->fields) f.codec->write(f.address(*c), cj[f.name], ctx);
            comps.push_back(std::move(cj));
        }
        j["components"] = std::move(comps);
        list.push_back(std::move(j));
    }
    json clips = json::array(), textures = json::array(), materials = json::array();
    // Takes the assets the world holds, not only those that came from a scene file. An asset of
    // another type than these three is left out.
    for (auto& a : w.assets().all()) {
        if (auto* c = dynamic_cast<AudioClip*>(a.get())) clips.push_back(save_asset(*c, clip_fields(), ctx));
        else if (auto* t = dynamic_cast<Texture*>(a.get())) textures.push_back(save_asset(*t, texture_fields(), ctx));
        else if (auto* m = dynamic_cast<Material*>(a.get())) materials.push_back(save_asset(*m, material_fields(), ctx));
    }
    json doc = json::object();
    json assets = json::object();
    // Empty sections are left out, and so is "assets" itself when all three are empty, while
    // "objects" is written even as an empty array.
    if (!clips.empty()) assets["clips"] = std::move(clips);
    if (!textures.empty()) assets["textures"] = std::move(textures);
    if (!materials.empty()) assets["materials"] = std::move(materials);
    if (!assets.empty()) doc["assets"] = std::move(assets);
    doc["objects"] = std::move(list);
    return doc;
}

}  // namespace engine
