/*
 * Keeps a list of scenes addressed by build index and replaces the world's running scene with one
 * of them. Requests only leave a note: a plain load stores an index, an asynchronous one queues an
 * operation whose file is read on its own thread. apply_pending then picks at most one request and
 * hands it to activate, which clears the old scene and fills the world from a builder or from
 * parsed data. The queue, the ids, the faults and the scene's assets belong to the calling thread;
 * a reader thread shares only its operation's atomics and the data published through the ready
 * flag.
 */
#include "engine/scene/scene_manager.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unordered_set>

#include "engine/core/world.h"
#include "engine/media/media.h"
#include "engine/platform/install_paths.h"
#include "engine/scene/json_read.h"
#include "engine/ui/ui.h"

namespace engine {

namespace {

// Lower priorities leave the loading thread a smaller share of the machine; raising
// above the game's own needs privileges, so High and Normal both run at its level.
void apply_thread_priority(LoadPriority p) {
    // Nice 0 means the thread is left as it is, so only Low (10) and BelowNormal (5) make the
    // system call. Linux keeps nice values per thread, so passing the thread id slows the calling
    // thread alone and not the whole process.
    int nice = p == LoadPriority::Low ? 10 : p == LoadPriority::BelowNormal ? 5 : 0;
    if (nice > 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), nice);
}

bool ends_with(const std::string& s, const char* suffix) {
    size_t n = std::char_traits<char>::length(suffix);
    // The size test comes first because the subtraction is unsigned and would wrap for a string
    // shorter than the suffix. For "a.json" and ".json" it compares 5 characters from position 1.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

// ---- AsyncLoad ---------------------------------------------------------------

AsyncLoad::~AsyncLoad() {
    // The worker writes into this object through a raw pointer, so it must have ended before the
    // members go; destroying a joinable std::thread would also terminate the program. Raising the
    // flag first keeps the wait short.
    cancel_.store(true, std::memory_order_relaxed);
    join();
}

void AsyncLoad::join() {
    // Joining twice is harmless: after the first join, or when no thread was started, the worker
    // is not joinable.
    if (worker_.joinable()) worker_.join();
}

float AsyncLoad::progress() const {
    if (done_) return 1.0f;
    if (ready_.load(std::memory_order_acquire)) return 0.9f;
    // Below 0.9 until the scene is really ready: 0.9 exactly means "ready".
    return std::min(read_progress_.load(std::memory_order_relaxed), 0.85f);
}

// ---- the list ----------------------------------------------------------------

SceneManager::SceneManager(World& w) : world_(w) {}

SceneManager::~SceneManager() {
    // Quitting while a scene loads: the reader stops at its next check instead of
    // finishing a file nobody will see.
    for (auto& op : async_) op->cancel_.store(true, std::memory_order_relaxed);
    // A separate loop, so that every reader has been told to stop before the first wait begins and
    // they wind down side by side. A caller may still hold an operation after this, but its thread
    // has ended.
    for (auto& op : async_) op->join();
}

bool SceneManager::load_build_list(const std::string& content_root, const std::string& list_file) {
    ContentPaths paths{content_root};
    const std::string path = list_file.empty() ? paths.scene("build.json") : list_file;
    auto fail = [&](const std::string& why) {
        world_.log().error("scene list \"" + path + "\": " + why);
        return false;
    };
    std::string text, why;
    if (!read_content_file(path, text, why)) return fail("cannot read the file (" + why + ")");
    nlohmann::json doc;
    if (JsonError e; !parse_json_text(text, doc, e))
        return fail("line " + std::to_string(e.line) + ", column " + std::to_string(e.column) + ": " + e.message);
    const nlohmann::json* entries = &doc;
    if (doc.is_object() && doc.contains("scenes")) entries = &doc["scenes"];
    if (!entries->is_array() || entries->empty()) return fail("expected {\"scenes\": [...]} with at least one scene");
    // Names and files are collected in locals and moved into the members only after the last entry
    // passes, so a bad entry anywhere leaves the root, names and files as they were.
    std::vector<std::string> names, files;
    std::unordered_set<std::string> seen;
    for (size_t i = 0; i < entries->size(); ++i) {
        const nlohmann::json& e = (*entries)[i];
        std::string name, file;
        if (e.is_string()) {
            name = e.get<std::string>();
            file = name + ".json";
        } else if (e.is_object() && e.contains("name") && e["name"].is_string()) {
            name = e["name"].get<std::string>();
            // A "file" that is missing or not a string falls back to the name: {"name":
            // "gameplay"} reads gameplay.json.
            file = e.contains("file") && e["file"].is_string() ? e["file"].get<std::string>() : name + ".json";
        } else {
            return fail("entry " + std::to_string(i) + ": expected a scene name or {\"name\", \"file\"}");
        }
        // A repeated name is refused because build_index returns the first match, so the second
        // entry could never be reached by name.
        if (name.empty() || !seen.insert(name).second) return fail("entry " + std::to_string(i) + ": empty or repeated name \"" + name + "\"");
        // Only a plain file name inside the scenes folder: nothing on the list reaches elsewhere.
        if (!is_plain_content_name(file) || !ends_with(file, ".json"))
            return fail("entry " + std::to_string(i) + ": \"" + file + "\" is not a scene file name");
        names.push_back(std::move(name));
        files.push_back(std::move(file));
    }
    paths_ = paths;
    list_ = std::move(names);
    files_ = std::move(files);
    return true;
}

void SceneManager::set_build_list(std::vector<std::string> names) {
    list_ = std::move(names);
    // Both vectors keep the same length, since loading checks an index against list_ and then uses
    // it on files_ unchecked.
    files_.assign(list_.size(), std::string());
}

const std::string& SceneManager::scene_file(int index) const {
    // The result is a reference, so an index out of range needs an empty string that outlives the
    // call.
    static const std::string none;
    return index >= 0 && index < static_cast<int>(files_.size()) ? files_[index] : none;
}

int SceneManager::build_index(const std::string& name) const {
    for (size_t i = 0; i < list_.size(); ++i)
        if (list_[i] == name) return static_cast<int>(i);
    return -1;
}

void SceneManager::set_builder(const std::string& name, Builder b) {
    for (auto& [n, f] : builders_)
        if (n == name) {
            f = std::move(b);
            return;
        }
    builders_.emplace_back(name, std::move(b));
}

int SceneManager::active_scene_index() const { return world_.active_scene_index(); }

std::string SceneManager::active_scene_name() const {
    int i = world_.active_scene_index();
    return i >= 0 && i < static_cast<int>(list_.size()) ? list_[i] : std::string();
}

// ---- switching -----------------------------------------------------------------

bool SceneManager::index_ok(int index, const char* what) const {
    if (index >= 0 && index < static_cast<int>(list_.size())) return true;
    world_.log().error(std::string(what) + ": build index " + std::to_string(index) + " is not on the scene list");
    return false;
}

bool SceneManager::load_scene(const std::string& name) {
    int i = build_index(name);
    if (i < 0) {
        world_.log().error("load_scene: \"" + name + "\" is not on the scene list");
        return false;
    }
    // Nothing switches here; apply_pending does that later. There is one slot, so the last plain
    // load asked before then replaces earlier ones.
    pending_ = i;
    return true;
}

bool SceneManager::load_scene(int index) {
    if (!index_ok(index, "load_scene")) return false;
    pending_ = index;
    return true;
}

std::shared_ptr<AsyncLoad> SceneManager::load_scene_async(const std::string& name) {
    int i = build_index(name);
    if (i < 0) {
        world_.log().error("load_scene_async: \"" + name + "\" is not on the scene list");
        return nullptr;
    }
    return start_async(i);
}

std::shared_ptr<AsyncLoad> SceneManager::load_scene_async(int index) {
    if (!index_ok(index, "load_scene_async")) return nullptr;
    return start_async(index);
}

std::shared_ptr<AsyncLoad> SceneManager::start_async(int index) {
    auto op = std::make_shared<AsyncLoad>();
    op->name_ = list_[index];
    op->index_ = index;
    op->priority = background_priority;
    bool has_builder = std::any_of(builders_.begin(), builders_.end(), [&](auto& b) { return b.first == op->name_; });
    if (has_builder || files_[index].empty()) {
        // Nothing has to be read, so the operation is ready at once with data_ left null, and it
        // still waits its turn in the queue.
        op->ready_.store(true, std::memory_order_release);
    } else {
        // The worker gets a raw pointer on purpose. A shared one would raise the use count that
        // apply_pending tests for abandoned loads, and could leave the thread as the last owner,
        // joining itself. The paths and priority are copied so later changes to the manager do not
        // reach a running read.
        AsyncLoad* raw = op.get();
        std::string path = paths_.scene(files_[index]);
        ContentPaths paths = paths_;
        LoadPriority prio = op->priority;
        // The thread touches only the file and its own AsyncLoad, never the world.
        auto work = [raw, path, paths, prio] {
            apply_thread_priority(prio);
            raw->data_ = std::make_unique<SceneData>(read_scene_file(path, paths, &raw->read_progress_, &raw->cancel_));
            // The release store comes after data_ is written; whoever sees ready_ with an acquire
            // load also sees the complete data.
            raw->ready_.store(true, std::memory_order_release);
        };
        if (read_async_loads_at_once) {
            work();
        } else try {
            op->worker_ = std::thread(work);
        } catch (const std::system_error& e) {
            world_.log().warning(std::string("load_scene_async: no loading thread (") + e.what() + "); reading now");
            work();
        }
    }
    async_.push_back(op);
    return op;
}

bool SceneManager::activate(int index, SceneData* data) {
    const std::string& name = list_[index];
    // Checked before anything is removed, because past this point the old scene is gone. Null data
    // is not a failure: it means a builder or a scene without a file.
    if (data && !data->usable) {
        faults_ = data->faults;
        for (auto& f : faults_) world_.log().error(f.text());
        world_.log().error("scene \"" + name + "\" was not loaded; the running scene stays");
        return false;
    }
    world_.remove_scene_objects_now();
    ids_.clear();
    faults_.clear();
    scene_assets_.clear();
    world_.set_active_scene_index(index);
    // The builder is looked up again at activation, so one registered after an asynchronous read
    // began still wins over the data that was read.
    auto b = std::find_if(builders_.begin(), builders_.end(), [&](auto& x) { return x.first == name; });
    if (b != builders_.end()) {
        world_.begin_batch();
        b->second(world_);
        world_.end_batch();
    } else if (data) {
        // Reading faults go in first and create_scene_objects appends its own, so the loop below
        // logs both kinds once, in order.
        faults_ = std::move(data->faults);
        scene_assets_ = create_scene_objects(world_, *data, ids_, faults_);
        for (auto& f : faults_) world_.log().error(f.text());
    }
    return true;
}

bool SceneManager::switch_now(int index) {
    if (!index_ok(index, "switch_now")) return false;
    const std::string& name = list_[index];
    bool has_builder = std::any_of(builders_.begin(), builders_.end(), [&](auto& b) { return b.first == name; });
    if (has_builder || files_[index].empty()) return activate(index, nullptr);
    SceneData data = read_scene_file(paths_.scene(files_[index]), paths_);
    return activate(index, &data);
}

void SceneManager::apply_pending() {
    // One switch per frame; a plain load asked this frame goes first.
    if (pending_) {
        // The slot is emptied before the switch, so a load_scene called while the new scene is
        // being built stays pending for the next call instead of being wiped.
        int index = *pending_;
        pending_.reset();
        switch_now(index);
        return;
    }
    // A load held back that nobody holds any more can never be let through, and would
    // keep every later load waiting behind it: it goes.
    while (!async_.empty() && async_.front().use_count() == 1 && !async_.front()->allow_scene_activation) {
        world_.log().info("load of \"" + async_.front()->name_ + "\" dropped: held back, and nothing holds it any more");
        async_.front()->cancel_.store(true, std::memory_order_relaxed);
        async_.erase(async_.begin());  // the last owner: joins its reader
    }
    if (async_.empty()) return;
    std::shared_ptr<AsyncLoad> op = async_.front();
    // Only the front is looked at, so a slow or held load also delays those behind it, which keeps
    // activation in the order asked.
    if (!op->ready_.load(std::memory_order_acquire) || !op->allow_scene_activation) return;
    op->join();
    // Taken off the queue before activation, so a load queued by the new scene's code does not
    // disturb the erase; the local pointer keeps the operation alive.
    async_.erase(async_.begin());
    op->succeeded_ = activate(op->index_, op->data_.get());
    // Freed only after activation, because the object entries point into the documents this data
    // owns. done_ is set last and also after a refusal, which succeeded_ tells apart.
    op->data_.reset();
    op->done_ = true;
}

// ---- assets --------------------------------------------------------------------

size_t SceneManager::unload_unused_assets() {
    Assets& assets = world_.assets();
    // Textures are named, not held: keep every one a live object or kept material names.
    std::unordered_set<std::string> named;
    auto name_material = [&](const Material* m) {
        if (m && !m->main_texture.empty()) named.insert(m->main_texture);
    };
    for (SceneObject* o : world_.objects())
        for (auto& c : o->components()) {
            if (!c->registered()) continue;
            if (auto* img = dynamic_cast<Image*>(c.get())) named.insert(img->texture);
            else if (auto* sp = dynamic_cast<SpriteRenderer*>(c.get())) named.insert(sp->sprite);
            else if (auto* mr = dynamic_cast<MeshRenderer*>(c.get())) {
                name_material(mr->current_material());
                // The current and the shared material may be different objects, so the textures of
                // both are kept.
                name_material(mr->shared_material.get());
            } else if (auto* rs = dynamic_cast<RenderSettings*>(c.get())) name_material(rs->skybox.get());
        }
    for (auto& a : scene_assets_) name_material(dynamic_cast<Material*>(a.get()));
    assets.for_each([&](const std::shared_ptr<Asset>& a) {
        if (a.use_count() > 1) name_material(dynamic_cast<Material*>(a.get()));
    });
    // Holding a reference to each named texture makes it count as used during the unload. The pins
    // are released only after the count to return has been computed; names that match no asset are
    // skipped.
    std::vector<std::shared_ptr<Asset>> pins;
    for (auto& n : named)
        if (auto a = assets.get<Asset>(n)) pins.push_back(std::move(a));
    return assets.unload_unused();
}

// A scene made by a builder leaves ids_ empty, so its objects are all saved under fresh ids.
nlohmann::json SceneManager::save_active_scene() const { return save_scene(world_, &ids_); }

std::string default_content_root() {
    ContentSearch found = find_content(std::string());
    // With the fallback, load_build_list looks for content/scenes/build.json relative to the
    // working directory.
    return found.found() ? found.root : std::string("content");
}

}  // namespace engine
