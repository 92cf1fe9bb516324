/*
 * Loads content files into memory under a size cap, and turns JSON text into a JSON library
 * document. The second job goes through parse_json_doc, so its limits and messages apply, and the
 * finished tree is then converted. On failure the caller's document is reset to null.
 */
#include "engine/scene/json_read.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace engine {

using json = nlohmann::json;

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
    if (st.st_size > 0) out.reserve(std::min(static_cast<size_t>(st.st_size), kMaxContentFileBytes));
    char buf[1 << 16];
    // The last block is usually short: read then reports failure although gcount still holds the
    // bytes it got, so the second test keeps that tail from being lost.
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
    JsonDoc doc;
    if (!parse_json_doc(text, doc, err, cancel)) {
        out = json();
        return false;
    }
    out = to_library_json(doc.root());
    return true;
}

}  // namespace engine
