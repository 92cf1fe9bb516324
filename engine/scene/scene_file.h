#pragma once
// Scene files: JSON read into objects, and objects saved back to JSON.
//
//   {
//     "asset_files": ["common"],                      // content/assets/common.json
//     "assets": {
//       "clips":     [{"name": "horn", "synth": "tone", "frequency": 440, "duration": 0.3}],
//       "textures":  [{"name": "grass", "pattern": "grass", "tint": "#66aa44"}],
//       "materials": [{"name": "Ground", "color": [1, 1, 1, 1], "main_texture": "grass",
//                      "texture_offsets": {"_MainTex": [0, 0]}}]
//     },
//     "objects": [
//       {"id": "gc", "name": "GameController", "tag": "", "active": true,
//        "transform": {"position": [0, 0, 0], "rotation": {"euler": [0, 90, 0]}, "scale": [1, 1, 1]},
//        "components": [
//          {"type": "AudioSource", "clip": "horn", "volume": 0.8},
//          {"type": "Game_Controller", "enabled": true, "label": {"ref": "hud", "component": "Text"}}
//        ]},
//       {"id": "truck1", "prefab": "truck", "parent": "gc",
//        "transform": {"position": [0, 0, 12]},
//        "overrides": {"body": {"active": false, "components": {"RigidBody": {"mass": 900}}}}}
//     ]
//   }
//
// Objects: "id" (unique in the file; references use it), "name", "tag", "active",
// "parent" (an id; parents may come later in the file), "transform" (local position,
// rotation as [x, y, z, w], [ex, ey, ez] or {"euler": [...]} in degrees, scale) and
// "components". A component is its registered type name under "type" and its fields by
// the code's field names; a behaviour also takes "enabled". Several components of one
// type on an object are referred to as "Type[1]", "Type[2]" (the first is plain "Type").
//
// Prefabs are files content/prefabs/<name>.json of the same shape; the first object is
// the root. An instance gives the root its own id, parent, name, tag, active flag and
// transform; the other objects of the prefab get "<instance id>/<their id>", so two
// instances never clash and the scene can refer into an instance
// ({"ref": "truck1/wheel_fl"}). References inside the prefab stay inside the instance.
// "overrides" maps an object id of the prefab (the root's too) to new name, tag,
// active, transform values and "components": {"Type": {field: value}} (a type the
// object lacks is added). References in overrides are written as in the scene. A prefab
// may carry "asset_files" and "assets" of its own; the scene's definitions win.
//
// Reading (read_scene_file) touches no World and may run on a loading thread; creating
// (create_scene_objects) runs on the main thread. Both report faults instead of
// stopping: a fault names the file, the object and the field, and the rest loads.
// Files past 16 MB, JSON nested past 256 levels and numbers no double holds are
// refused with their line; so is a scene past the object or prefab limits below.

#include <atomic>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/scene/flat_map.h"
#include "engine/scene/json_doc.h"

namespace engine {

class World;
class SceneObject;
class Asset;

struct SceneFault {
    std::string file;
    /// "object" or "asset" (what `id` names); empty when the fault is about the file.
    std::string kind;
    std::string id;
    std::string field;
    std::string message;
    /// Position in the file, for syntax errors (0 when unknown).
    int line = 0, column = 0;

    /// One line: `file:line:col: message` or `file: object "id", field "f": message`.
    std::string text() const;
};

/// Where content lives: <root>/scenes, <root>/prefabs, <root>/assets.
struct ContentPaths {
    std::string root = "content";
    std::string scene(const std::string& file) const { return root + "/scenes/" + file; }
    std::string prefab(const std::string& name) const { return root + "/prefabs/" + name + ".json"; }
    std::string asset_file(const std::string& name) const { return root + "/assets/" + name + ".json"; }
};

/// A file or prefab name that may be joined to a content folder: letters, digits,
/// '_', '-', '.', ' ', not starting with '.'. Nothing else can reach a path.
bool is_plain_content_name(std::string_view name);

/// How ids written in a prefab become full ids in one of its instances: the root becomes
/// the instance ("truck1"), the rest "<instance>/<id>" ("truck1/wheel_fl").
struct IdScope {
    std::string prefix, root_id, root_full;
    std::string map(const std::string& id) const;
};

/// `id` as written in a file whose ids `scope` maps; a scene's own ids (null) stay.
std::string full_id(const IdScope* scope, const std::string& id);

/// Values an instance sets over what its prefab wrote, by key (kept in key order, the
/// last setting of a key wins). Each remembers how the ids inside it map to full ids.
struct PatchFields {
    struct Field {
        std::string_view key;
        const JsonValue* value;
        /// The scope of the file that wrote the value (null: a scene's own full ids).
        std::shared_ptr<const IdScope> scope;
    };
    std::vector<Field> fields;

