#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

/// The engine log: stderr, optionally a file, and a capture tests read.
class Log {
public:
    struct Entry {
        LogLevel level;
        std::string text;
    };
    Log() = default;
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void info(std::string_view text) { write(LogLevel::Info, text); }
    void warning(std::string_view text) { write(LogLevel::Warning, text); }
    void error(std::string_view text) { write(LogLevel::Error, text); }
    void write(LogLevel level, std::string_view text);

    bool to_stderr = true;
    /// Lowest level echoed to stderr (everything is captured).
    LogLevel stderr_level = LogLevel::Info;
    bool open_file(const std::string& path);

    bool capture = true;
    const std::vector<Entry>& entries() const { return entries_; }
    void clear() { entries_.clear(); }
    /// Count of captured lines at `level` that contain `needle`.
    size_t count(LogLevel level, std::string_view needle = {}) const;
    bool contains(std::string_view needle) const;

private:
    std::vector<Entry> entries_;
    std::FILE* file_ = nullptr;
};

}  // namespace engine
