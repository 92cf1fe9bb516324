#pragma once
// The settings store on disk: one SQLite file in WAL mode. Every value is also held in
// memory, so reads never touch the disk; the writes of a frame are queued and commit()
// (the world calls it at the end of every frame) writes them in one transaction, with
// the keys bound as statement parameters. The file is created with mode 0600. A
// committed frame survives the game being killed (synchronous=NORMAL over WAL).
//
// A file that is not a database, fails its integrity check or holds an unknown layout
// is renamed aside as "<file>.corrupt-<UTC time>" (its -wal and -shm companions
// likewise, so the fresh file never replays a stale journal), logged as an error, and a
// fresh store starts. Nothing is ever deleted.
//
// A file that cannot be opened or written just now (disk full, read-only, locked, a
// directory at the path) is left where it is: the store reads what it can from it,
// says once in the log why it cannot save, keeps every write in memory and tries again
// at each commit, so the progress of the session reaches the file once it can.

#include <map>
#include <memory>
#include <string>

#include "engine/store/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Log;

class SqliteStore final : public Store {
public:
    /// Opens (or creates) the store at `path`; never null. When the file cannot be
    /// written now the store still serves what it could read (see writable()).
    /// Errors go to `log`.
    static std::unique_ptr<SqliteStore> open(const std::string& path, Log& log);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    int32_t get_int(const std::string& key, int32_t def = 0) const override;
    float get_float(const std::string& key, float def = 0.0f) const override;
    void set_int(const std::string& key, int32_t value) override;
    void set_float(const std::string& key, float value) override;
    bool has_key(const std::string& key) const override;
    std::optional<std::map<std::string, Value>> all_values() const override { return values_; }
    /// Writes the queued values in one transaction (opening the file first if it could
    /// not be opened before). On failure they stay queued (and readable) and the next
    /// commit tries again.
    void commit() override;
    /// False while the file cannot be opened or the last commit failed.
    bool writable() const { return db_ && !failing_; }
    bool can_save() const override { return writable(); }

    const std::string& path() const { return path_; }
    /// Writes waiting for the next commit.
    size_t pending_writes() const { return pending_.size(); }

private:
    SqliteStore(sqlite3* db, std::string path, Log& log);
    /// Opens the file for writing (moving it aside if it is not a database). `first`
    /// also loads its values. False with `why` when it cannot be written now.
    bool connect(std::string& why, bool first);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    std::string path_;
    Log& log_;
    std::map<std::string, MemoryStore::Value> values_;
    std::map<std::string, MemoryStore::Value> pending_;
    bool failing_ = false;  // the last commit failed (log once per failure run)
};

/// $XDG_DATA_HOME/fieldhaul/settings.db, else $HOME/.local/share/fieldhaul/settings.db,
/// else "fieldhaul-settings.db" in the working directory.
std::string default_store_path();

/// The store the game runs with: the SQLite file at `path` (the default path when
/// empty), playing on in memory while it cannot be written.
std::unique_ptr<Store> open_store(const std::string& path, Log& log);

}  // namespace engine
