#pragma once
// Reading JSON from outside the program (scene, prefab, asset files, the scene list).
// Nothing here throws: every fault of the text comes back as a message with its line,
// so one bad number or a runaway nesting never takes the game or the validator down.

#include <atomic>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/scene/json_doc.h"

namespace engine {

/// Larger files are refused before they are read: shipped content is a few hundred KB.
inline constexpr size_t kMaxContentFileBytes = size_t{16} << 20;
/// Deeper nesting is refused; every walk over a document may then recurse safely.
inline constexpr int kMaxJsonDepth = 256;

struct JsonError {
    std::string message;
    /// 1-based; 0 when the fault has no place in the text.
    int line = 0, column = 0;
};

/// The whole file; false with `why` when it cannot be read or passes kMaxContentFileBytes.
bool read_content_file(const std::string& path, std::string& out, std::string& why);

/// Parses JSON with // and /* */ comments into `out` (which keeps its own copy of the
/// text). False with `err` on a syntax error, a number no double holds, nesting deeper
/// than kMaxJsonDepth, or `cancel` raised meanwhile; the messages and places are those
/// the JSON library gives for the same text.
bool parse_json_doc(std::string_view text, JsonDoc& out, JsonError& err, const std::atomic<bool>* cancel = nullptr);

/// The same, into a document of the JSON library (for files that are edited and saved).
bool parse_json_text(std::string_view text, nlohmann::json& out, JsonError& err,
                     const std::atomic<bool>* cancel = nullptr);

}  // namespace engine
