#include "engine/scene/json_read.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace engine {

using json = nlohmann::json;

namespace {

// Line and column of a byte offset (both 1-based).
void place(std::string_view text, size_t byte, JsonError& err) {
    byte = std::min(byte, text.size());
    err.line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i + 1 < byte; ++i)
        if (text[i] == '\n') ++err.line, line_start = i + 1;
    err.column = static_cast<int>(byte - line_start);
}

// "[json.exception.parse_error.101] parse error at line 3, column 7: syntax error ..."
// loses its prefixes; the place is reported on its own.
std::string plain_message(const std::string& what) {
    std::string s = what;
    if (s.rfind("[json.exception.", 0) == 0)
        if (size_t close = s.find("] "); close != std::string::npos) s = s.substr(close + 2);
    if (s.rfind("parse error", 0) == 0)
        if (size_t colon = s.find(": "); colon != std::string::npos) s = s.substr(colon + 2);
    return s;
}

// Builds the document as the library's own reader does, and stops at the first fault
// instead of throwing, with the byte where it happened.
class Reader : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<json>;
    Reader(json& out, const std::atomic<bool>* cancel) : Base(out, false), cancel_(cancel) {}

    bool start_object(std::size_t n) { return deeper() && Base::start_object(n); }
    bool start_array(std::size_t n) { return deeper() && Base::start_array(n); }
    bool end_object() {
        --depth_;
        return Base::end_object();
    }
    bool end_array() {
        --depth_;
        return Base::end_array();
    }
    bool key(string_t& k) { return live() && Base::key(k); }

    template <class Exception>
    bool parse_error(std::size_t byte, const std::string&, const Exception& e) {
        byte_ = byte;
        what_ = e.what();
        return false;
    }

    bool too_deep = false, cancelled = false;
    std::size_t byte_ = 0;
    std::string what_;

private:
    bool live() {
        if (cancel_ && cancel_->load(std::memory_order_relaxed)) cancelled = true;
        return !cancelled;
    }
    bool deeper() {
        if (++depth_ > kMaxJsonDepth) too_deep = true;
        return !too_deep && live();
    }
    const std::atomic<bool>* cancel_;
    int depth_ = 0;
};

// Where the nesting first passes the limit (the reader stops there without a position).
size_t depth_overflow_at(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxJsonDepth) return i + 1;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return text.size();
}

}  // namespace

bool read_content_file(const std::string& path, std::string& out, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = errno == ENOENT ? "no such file" : std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        why = "a directory, not a file";
        return false;
    }
    // Read in pieces so a file that grows, or a device that never ends, stops at the limit.
    out.clear();
    char buf[1 << 16];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        if (out.size() + static_cast<size_t>(in.gcount()) > kMaxContentFileBytes) {
            why = "larger than " + std::to_string(kMaxContentFileBytes >> 20) + " MB";
            out.clear();
            return false;
        }
        out.append(buf, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) {
        why = "read error";
        return false;
    }
    return true;
}

bool parse_json_text(std::string_view text, json& out, JsonError& err, const std::atomic<bool>* cancel) {
    out = json();
    Reader r(out, cancel);
    bool ok = false;
    try {
        ok = json::sax_parse(text.begin(), text.end(), &r, json::input_format_t::json, true, true);
    } catch (const json::exception& e) {
        // The reader reports faults itself; anything the library still throws lands here.
        r.what_ = e.what();
        r.byte_ = text.size();
    }
    if (ok && !r.too_deep && !r.cancelled) return true;
    out = json();
    err = {};
    if (r.cancelled) {
        err.message = "reading was cancelled";
        return false;
    }
    if (r.too_deep) {
        err.message = "bad JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        place(text, depth_overflow_at(text), err);
        return false;
    }
    err.message = "bad JSON: " + (r.what_.empty() ? std::string("unreadable") : plain_message(r.what_));
    // Syntax errors carry the library's own line and column; other kinds only a byte.
    size_t at = r.what_.find(" at line ");
    if (at == std::string::npos || std::sscanf(r.what_.c_str() + at, " at line %d, column %d", &err.line, &err.column) != 2)
        place(text, r.byte_, err);
    return false;
}

}  // namespace engine
