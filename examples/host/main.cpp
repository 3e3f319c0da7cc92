#include "host/HostCommand.hpp"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return host::HostCommand::run(arguments, std::cout, std::cerr);
}
