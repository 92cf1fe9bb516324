/*
 * Hands the command line's arguments to the validator and returns its exit status.
 */
#include <iostream>

#include "tools/validate.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return tools::validate_command(args, std::cout, std::cerr);
}
