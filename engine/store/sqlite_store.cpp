#include "engine/store/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

#include "engine/platform/log.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";

bool exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// Missing directories are made private to the user, as the data-directory rules ask.
bool make_parent_dirs(const std::string& path, std::string& why) {
    fs::path parent = fs::path(path).parent_path();
    if (parent.empty()) return true;
    fs::path acc;
    for (const auto& part : parent) {
        acc /= part;
        if (part == "/" || exists(acc.string())) continue;
        if (::mkdir(acc.c_str(), 0700) != 0 && errno != EEXIST) {
            why = "cannot create directory \"" + acc.string() + "\": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

std::string utc_stamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Runs a statement that returns one text row (or none); false on an error.
bool query_text(sqlite3* db, const char* sql, std::string& out, std::string& why) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        return false;
    }
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        out = t ? reinterpret_cast<const char*>(t) : "";
    } else if (rc != SQLITE_DONE) {
        why = sqlite3_errmsg(db);
        sqlite3_finalize(st);
        return false;
    }
    sqlite3_finalize(st);
    return true;
}

bool exec(sqlite3* db, const char* sql, std::string& why) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        why = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        return false;
    }
    return true;
}

// Opens and checks the file; null with `why` set when it cannot serve as the store.
sqlite3* try_open(const std::string& path, std::string& why) {
    // Create it ourselves first so it is never readable by others, not even briefly.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = std::string("cannot open: ") + std::strerror(errno);
        return nullptr;
    }
    ::fchmod(fd, 0600);
    // Look before SQLite does: it would create or drop journal companions of a file that
    // is not a database at all, and those must be moved aside untouched with it.
    char header[16] = {};
    ssize_t got = ::read(fd, header, sizeof header);
    ::close(fd);
    if (got > 0 && (got < 16 || std::memcmp(header, "SQLite format 3", 16) != 0)) {
        why = "not a settings database";
        return nullptr;
    }

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 200);
    auto fail = [&](std::string reason) -> sqlite3* {
        why = std::move(reason);
        sqlite3_close_v2(db);
        return nullptr;
    };
    // Every check that can reject the file runs before anything is written to it, so a
    // file moved aside is exactly what was found.
    std::string mode, check, e;
    if (!query_text(db, "PRAGMA integrity_check", check, e)) return fail(e);
    if (check != "ok") return fail("integrity check failed: " + check);
    if (!exec(db, kCreateTable, e)) return fail(e);
    for (const char* sql : {"SELECT key, value FROM settings", kUpsert}) {
        sqlite3_stmt* st = nullptr;
        bool fits = sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK;
        sqlite3_finalize(st);
        if (!fits) return fail("unknown table layout");
    }
    if (!query_text(db, "PRAGMA journal_mode=WAL", mode, e)) return fail(e);
    if (mode != "wal") return fail("cannot switch to WAL journal (mode \"" + mode + "\")");
    // In WAL mode NORMAL keeps every committed frame through a crash or kill of the game
    // and never corrupts the file; only a power cut can lose the last frames' writes.
    // FULL would wait for the disk at each commit (milliseconds on a busy disk).
    if (!exec(db, "PRAGMA synchronous=NORMAL", e)) return fail(e);
    return db;
}

// Moves `path` and its journal companions aside; false when the main file stays.
bool move_aside(const std::string& path, Log& log) {
    std::string target = path + ".corrupt-" + utc_stamp();
    for (int n = 1; exists(target) || exists(target + "-wal"); ++n)
        target = path + ".corrupt-" + utc_stamp() + "-" + std::to_string(n);
    if (exists(path) && std::rename(path.c_str(), target.c_str()) != 0) {
        log.error("settings store: cannot move \"" + path + "\" aside: " + std::strerror(errno));
        return false;
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::string from = path + suffix;
        if (exists(from) && std::rename(from.c_str(), (target + suffix).c_str()) != 0)
            log.error("settings store: cannot move \"" + from + "\" aside: " + std::strerror(errno));
    }
    log.error("settings store: moved the unusable file to \"" + target + "\"; starting a fresh store");
    return true;
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, Log& log) {
    std::string why;
    if (!make_parent_dirs(path, why)) {
        log.error("settings store \"" + path + "\": " + why);
        return nullptr;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        why.clear();
        if (sqlite3* db = try_open(path, why)) {
            std::unique_ptr<SqliteStore> s(new SqliteStore(db, path, log));
            if (s->prepare() && s->load_all()) return s;
            why = "unknown table layout";
            s.reset();  // closes the file before it is moved
        }
        log.error("settings store \"" + path + "\": " + why);
        if (attempt == 0 && !move_aside(path, log)) return nullptr;
    }
    return nullptr;
}

