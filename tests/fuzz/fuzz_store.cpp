// Any file at the store's path: the store opens it (or moves it aside), serves reads,
// takes writes and commits, and the file it leaves opens cleanly again.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/log.h"
#include "engine/store/sqlite_store.h"

namespace fs = std::filesystem;

namespace {

// Kept for the whole run (never destroyed) so the exit handler can still remove it.
const fs::path& folder() {
    static const fs::path* dir = [] {
        // Memory-backed when there is one: the fuzzer writes a file per input.
        fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string tmpl = (base / "fieldhaul-fuzz-store-XXXXXX").string();
        auto* d = new fs::path(::mkdtemp(tmpl.data()));
        std::atexit([] { fs::remove_all(folder()); });
        return d;
    }();
    return *dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const fs::path& dir = folder();
    const std::string path = (dir / "settings.db").string();
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));

    engine::Log log;
    log.to_stderr = false;
    log.capture = false;
    {
        auto s = engine::SqliteStore::open(path, log);
        (void)s->get_int("Levels0");
        (void)s->get_float("Aim_S", 0.5f);
        s->set_int("Levels0", s->get_int("Levels0") + 1);
        s->set_float("Aim_S", 0.25f);
        s->commit();
    }
    // Whatever it found, what it leaves behind is a store that opens and holds the write.
    auto again = engine::SqliteStore::open(path, log);
    if (again->writable() && again->get_float("Aim_S") != 0.25f) std::abort();
    return 0;
}