    void set(std::string_view key, const JsonValue& value, std::shared_ptr<const IdScope> scope);
    const Field* find(std::string_view key) const;
    bool empty() const { return fields.empty(); }
};

/// What an instance's overrides set on one component slot.
struct ComponentPatch {
    /// False for a slot the overrides leave alone.
    bool present = false;
    PatchFields fields;
    /// The type of a component the overrides add (null for a written one).
    JsonValue added_type;
};

/// One object after prefab expansion. Instances share their prefab's parsed objects: an
/// entry points at the object as its file wrote it and holds what the instance changes.
struct ObjectEntry {
    std::string id;
    /// The file the object was written in (a prefab's for prefab contents), shared by
    /// every entry from that file; never null.
    std::shared_ptr<const std::string> file;
    /// The object as written, inside one of `SceneData::documents`; never changed.
    const JsonValue* written = nullptr;
    /// Maps the ids its components refer to; null for a scene's own objects.
    std::shared_ptr<const IdScope> scope;
    /// The written "components" when it is an array (else it was reported and none are read).
    const JsonValue* components = nullptr;
    /// The parent's full id, when the object names one.
    std::optional<std::string> parent;
    /// Name, tag and active the instance sets, and its transform keys.
    PatchFields patch, transform_patch;
    /// Per component slot, the fields the instance's overrides set; slots past the
    /// written components are components the overrides add.
    std::vector<ComponentPatch> component_patches;
    /// Fields set by an instance's overrides: "<component index>.<field>" -> file.
    std::unordered_map<std::string, std::string> origin;

    /// "name", "tag" or "active": the instance's value, else the written one; null when neither.
    const JsonValue* value(std::string_view key) const;
    size_t component_count() const;
    /// Component slot `k` as written; null for a slot the overrides added.
    const JsonValue* written_component(size_t k) const;
    /// The overrides' fields for slot `k` (not present when there are none).
    const ComponentPatch& component_patch(size_t k) const;
    /// A field of slot `k`, the override's before the written one; null when neither.
    const JsonValue* component_value(size_t k, std::string_view key) const;
    /// The object as one document, references as full ids, overrides applied (for tools).
    nlohmann::json merged() const;
};

/// A parsed and expanded scene, ready to be created.
struct SceneData {
    std::string file;
    /// False when the file could not be read or is not JSON (nothing to create).
    bool usable = false;
    std::vector<ObjectEntry> objects;
    /// Asset sections in the order they apply: (file, {"clips": ..., ...}), inside `documents`.
    std::vector<std::pair<std::string, const JsonValue*>> assets;
    std::vector<SceneFault> faults;
    /// The parsed scene, prefab and asset documents the entries and sections point into.
    std::vector<std::shared_ptr<const JsonDoc>> documents;
};

/// A scene past these after prefab expansion is refused whole, with one fault.
inline constexpr size_t kMaxSceneObjects = 200000;
inline constexpr size_t kMaxPrefabInstances = 100000;
/// Prefabs inside prefabs, this many levels at most.
inline constexpr int kMaxPrefabDepth = 16;

/// Reads, parses and expands a scene (or prefab) file. Thread-safe; no World needed.
/// `progress`, when given, is raised from 0 toward 0.85 as the work goes on; raising
/// `cancel` makes it return soon with an unusable result.
SceneData read_scene_file(const std::string& path, const ContentPaths& paths, std::atomic<float>* progress = nullptr,
                          const std::atomic<bool>* cancel = nullptr);
SceneData parse_scene_text(std::string_view text, const std::string& file, const ContentPaths& paths);

/// Scene ids of live objects, both ways.
class SceneIds {
public:
    SceneIds() = default;
    SceneIds(SceneIds&&) = default;
    SceneIds& operator=(SceneIds&&) = default;
    /// The keys are views into text the table keeps; a copy would point into this one's.
    SceneIds(const SceneIds&) = delete;
    SceneIds& operator=(const SceneIds&) = delete;

    void set(SceneObject& o, std::string_view id);
    void reserve(size_t n) {
        by_object_.reserve(n);
        by_id_.reserve(n);
    }
    /// "" when the object has none (or is gone).
    std::string id_of(const SceneObject& o) const;
    SceneObject* find(std::string_view id) const;
    void clear();
    size_t size() const { return by_id_.size(); }

private:
    /// An object and an id, the id a view into `text_`.
    struct Entry {
        Ref<SceneObject> object;
        std::string_view id;
    };
    FlatMap<const SceneObject*, Entry> by_object_;
    FlatMap<std::string_view, Entry> by_id_;
    /// The ids' text, in blocks that never move; the last one is filled to `text_used_`.
    std::vector<std::unique_ptr<char[]>> text_;
    size_t text_used_ = 0, text_size_ = 0;

    std::string_view keep(std::string_view id);
};

struct CreateOptions {
    /// False leaves the world's batch open so nothing wakes (the validator's dry load
    /// into a throwaway world).
    bool wake = true;
};

/// Defines the scene's assets in `world.assets()` and creates its objects in one batch
/// (so they wake together, in file order with parents first). Faults are appended to
/// `faults`; ids of the created objects go to `ids`. Returns the assets the scene defined.
std::vector<std::shared_ptr<Asset>> create_scene_objects(World& world, SceneData& data, SceneIds& ids,
                                                         std::vector<SceneFault>& faults, CreateOptions opt = {});

/// The world's scene objects (not those kept across scenes) and its assets as a scene
/// document. Objects keep their ids from `ids`; others get fresh ones.
nlohmann::json save_scene(World& world, const SceneIds* ids = nullptr);

}  // namespace engine
