// fieldhaul: the game. See app/options.h for the command line.

#include <cstdio>

#include "app/options.h"
#include "app/program.h"
#include "engine/platform/install_paths.h"
#include "engine/platform/user_dirs.h"

// Bad options and missing content both exit with 2 before anything runs; otherwise the exit code
// is run_program's.
int main(int argc, char** argv) {
    app::ParseResult parsed = app::parse_options(argc, argv);
    if (!parsed.ok()) {
        std::fprintf(stderr, "fieldhaul: %s\n%s", parsed.error.c_str(), app::usage());
        return 2;
    }
    // Help wins if both help and version are asked for. Both are answered before the content
    // search, so they work without any content.
    if (parsed.options.help) {
        std::printf("%s", app::usage());
        return 0;
    }
    if (parsed.options.version) {
        std::printf("fieldhaul %s\n", engine::version());
        return 0;
    }
    engine::ContentSearch content = engine::find_content(parsed.options.content);
    if (!content.found()) {
        std::fprintf(stderr, "fieldhaul: %s\n", content.error().c_str());
        return 2;
    }
    app::RunnerSettings settings;
    settings.options = parsed.options;
    settings.content_dir = content.root;
    if (settings.options.log.empty()) {
        // Every run leaves its log where a player can find it for a bug report.
        std::string why;
        // A log that cannot be created does not stop the game: the path stays empty and the reason
        // goes to standard error.
        settings.options.log = engine::new_run_log(&why);
        if (settings.options.log.empty()) std::fprintf(stderr, "fieldhaul: log: %s; logging to standard error only\n", why.c_str());
    }
    return app::run_program(std::move(settings));
}
