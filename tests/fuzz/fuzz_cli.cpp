// Any command line: NUL bytes split the input into arguments.
#include <cstdint>
#include <string>
#include <vector>

#include "app/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    std::vector<std::string> args{"fieldhaul"};
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(bytes[i]);
        }
    }
    args.push_back(cur);
    // The sanitizers judge: a parse that reads out of bounds, overflows or throws fails.
    app::ParseResult r = app::parse_options(args);
    (void)r;
    return 0;
}
