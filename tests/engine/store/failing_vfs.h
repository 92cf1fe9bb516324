#pragma once
// A SQLite file system for tests that runs on the real one but can refuse to write
// (a full disk) or open every file read-only (a read-only file, even for root).

namespace test_vfs {

struct Faults {
    bool full = false;
    bool read_only = false;
};

/// Installs the file system as SQLite's default while alive; `faults` may change anytime.
class Scope {
public:
    explicit Scope(Faults& faults);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

}  // namespace test_vfs
