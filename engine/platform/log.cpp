/*
 * Sends a line to stderr, to a file and to the captured entries, each with a switch of its own.
 * The searches read only the captured entries, so a line written while capture is off is not
 * found.
 */
#include "engine/platform/log.h"

namespace engine {

Log::~Log() {
    if (file_) std::fclose(file_);
}

bool Log::open_file(const std::string& path) {
    // The former file is closed first, so a failed open leaves no file rather than the former one.
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "a");
    return file_ != nullptr;
}

void Log::write(LogLevel level, std::string_view text) {
    const char* tag = level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error";
    if (to_stderr && level >= stderr_level)
        std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(text.size()), text.data());
    if (file_) {
        std::fprintf(file_, "[%s] %.*s\n", tag, static_cast<int>(text.size()), text.data());
        std::fflush(file_);
    }
    // The text is copied, as the caller's view may end with the call.
    if (capture) entries_.push_back({level, std::string(text)});
}

size_t Log::count(LogLevel level, std::string_view needle) const {
    size_t n = 0;
    for (auto& e : entries_)
        if (e.level == level && (needle.empty() || e.text.find(needle) != std::string::npos)) ++n;
    return n;
}

bool Log::contains(std::string_view needle) const {
    for (auto& e : entries_)
        if (e.text.find(needle) != std::string::npos) return true;
    return false;
}

}  // namespace engine
