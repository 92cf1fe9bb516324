/*
 * Tests the key-value stores that hold settings and progress. One parametrised suite puts the same
 * expectations to the memory store and the SQLite store; the other tests drive the SQLite store on
 * real files in a temporary folder. They set values, commit, and then look from outside: through
 * separate read-only connections, by listing files moved aside, and by counting log messages.
 * Write faults come from test_vfs::Scope, which affects only databases opened after it is
 * installed, and sudden death comes from a forked child that is killed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>

#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/store/sqlite_store.h"
#include "failing_vfs.h"

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using engine::SqliteStore;
using engine::Store;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp replaces the X characters in this buffer, so each TempDir gets a folder of its
        // own.
        std::string tmpl = (fs::temp_directory_path() / "fieldhaul-store-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

// Matches by the start of the file name, so a moved journal, whose name goes on to end in "-wal",
// is listed along with its database.
std::vector<fs::path> corrupt_copies(const TempDir& d, const std::string& stem) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(d.path))
        if (e.path().filename().string().rfind(stem + ".corrupt-", 0) == 0) out.push_back(e.path());
    return out;
}

// What another process would read from the file right now.
std::optional<long long> read_on_disk(const std::string& path, const std::string& key) {
    sqlite3* db = nullptr;
    // Opening read-only keeps the look from creating a missing file. A failed open can still leave
    // a handle behind, which is why that path closes it too.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    sqlite3_stmt* st = nullptr;
    std::optional<long long> out;
    // A missing table makes the prepare fail and an absent key yields no row; both end as nullopt,
    // the same answer as for a file that cannot be opened.
    if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

}  // namespace

// ---- the Store contract, for both stores ---------------------------------------

class StoreContract : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        log_.to_stderr = false;
        if (std::string(GetParam()) == "memory") store_ = std::make_unique<engine::MemoryStore>();
        else store_ = SqliteStore::open(dir_.file("settings.db"), log_);
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use store_
        // without checking it.
        ASSERT_TRUE(store_);
    }
    // Members are destroyed in reverse order: the store closes first, while its log and its folder
    // still exist.
    TempDir dir_;
    Log log_;
    std::unique_ptr<Store> store_;
};

TEST_P(StoreContract, AbsentKeysReadTheCallersDefault) {
    Store& s = *store_;
    EXPECT_EQ(s.get_int("Current_L", 0), 0);
    EXPECT_EQ(s.get_int("fbyf", 1), 1);
    EXPECT_FLOAT_EQ(s.get_float("Aim_S", 0.5f), 0.5f);
    // Reading with a default must not create the key.
    EXPECT_FALSE(s.has_key("Current_L"));
}

TEST_P(StoreContract, EachKeyKeepsTheTypeLastWritten) {
    Store& s = *store_;
    s.set_int("Levels0", 7);
    s.set_float("Aim_S", 0.25f);
    EXPECT_EQ(s.get_int("Levels0", -1), 7);
    EXPECT_FLOAT_EQ(s.get_float("Levels0", -1.0f), -1.0f) << "an int is not read back as a float";
    EXPECT_FLOAT_EQ(s.get_float("Aim_S", -1.0f), 0.25f);
    EXPECT_EQ(s.get_int("Aim_S", -1), -1) << "a float is not read back as an int";
    EXPECT_TRUE(s.has_key("Aim_S"));
    // A later write may change the type: Aim_S held the float 0.25 and now has to read back as the
    // int 3.
    s.set_int("Aim_S", 3);
    EXPECT_EQ(s.get_int("Aim_S", -1), 3);
}

TEST_P(StoreContract, KeysAreCaseSensitiveAndValuesUseTheFull32Bits) {
    Store& s = *store_;
    // If keys were compared without regard to case, the second write would replace the first and
    // both names would read 0.
    s.set_int("Sound", 1);
    s.set_int("sound", 0);
    s.set_int("min", std::numeric_limits<int32_t>::min());
    s.set_int("max", std::numeric_limits<int32_t>::max());
    s.commit();
    EXPECT_EQ(s.get_int("Sound", -1), 1);
    EXPECT_EQ(s.get_int("sound", -1), 0);
    EXPECT_EQ(s.get_int("min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(s.get_int("max"), std::numeric_limits<int32_t>::max());
}

// Runs each body of the suite once per name. SetUp compares only with "memory", so another name
// added here would get the SQLite store unless SetUp gains a branch for it.
INSTANTIATE_TEST_SUITE_P(Stores, StoreContract, ::testing::Values("memory", "sqlite"));

// ---- the file ---------------------------------------------------------------

TEST(SqliteStore, ValuesSurviveReopenExactly) {
    TempDir d;
    Log log;
    const std::string path = d.file("settings.db");
    // Keys that would break a statement built by pasting text.
    const std::vector<std::string> odd_keys = {"it's", "a\"b", "x'); DROP TABLE settings; --", "", "ünï"};
    {
        // The inner scope closes this store before the second open, so the values checked below
        // have to come from the file and not from memory.
        auto s = SqliteStore::open(path, log);
        ASSERT_TRUE(s);
        s->set_int("TotalEarning", 2500);
        s->set_float("Aim_S", 0.1f);
        // The smallest float above zero is lost by rounding or by a short decimal text. It and
        // 0.1f are later compared with EXPECT_EQ, which allows no tolerance.
        s->set_float("tiny", std::numeric_limits<float>::denorm_min());
        // The values run from 100 to 104, one per key, so two keys that got mixed up would show as
        // a wrong number.
        for (size_t i = 0; i < odd_keys.size(); ++i) s->set_int(odd_keys[i], static_cast<int>(i) + 100);
        s->commit();
        EXPECT_EQ(s->pending_writes(), 0u);
    }
    auto s = SqliteStore::open(path, log);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->get_int("TotalEarning"), 2500);
    EXPECT_EQ(s->get_float("Aim_S"), 0.1f);
    EXPECT_EQ(s->get_float("tiny"), std::numeric_limits<float>::denorm_min());
    // The type has to survive as well: after reopening, a float still does not answer a read for
    // an int.
    EXPECT_EQ(s->get_int("Aim_S", -1), -1);
    for (size_t i = 0; i < odd_keys.size(); ++i) EXPECT_EQ(s->get_int(odd_keys[i], -1), static_cast<int>(i) + 100) << odd_keys[i];
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

TEST(SqliteStore, WritesReachTheDiskAtCommitTogether) {
    TempDir d;
    Log log;
    const std::string path = d.file("settings.db");
    auto s = SqliteStore::open(path, log);
    ASSERT_TRUE(s);
    s->set_int("lv3", 1);
    s->set_int("Current_L", 4);
    EXPECT_EQ(s->get_int("lv3"), 1) << "visible to the next read at once";
    EXPECT_FALSE(read_on_disk(path, "lv3")) << "not written before the frame's commit";
    s->commit();
    // One commit has to bring both keys to the file, where a separate connection can see them.
    EXPECT_EQ(read_on_disk(path, "lv3"), 1);
    EXPECT_EQ(read_on_disk(path, "Current_L"), 4);
}

TEST(SqliteStore, TheWorldCommitsAtTheEndOfEachFrame) {
    TempDir d;
    engine::WorldConfig cfg;
    cfg.physics = false;
    engine::World w(cfg);
    w.log().to_stderr = false;
    const std::string path = d.file("settings.db");
    w.set_store(SqliteStore::open(path, w.log()));
    w.store().set_int("Once", 1);
    EXPECT_FALSE(read_on_disk(path, "Once"));
    // The test makes no commit call of its own, so the value can reach the file only through the
    // step.
    w.step();
    EXPECT_EQ(read_on_disk(path, "Once"), 1);
}

TEST(SqliteStore, FilesArePrivateToTheUser) {
    TempDir d;
    Log log;
    const std::string path = d.file("deep/er/settings.db");
    ::umask(022);
    // A mask of 022 would leave ordinary new files at 0644 and folders at 0755, so the modes
    // expected below show that the store restricts them itself. Opening also has to create the two
    // missing folders.
    auto s = SqliteStore::open(path, log);
    ASSERT_TRUE(s);
    s->set_int("k", 1);
    s->commit();
    auto mode = [](const std::string& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        // Masks off the file type bits, so that folders and files compare by permissions alone.
        return st.st_mode & 0777;
    };
    EXPECT_EQ(mode(path), 0600u);
    // SQLite normally deletes the journal when the last connection closes, so s must still be open
    // here.
    EXPECT_EQ(mode(path + "-wal"), 0600u);
    EXPECT_EQ(mode(d.file("deep")), 0700u);
}

TEST(SqliteStore, UsesWriteAheadLogging) {
    TempDir d;
    Log log;
    const std::string path = d.file("settings.db");
    {
        // Nothing is set on purpose: opening alone has to leave the mode in the header. The store
        // is closed before the file is read.
        auto s = SqliteStore::open(path, log);
        ASSERT_TRUE(s);
    }
    // The journal mode of a WAL database is recorded in its header (bytes 18 and 19 = 2).
    std::ifstream f(path, std::ios::binary);
    char header[20] = {};
    f.read(header, sizeof header);
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
}

// Each way a file can be unusable: it is moved aside whole, logged, and a fresh store starts.
TEST(SqliteStore, UnusableFilesAreMovedAsideAndAFreshStoreStarts) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    const std::vector<Case> cases = {
        {"not a database", [](const std::string& p) { std::ofstream(p) << "this is not a database file, just text\n"; }},
        {"damaged pages",
         [](const std::string& p) {
             {
                 // The scope closes the store before the damage is done, so its pages are in the
                 // main file and no open connection holds them.
                 Log log;
                 auto s = SqliteStore::open(p, log);
                 // Each key has at least 52 characters, so 400 of them take more than 20,800
                 // bytes, well beyond the 12,288 required below.
                 for (int i = 0; i < 400; ++i) s->set_int("key number " + std::to_string(i) + std::string(40, 'x'), i);
                 s->commit();
             }
             // Keep the header page, scribble over every page behind it.
             auto size = fs::file_size(p);
             ASSERT_GT(size, 3 * 4096u);
             // Opening for output alone would empty the file; in and out together keep the first
             // 4096 bytes.
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(4096);
             std::string junk(size - 4096, '\x5a');
             f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
         }},
        {"another layout",
         [](const std::string& p) {
             // This is a sound SQLite database with a table of the expected name, but without the
             // key and value columns. Only a look at the layout can tell that it is unusable.
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE settings (name TEXT, amount INTEGER)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        const std::string path = d.file("settings.db");
        c.make(path);
        // The bytes are taken before the store opens the path, because opening moves the file
        // away.
        std::ifstream in(path, std::ios::binary);
        std::string before((std::istreambuf_iterator<char>(in)), {});
        Log log;
        log.to_stderr = false;
        auto s = SqliteStore::open(path, log);
        ASSERT_TRUE(s);
        // In the damaged case the old file held this key, so finding it would mean that old
        // content had leaked into the fresh store.
        EXPECT_FALSE(s->has_key("key number 1" + std::string(40, 'x')));
        s->set_int("Current_L", 2);
        s->commit();
        auto aside = corrupt_copies(d, "settings.db");
        // Has to be fatal, since aside[0] is read next.
        ASSERT_EQ(aside.size(), 1u);
        std::ifstream moved(aside[0], std::ios::binary);
        std::string after((std::istreambuf_iterator<char>(moved)), {});
        EXPECT_TRUE(after == before) << "the bad file is kept as it was";
        EXPECT_GE(log.count(LogLevel::Error, "moved the unusable file"), 1u);
        // Closes the fresh store so that the next open judges the file it left behind.
        s.reset();
        auto again = SqliteStore::open(path, log);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->get_int("Current_L"), 2);
        EXPECT_EQ(corrupt_copies(d, "settings.db").size(), 1u) << "a good fresh file is not moved again";
    }
}

TEST(SqliteStore, AStaleJournalIsMovedAsideWithItsFile) {
    TempDir d;
    const std::string path = d.file("settings.db");
    std::ofstream(path) << "garbage";
    // SQLite finds a journal by the database's name plus "-wal". Left in place, this one would be
    // taken for the journal of the fresh file.
    std::ofstream(path + "-wal") << "old journal";
    Log log;
    log.to_stderr = false;
    auto s = SqliteStore::open(path, log);
    ASSERT_TRUE(s);
    auto aside = corrupt_copies(d, "settings.db");
    // Two entries are expected: the database and its journal.
    ASSERT_EQ(aside.size(), 2u);
    bool found_wal = false;
    for (auto& p : aside)
        if (p.string().size() > 4 && p.string().substr(p.string().size() - 4) == "-wal") found_wal = true;
    EXPECT_TRUE(found_wal);
}

// A store holding progress that cannot be written just now: the file stays where it is
// and as it was, the game plays on with what it read, and the session's writes reach the
// file once it can be written again.
TEST(SqliteStore, AFileThatCannotBeWrittenNowKeepsItsProgressAndSavesLater) {
    // make receives the path and the fault switches and returns the function that ends the
    // trouble, so the loop below can treat faults and moved files alike.
    struct Case {
        const char* what;
        // Makes the trouble; returns what undoes it.
        std::function<std::function<void()>(const std::string& path, test_vfs::Faults&)> make;
        // False where the trouble takes the file itself out of reach, so that the store has
        // nothing to read at the start.
        bool progress_readable;
    };
    const std::vector<Case> cases = {
        {"disk full", [](const std::string&, test_vfs::Faults& f) { f.full = true; return [&f] { f.full = false; }; }, true},
        {"read-only file",
         [](const std::string&, test_vfs::Faults& f) { f.read_only = true; return [&f] { f.read_only = false; }; }, true},
        {"a directory at the path",
         [](const std::string& p, test_vfs::Faults&) {
             // The real file waits under ".away". Undoing has to remove the directory before the
             // rename can put the file back, and fs::remove takes only an empty one, so nothing
             // may have been created inside it.
             fs::rename(p, p + ".away");
             fs::create_directory(p);
             return [p] {
                 fs::remove(p);
                 fs::rename(p + ".away", p);
             };
         },
         false},
        {"a file where its folder should be",
         [](const std::string& p, test_vfs::Faults&) {
             // Moves the whole folder away and puts a plain file in its place, so the path has a
             // parent that is no directory and nothing can be opened or created below it.
             fs::path dir = fs::path(p).parent_path();
             fs::rename(dir, dir.string() + ".away");
             std::ofstream(dir) << "x";
             return [dir] {
                 fs::remove(dir);
                 fs::rename(dir.string() + ".away", dir);
             };
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        const std::string path = d.file("data/settings.db");
        {
            // Progress is saved through the real file system, and this store is closed before the
            // faults are installed or its file is moved.
            Log log;
            auto s = SqliteStore::open(path, log);
            s->set_int("Current_L", 9);
            s->set_int("TotalEarning", 13050);
            s->commit();
        }
        // Declared before vfs and s, so it outlives both: at the end of a round the store closes
        // first, then the file system is restored.
        test_vfs::Faults faults;
        test_vfs::Scope vfs(faults);
        auto undo = c.make(path, faults);
        Log log;
        log.to_stderr = false;
        auto s = engine::open_store(path, log);
        ASSERT_TRUE(s);
        if (c.progress_readable) {
            EXPECT_EQ(s->get_int("Current_L"), 9);
            EXPECT_EQ(s->get_int("TotalEarning"), 13050);
        }
        s->set_int("Current_L", 10);
        s->set_int("TotalEarning", 14000);
        // Five commits stand for five frames of a game that goes on while saving fails.
        for (int frame = 0; frame < 5; ++frame) s->commit();
        EXPECT_EQ(s->get_int("Current_L"), 10) << "the session's values stay in memory";
        EXPECT_EQ(log.count(LogLevel::Error), 1u) << "said once, not every frame";
        EXPECT_EQ(log.count(LogLevel::Error, "cannot save now"), 1u);
        EXPECT_TRUE(corrupt_copies(d, "data/settings.db").empty());
        undo();
        // Read after the trouble ends but before the next commit, when the file must still hold
        // the 9 from the first store and not the session's 10.
        EXPECT_EQ(read_on_disk(path, "Current_L"), 9) << "nothing was moved or lost";
        s->commit();
        EXPECT_EQ(read_on_disk(path, "Current_L"), 10) << "saved at the next frame once it can";
        EXPECT_EQ(read_on_disk(path, "TotalEarning"), 14000);
        EXPECT_EQ(log.count(LogLevel::Info, "writing again"), 1u);
    }
}

// A commit that fails in the middle of a session keeps its values and lands later.
TEST(SqliteStore, AFailedCommitIsRetriedAtTheNextFrame) {
    TempDir d;
    const std::string path = d.file("settings.db");
    test_vfs::Faults faults;
    // Has to come before the open: a connection keeps the file system it was opened with, and
    // faults switched on later reach it only through this one.
    test_vfs::Scope vfs(faults);
    Log log;
    log.to_stderr = false;
    auto s = SqliteStore::open(path, log);
    ASSERT_TRUE(s->writable());
    s->set_int("Levels0", 3);
    s->commit();
    // From here on writes and syncs report a full disk, while reads still work, so the value on
    // disk can be checked during the fault.
    faults.full = true;
    s->set_int("Levels0", 4);
    s->set_float("Aim_S", 0.5f);
    s->commit();
    s->commit();
    EXPECT_FALSE(s->writable());
    // Two keys are waiting, Levels0 and Aim_S. The second failed commit must neither drop them nor
    // count them again.
    EXPECT_EQ(s->pending_writes(), 2u);
    EXPECT_EQ(read_on_disk(path, "Levels0"), 3);
    EXPECT_EQ(log.count(LogLevel::Error, "cannot save now"), 1u);
    faults.full = false;
    s->commit();
    EXPECT_TRUE(s->writable());
    EXPECT_EQ(s->pending_writes(), 0u);
    EXPECT_EQ(read_on_disk(path, "Levels0"), 4);
    EXPECT_TRUE(corrupt_copies(d, "settings.db").empty());
}

TEST(SqliteStore, DefaultPathFollowsTheDataDirectoryRules) {
    const char* old_xdg = std::getenv("XDG_DATA_HOME");
    const char* old_home = std::getenv("HOME");
    // Copies the values now, because setenv may invalidate the pointers from getenv. Afterwards
    // the old pointers are only compared with null.
    std::string saved_xdg = old_xdg ? old_xdg : "", saved_home = old_home ? old_home : "";
    struct Case {
        const char* xdg;
        const char* home;
        const char* expect;
    };
    // An absolute XDG_DATA_HOME wins, a relative one is treated as if it were unset, and without
    // HOME the result is a plain file name in the working directory.
    const Case cases[] = {
        {"/data/me", "/home/me", "/data/me/fieldhaul/settings.db"},
        {"relative/dir", "/home/me", "/home/me/.local/share/fieldhaul/settings.db"},
        {nullptr, "/home/me", "/home/me/.local/share/fieldhaul/settings.db"},
        {nullptr, nullptr, "fieldhaul-settings.db"},
    };
    for (const auto& c : cases) {
        c.xdg ? ::setenv("XDG_DATA_HOME", c.xdg, 1) : ::unsetenv("XDG_DATA_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(engine::default_store_path(), c.expect);
    }
    // A variable that was unset is unset again rather than left empty, so later tests in this
    // process see the environment they started with.
    old_xdg ? ::setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    old_home ? ::setenv("HOME", saved_home.c_str(), 1) : ::unsetenv("HOME");
}

// Returns SQLite's first result row, which is "ok" for a sound file and otherwise names a problem.
// "cannot open" also covers a check that could not run. The text is copied into out before the
// statement that owns it is finalized.
std::string integrity_of(const std::string& path) {
    sqlite3* db = nullptr;
    std::string out = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// A child process plays levels: each result (level reached, cash) is one commit,
// reported through a pipe; it is killed with SIGKILL at a random moment. The file must
// then pass its integrity check and hold the last reported result or the one being
// written, and progress never goes backwards from one kill to the next.
// FIELDHAUL_KILL_ROUNDS sets the number of kills (the long check runs 200).
TEST(SqliteStore, KillNineLeavesTheValueOrThePreviousOne) {
    TempDir d;
    const std::string path = d.file("settings.db");
    const char* env = std::getenv("FIELDHAUL_KILL_ROUNDS");
    // An unset, non-numeric, zero or negative setting gives 40 rounds.
    const int rounds = env && std::atoi(env) > 0 ? std::atoi(env) : 40;
    // Without the variable the seed is fixed, so runs draw the same waits; with it each run draws
    // new ones.
    std::mt19937 rng(env ? static_cast<unsigned>(std::random_device{}()) : 1234u);
    int32_t reached = 0;
    for (int round = 0; round < rounds; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // No store is open in the parent here, since s from the round before closed at the end of
        // the loop body. SQLite connections must not be carried across a fork.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            Log log;
            log.to_stderr = false;
            auto s = SqliteStore::open(path, log);
            // _exit skips destructors and exit handlers, so the child does not remove the parent's
            // folder. Codes 3 and 4 tell an unwritable store from a failed report.
            if (!s->writable()) ::_exit(3);
            int32_t v = s->get_int("Levels0", 0);
            for (;;) {
                ++v;
                s->set_int("Levels0", v);
                // Ties the cash to the level, 7 giving 1050, so the parent can tell whether both
                // came from the same commit.
                s->set_int("TotalEarning", v * 150);
                s->set_int("lv" + std::to_string(v % 15), 1);
                s->commit();
                // Reported only after the commit has returned. A kill before the commit lands
                // leaves the last reported value in the file; a kill between commit and report
                // leaves one more.
                if (::write(fds[1], &v, sizeof v) != sizeof v) ::_exit(4);
            }
        }
        ::close(fds[1]);
        // The parent has closed its own write end, so read returns 0 once the child is dead and
        // the loops below cannot hang.
        int32_t last = -1, got;
        // Waits for 1 to 20 reports; the short random sleep after them lets the kill fall at
        // varying points of a commit.
        int wanted = 1 + static_cast<int>(rng() % 20);
        for (int i = 0; i < wanted && ::read(fds[0], &got, sizeof got) == sizeof got; ++i) last = got;
        ::usleep(rng() % 3000);
        ::kill(pid, SIGKILL);
        // The child is reaped before the pipe is drained: results reported during the sleep are
        // still in it, and the newest of them is what the file is measured against.
        int status = 0;
        ::waitpid(pid, &status, 0);
        while (::read(fds[0], &got, sizeof got) == sizeof got) last = got;
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer died on its own, status " << status;
        ASSERT_GE(last, 1);

        // Checked before the store opens the file, so it is judged before the store could move it
        // aside.
        ASSERT_EQ(integrity_of(path), "ok") << "round " << round;
        Log log;
        log.to_stderr = false;
        auto s = SqliteStore::open(path, log);
        ASSERT_TRUE(s->writable());
        int32_t v = s->get_int("Levels0", -1);
        // If 41 was the last report, 41 and 42 are both right; 40 would mean that a reported
        // commit was lost.
        EXPECT_TRUE(v == last || v == last + 1) << "round " << round << ": read " << v << ", last reported " << last;
        EXPECT_GE(v, reached) << "progress went backwards in round " << round;
        reached = std::max(reached, v);
        // A level of 42 has to come with 6300; another amount would mean that only part of a
        // commit was kept.
        EXPECT_EQ(s->get_int("TotalEarning", -1), v * 150) << "both writes of a commit land together";
        EXPECT_EQ(log.count(LogLevel::Error), 0u);
    }
    // A store that had started afresh after a kill would have left a moved file here.
    EXPECT_TRUE(corrupt_copies(d, "settings.db").empty());
}
