#include "host/DescriptorOutput.hpp"
#include "host/HostCommand.hpp"

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // A reader that goes away (orvane-host | head -1) shows as a failed write,
    // which ends the run quietly, instead of a signal that kills the program.
    std::signal(SIGPIPE, SIG_IGN);
    host::DescriptorOutput standardOutput(STDOUT_FILENO);
    std::ostream out(&standardOutput);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return host::HostCommand::run(arguments, out, std::cerr);
}
