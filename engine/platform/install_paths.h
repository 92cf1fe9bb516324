#pragma once
// Where an installed or freshly built game finds its files. Both programs (the game and
// the validator) use the same search, so they always agree on which content they read.

#include <string>
#include <vector>

namespace engine {

/// The game's version, as the build was told it ("1.2.0").
const char* version();

/// One place the content search looked, and why it was looked at.
struct ContentPlace {
    std::string dir;
    /// "--content", "$FIELDHAUL_CONTENT", "install prefix", "source tree".
    std::string origin;
};

struct ContentSearch {
    /// Folder holding scenes/build.json; empty when none was found.
    std::string root;
    std::vector<ContentPlace> tried;
    bool found() const { return !root.empty(); }
    /// One line naming every place tried (for the error when nothing was found).
    std::string error() const;
};

/// What the search starts from; filled from the process by `content_places()`.
struct ContentInputs {
    /// --content DIR (empty when not given).
    std::string option;
    /// $FIELDHAUL_CONTENT (empty when unset).
    std::string env;
    /// The running executable (empty when unknown).
    std::string executable;
    /// Content relative to the executable's folder once installed ("../share/fieldhaul").
    std::string installed_relative;
    /// The source tree's content folder of a developer build (empty in packaged builds).
    std::string source_content;
};

ContentInputs content_inputs(const std::string& option);

/// --content, then $FIELDHAUL_CONTENT, then the install prefix beside the executable,
/// then the source tree. A folder counts when it holds scenes/build.json. A folder the
/// user named (option or environment) that lacks it ends the search: quietly playing
/// other content than the one asked for would hide the mistake.
ContentSearch find_content(const ContentInputs& in);
inline ContentSearch find_content(const std::string& option) { return find_content(content_inputs(option)); }

}  // namespace engine
