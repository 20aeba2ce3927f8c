/*
 * Passes the arguments after the program name to the pack tool.
 */
#include <iostream>
#include <string>
#include <vector>

#include "pack/pack_tool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return bramble::pack::Run(args, std::cout, std::cerr);
}