SqliteStore::SqliteStore(sqlite3* db, std::string path, Log& log) : db_(db), path_(std::move(path)), log_(log) {}

SqliteStore::~SqliteStore() {
    commit();
    sqlite3_finalize(upsert_);
    sqlite3_close_v2(db_);
}

bool SqliteStore::prepare() { return sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) == SQLITE_OK; }

bool SqliteStore::load_all() {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM settings", -1, &st, nullptr) != SQLITE_OK) return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(st, 0);
        if (!k) continue;
        std::string key(reinterpret_cast<const char*>(k), static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        switch (sqlite3_column_type(st, 1)) {
            case SQLITE_INTEGER: {
                sqlite3_int64 v = sqlite3_column_int64(st, 1);
                if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
                    log_.warning("settings store: key \"" + key + "\" holds an out-of-range integer; ignored");
                    continue;
                }
                values_[key] = static_cast<int32_t>(v);
                break;
            }
            case SQLITE_FLOAT: values_[key] = static_cast<float>(sqlite3_column_double(st, 1)); break;
            default: log_.warning("settings store: key \"" + key + "\" holds neither an integer nor a float; ignored");
        }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

int32_t SqliteStore::get_int(const std::string& key, int32_t def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* i = std::get_if<int32_t>(&it->second)) return *i;
    return def;
}

float SqliteStore::get_float(const std::string& key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return def;
}

void SqliteStore::set_int(const std::string& key, int32_t value) {
    values_[key] = value;
    pending_[key] = value;
}

void SqliteStore::set_float(const std::string& key, float value) {
    values_[key] = value;
    pending_[key] = value;
}

bool SqliteStore::has_key(const std::string& key) const { return values_.count(key) != 0; }

void SqliteStore::commit() {
    if (pending_.empty() || !db_) return;
    std::string why;
    bool ok = exec(db_, "BEGIN IMMEDIATE", why);
    if (ok) {
        for (auto& [key, value] : pending_) {
            sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (auto* i = std::get_if<int32_t>(&value)) sqlite3_bind_int64(upsert_, 2, *i);
            else sqlite3_bind_double(upsert_, 2, static_cast<double>(std::get<float>(value)));
            int rc = sqlite3_step(upsert_);
            sqlite3_reset(upsert_);
            sqlite3_clear_bindings(upsert_);
            if (rc != SQLITE_DONE) {
                why = sqlite3_errmsg(db_);
                ok = false;
                break;
            }
        }
        if (ok && !exec(db_, "COMMIT", why)) ok = false;
        if (!ok) {
            std::string ignored;
            exec(db_, "ROLLBACK", ignored);
        }
    }
    if (!ok) {
        if (!failing_) log_.error("settings store \"" + path_ + "\": cannot write (" + why + "); will retry");
        failing_ = true;
        return;
    }
    if (failing_) log_.info("settings store \"" + path_ + "\": writing again");
    failing_ = false;
    pending_.clear();
}

std::string default_store_path() {
    // Relative values are invalid by the data-directory rules and are ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/fieldhaul/settings.db";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/fieldhaul/settings.db";
    return "fieldhaul-settings.db";
}

std::unique_ptr<Store> open_store(const std::string& path, Log& log) {
    std::string p = path.empty() ? default_store_path() : path;
    if (auto s = SqliteStore::open(p, log)) {
        log.info("settings store: \"" + p + "\"");
        return s;
    }
    log.error("settings store: no usable file at \"" + p + "\"; settings last for this run only");
    return std::make_unique<MemoryStore>();
}

}  // namespace engine
