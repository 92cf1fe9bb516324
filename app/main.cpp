// fieldhaul: the game. See app/options.h for the command line.

#include <cstdio>

#include "app/options.h"
#include "app/program.h"

int main(int argc, char** argv) {
    app::ParseResult parsed = app::parse_options(argc, argv);
    if (!parsed.ok()) {
        std::fprintf(stderr, "fieldhaul: %s\n%s", parsed.error.c_str(), app::usage());
        return 2;
    }
    if (parsed.options.help) {
        std::printf("%s", app::usage());
        return 0;
    }
    app::RunnerSettings settings;
    settings.options = parsed.options;
    settings.content_dir = FIELDHAUL_SOURCE_DIR "/content";
    return app::run_program(std::move(settings));
}
