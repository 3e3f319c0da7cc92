#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace host {

// The command line of orvane-host:
//   orvane-host [--json] [--verbose] [SCENARIO.json]
//   orvane-host --print-scenario
//   orvane-host --help
// Without a file it plays the built-in scenario. The account goes to `out`,
// errors to `err`. Answers the exit code: 0 success, 1 a failure while
// running (the output could not be written included), 2 bad input (command
// line or scenario). An output whose reader went away (`out` on a
// DescriptorOutput that met EPIPE) stops the run at once and answers 0 with
// nothing on `err`. Never throws.
class HostCommand {
public:
    static constexpr int kSuccess = 0;
    static constexpr int kRuntimeFailure = 1;
    static constexpr int kBadInput = 2;

    // `arguments` without the program name.
    static int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

    static const char* usage();
};

} // namespace host
