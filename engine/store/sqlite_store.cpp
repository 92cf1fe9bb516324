#include "engine/store/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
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

// Why a file could not serve: only `not_a_database` may be moved aside; anything else
// (disk full, read-only, locked, a directory in the way) may pass, and the file holds
// progress that must stay where it is.
enum class Trouble { none, unavailable, not_a_database };

Trouble trouble_of(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT: return Trouble::not_a_database;
        default: return Trouble::unavailable;
    }
}

// Opens and checks the file; null with `why` and `trouble` set when it cannot serve as the store.
sqlite3* try_open(const std::string& path, std::string& why, Trouble& trouble) {
    trouble = Trouble::unavailable;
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
    int read_errno = errno;
    ::close(fd);
    if (got < 0) {
        why = std::string("cannot read: ") + std::strerror(read_errno);
        return nullptr;
    }
    if (got > 0 && (got < 16 || std::memcmp(header, "SQLite format 3", 16) != 0)) {
        why = "not a settings database";
        trouble = Trouble::not_a_database;
        return nullptr;
    }

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : "cannot open";
        trouble = trouble_of(rc);
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 200);
    auto fail = [&](std::string reason, Trouble t) -> sqlite3* {
        why = std::move(reason);
        trouble = t;
        sqlite3_close_v2(db);
        return nullptr;
    };
    auto failed = [&](const std::string& e) { return fail(e, trouble_of(sqlite3_extended_errcode(db))); };
    // Every check that can reject the file runs before anything is written to it, so a
    // file moved aside is exactly what was found.
    std::string mode, check, e;
    if (!query_text(db, "PRAGMA integrity_check", check, e)) return failed(e);
    if (check != "ok") return fail("integrity check failed: " + check, Trouble::not_a_database);
    if (!exec(db, kCreateTable, e)) return failed(e);
    for (const char* sql : {"SELECT key, value FROM settings", kUpsert}) {
        sqlite3_stmt* st = nullptr;
        bool fits = sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK;
        sqlite3_finalize(st);
        if (!fits) return fail("unknown table layout", Trouble::not_a_database);
    }
    if (!query_text(db, "PRAGMA journal_mode=WAL", mode, e)) return failed(e);
    if (mode != "wal") return fail("cannot switch to WAL journal (mode \"" + mode + "\")", Trouble::unavailable);
    // In WAL mode NORMAL keeps every committed frame through a crash or kill of the game
    // and never corrupts the file; only a power cut can lose the last frames' writes.
    // FULL would wait for the disk at each commit (milliseconds on a busy disk).
    if (!exec(db, "PRAGMA synchronous=NORMAL", e)) return failed(e);
    return db;
}

// "file:" URI of a path, for opening without touching the file or its journal.
std::string file_uri(const std::string& path, const char* query) {
    std::string out = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') out += static_cast<char>(c);
        else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out + query;
}

using Values = std::map<std::string, MemoryStore::Value>;

// Every row of the settings table; false when the table cannot be read.
bool load_values(sqlite3* db, Values& out, Log& log) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &st, nullptr) != SQLITE_OK) return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(st, 0);
        if (!k) continue;
        std::string key(reinterpret_cast<const char*>(k), static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        switch (sqlite3_column_type(st, 1)) {
            case SQLITE_INTEGER: {
                sqlite3_int64 v = sqlite3_column_int64(st, 1);
                if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
                    log.warning("settings store: key \"" + key + "\" holds an out-of-range integer; ignored");
                    continue;
                }
                out[key] = static_cast<int32_t>(v);
                break;
            }
            case SQLITE_FLOAT: out[key] = static_cast<float>(sqlite3_column_double(st, 1)); break;
            default: log.warning("settings store: key \"" + key + "\" holds neither an integer nor a float; ignored");
        }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

// What a file that cannot be written holds, read without changing it: read-only first
// (sees a journal's last commits), then as an immutable file (when even the journal's
// shared memory cannot be made).
bool read_values(const std::string& path, Values& out, Log& log) {
    for (const char* query : {"?mode=ro", "?immutable=1"}) {
        sqlite3* db = nullptr;
        std::string uri = file_uri(path, query);
        bool ok = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK;
        Values got;
        ok = ok && load_values(db, got, log);
        sqlite3_close_v2(db);
        if (ok) {
            out = std::move(got);
            return true;
        }
    }
    return false;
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
    std::unique_ptr<SqliteStore> s(new SqliteStore(nullptr, path, log));
    std::string why;
    if (s->connect(why, true)) return s;
    // The file may be fine and only unwritable now: play on with what it holds and save
    // once it can be written (commit() tries again every frame).
    bool read = ::access(path.c_str(), F_OK) == 0 && read_values(path, s->values_, log);
    log.error("settings store \"" + path + "\": cannot save now (" + why + "); " +
              (read ? "playing on with the progress read from it" : "playing on") + "; will save when it can");
    s->failing_ = true;
    return s;
}

bool SqliteStore::connect(std::string& why, bool first) {
    if (!make_parent_dirs(path_, why)) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Trouble trouble = Trouble::none;
        why.clear();
        sqlite3* db = try_open(path_, why, trouble);
        if (db) {
            sqlite3_stmt* upsert = nullptr;
            Values loaded;
            bool ok = sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr) == SQLITE_OK;
            // A store that was already playing keeps what it holds; the file only catches up.
            if (ok && first) ok = load_values(db, loaded, log_);
            if (ok) {
                db_ = db;
                upsert_ = upsert;
                if (first) values_ = std::move(loaded);
                return true;
            }
            trouble = trouble_of(sqlite3_extended_errcode(db));
            why = sqlite3_errmsg(db);
            sqlite3_finalize(upsert);
            sqlite3_close_v2(db);  // closed before the file is moved
        }
        // Only a file that is not a settings database goes aside, and only once.
        if (trouble != Trouble::not_a_database || attempt > 0) return false;
        log_.error("settings store \"" + path_ + "\": " + why);
        if (!move_aside(path_, log_)) return false;
    }
    return false;
}

SqliteStore::SqliteStore(sqlite3* db, std::string path, Log& log) : db_(db), path_(std::move(path)), log_(log) {}

SqliteStore::~SqliteStore() {
    commit();
    sqlite3_finalize(upsert_);
    sqlite3_close_v2(db_);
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
    if (pending_.empty()) return;
    std::string why;
    bool ok = db_ || connect(why, false);
    if (ok) ok = exec(db_, "BEGIN IMMEDIATE", why);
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
        if (!failing_) log_.error("settings store \"" + path_ + "\": cannot save now (" + why + "); playing on; will save when it can");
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
    auto s = SqliteStore::open(p, log);
    if (s->writable()) log.info("settings store: \"" + p + "\"");
    return s;
}

}  // namespace engine
