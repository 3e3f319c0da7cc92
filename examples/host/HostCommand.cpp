/*
 * Parses the orvane-host command line, loads the named scenario file or the built-in one, plays it
 * through HostApp and maps the outcome to an exit code. Write failures are found by flushing, and
 * a pipe whose reader closed counts as success. Any exception becomes exit code 1, after what was
 * already written is flushed.
 */
#include "host/HostCommand.hpp"

#include "VayloConnection/AnalyticsInfo.hpp"
#include "host/DefaultScenario.hpp"
#include "host/DescriptorOutput.hpp"
#include "host/HostApp.hpp"
#include "host/ScenarioLoader.hpp"

#include <exception>
#include <optional>
#include <string>
#include <system_error>

namespace host {
namespace {

// Whether `out` failed because its reader went away: the program's own
// standard output, a pipe whose reader closed it.
bool closedByReader(const std::ostream& out) {
    // Only a DescriptorOutput knows why it failed. With any other stream buffer this answers
    // false, so the failure counts as a real one.
    const auto* output = dynamic_cast<const DescriptorOutput*>(out.rdbuf());
    return output != nullptr && output->closedByReader();
}

// Success once `out` took everything written to it, or its reader went away
// (`orvane-host | head -1`: nobody is left to tell). A full disk is a failure
// while running, told with the system's reason when the output knows it.
int flushed(std::ostream& out, std::ostream& err) {
    out.flush();
    // The stream state is read after the flush, so a write error held back in the buffer until now
    // is still caught.
    if (out || closedByReader(out)) return HostCommand::kSuccess;
    const auto* output = dynamic_cast<const DescriptorOutput*>(out.rdbuf());
    // An error of 0 means there is no known system reason, and the message then gets no suffix.
    const int error = output != nullptr ? output->error() : 0;
    err << "orvane-host: failure while running: cannot write the output"
        << (error != 0 ? ": " + std::generic_category().message(error) : std::string()) << "\n";
    return HostCommand::kRuntimeFailure;
}

} // namespace

const char* HostCommand::usage() {
    return "usage: orvane-host [--json] [--verbose] [SCENARIO.json]\n"
           "       orvane-host --print-scenario\n"
           "       orvane-host --version\n"
           "Plays a scenario (the built-in shopper's visit when no file is given) on a\n"
           "simulated phone hosting the kit, and prints what the kit did.\n"
           "  --json            one JSON object per line instead of text\n"
           "  --verbose         also print the kit's debug log lines\n"
           "  --print-scenario  print the built-in scenario, a starting point for your own\n"
           "  --version         print the kit's version\n"
           "Exit codes: 0 success, 1 failure while running, 2 bad command line or scenario.\n";
}

int HostCommand::run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    try {
        HostApp::Options options;
        std::optional<std::string> file;
        // Arguments are read in order, and the first of --help, --version or --print-scenario
        // answers at once without checking the rest. For example, `--json --version x y` prints
        // the version and exits 0.
        for (const auto& argument : arguments) {
            if (argument == "--json") {
                options.format = Account::Format::json;
            } else if (argument == "--verbose") {
                options.verbose = true;
            } else if (argument == "--help" || argument == "-h") {
                out << usage();
                return flushed(out, err);
            } else if (argument == "--version") {
                out << "orvane-host, kit version " << vaylo::AnalyticsInfo::kitVersion() << "\n";
                return flushed(out, err);
            } else if (argument == "--print-scenario") {
                out << DefaultScenario::text();
                return flushed(out, err);
            } else if (argument.size() > 1 && argument[0] == '-') {
                err << "orvane-host: unknown option " << argument << "\n" << usage();
                return kBadInput;
            } else if (file) {
                err << "orvane-host: one scenario file at most (got " << *file << " and " << argument << ")\n"
                    << usage();
                return kBadInput;
            } else {
                file = argument;
            }
        }

        const ScenarioLoader::Result loaded =
            file ? ScenarioLoader::loadFile(*file)
                 : ScenarioLoader::parse(DefaultScenario::text(), DefaultScenario::kSource, ".");
        // A null scenario means loading failed and `error` says why. This is bad input (code 2),
        // not a runtime failure.
        if (!loaded.scenario) {
            err << "orvane-host: " << loaded.error << "\n";
            return kBadInput;
        }
        {
            HostApp app(*loaded.scenario, out, options);
            app.run();
        } // The kit's teardown may still write to the account.
        // When run() stops because the output failed, it does not throw. That failure is found
        // here, after teardown, and reported with code 1.
        return flushed(out, err);
    } catch (const std::exception& error) {
        // Whatever was already written is flushed before the message goes to `err`. The flush
        // result is ignored because the run has already failed.
        out.flush();
        err << "orvane-host: failure while running: " << error.what() << "\n";
        return kRuntimeFailure;
    } catch (...) {
        out.flush();
        err << "orvane-host: failure while running\n";
        return kRuntimeFailure;
    }
}

} // namespace host
