#include "HostTestSupport.hpp"

#include "host/DescriptorOutput.hpp"
#include "host/HostApp.hpp"
#include "host/ScenarioLoader.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;

// Notes every 10 s from 0 to 1000 s.
host::Scenario notes() {
    std::string timeline;
    for (int at = 0; at <= 1000; at += 10) {
        timeline += std::string(at == 0 ? "" : ",") + R"({"at": )" + std::to_string(at) +
                    R"(, "type": "note", "text": "at )" + std::to_string(at) + "\"}";
    }
    auto loaded =
        host::ScenarioLoader::parse(R"({"catalogue": {"places": []}, "timeline": [)" + timeline + "]}", "notes", ".");
    if (!loaded.scenario) throw std::runtime_error(loaded.error);
    return *loaded.scenario;
}

// Takes the first `limit` bytes, then fails every write.
class FailingOutput : public std::streambuf {
public:
    explicit FailingOutput(std::size_t limit) : limit_(limit) {}
    std::string taken;

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (taken.size() >= limit_) return traits_type::eof();
        taken += traits_type::to_char_type(c);
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize size) override {
        const auto n = std::min<std::size_t>(static_cast<std::size_t>(size), limit_ - taken.size());
        taken.append(text, n);
        return static_cast<std::streamsize>(n);
    }

private:
    const std::size_t limit_;
};

TEST(HostOutputTest, TheRunStopsAtOnceWhenTheOutputFails) {
    const host::Scenario scenario = notes();
    std::ostringstream whole;
    {
        host::HostApp app(scenario, whole, {});
        app.run();
    }
    // The output fails in the line of the note at 500 s.
    const auto at500 = whole.str().find("[  500.000] note");
    ASSERT_NE(at500, std::string::npos);
    FailingOutput failing(at500 + 5);
    std::ostream out(&failing);
    host::HostApp app(scenario, out, {});
    app.run();
    EXPECT_EQ(app.elapsed(), 500.0) << "played on after the output failed";
    EXPECT_FALSE(out);
}

TEST(HostOutputTest, AnAccountPastItsCapStopsTheRunWithAnError) {
    const host::Scenario scenario = notes();
    std::ostringstream out;
    host::HostApp::Options options;
    options.maxAccountBytes = 2000;
    host::HostApp app(scenario, out, options);
    try {
        app.run();
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("the account would grow past 2000 bytes; stopped at ", 0), 0u)
            << error.what();
    }
    EXPECT_LE(out.str().size(), 2000u);
    EXPECT_GT(out.str().size(), 1800u);
    EXPECT_LT(app.elapsed(), 1000.0);
}

// Ignores SIGPIPE while it lives, as the program does.
class IgnoredSigpipe {
public:
    IgnoredSigpipe() : previous_(std::signal(SIGPIPE, SIG_IGN)) {}
    ~IgnoredSigpipe() { std::signal(SIGPIPE, previous_); }

private:
    void (*previous_)(int);
};

// On the program's own output, a reader that went away is a quiet success;
// a full disk is a failure while running.
TEST(HostOutputTest, AClosedPipeIsAQuietSuccessAndAFullDiskAFailure) {
    const IgnoredSigpipe ignored;
    int closedPipe[2];
    ASSERT_EQ(::pipe(closedPipe), 0);
    ::close(closedPipe[0]);
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    struct Case {
        const char* name;
        int descriptor;
        int code;
        std::string err;
    };
    for (const Case& c :
         {Case{"closed pipe", closedPipe[1], 0, ""},
          Case{"full disk", full, 1,
               "orvane-host: failure while running: cannot write the output: No space left on device\n"}}) {
        SCOPED_TRACE(c.name);
        for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"--print-scenario"}}) {
            host::DescriptorOutput output(c.descriptor);
            std::ostream out(&output);
            std::ostringstream err;
            EXPECT_EQ(host::HostCommand::run(arguments, out, err), c.code);
            EXPECT_EQ(err.str(), c.err);
        }
    }
    ::close(closedPipe[1]);
    ::close(full);
}

// What the program did when its reader read one line and went away.
struct Piped {
    std::string firstLine;
    std::string err;
    int status = -1;
    bool ended = false; // within the wait
};

// Runs the program, reads the first line of its standard output and closes
// the pipe, as `orvane-host ... | head -1` does; then waits up to 60 s for
// the program to end.
Piped runClosedAfterOneLine(const std::vector<std::string>& arguments) {
    Piped result;
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return result;
    std::vector<std::string> words{ORVANE_HOST_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The program starts as a shell would start it: SIGPIPE kills.
        std::signal(SIGPIPE, SIG_DFL);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool timedOut = false;
    // Reads what comes within the wait; false at the end of the stream or
    // of the wait.
    auto readSome = [&](int descriptor, std::string& into) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wanted{descriptor, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wanted, 1, static_cast<int>(left.count())) != 1) {
            timedOut = true;
            return false;
        }
        char buffer[4096];
        const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
        if (n <= 0) return false;
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    };
    std::string taken;
    while (taken.find('\n') == std::string::npos && readSome(out[0], taken)) {
    }
    result.firstLine = taken.substr(0, taken.find('\n'));
    ::close(out[0]);
    // Standard error ends when the program does.
    while (readSome(err[0], result.err)) {
    }
    ::close(err[0]);
    if (timedOut) ::kill(pid, SIGKILL);
    ::waitpid(pid, &result.status, 0);
    result.ended = !timedOut;
    return result;
}

TEST(HostOutputTest, AReaderThatGoesAwayEndsTheProgramQuietly) {
    // About 900 KB of account: far more than the pipe holds.
    const fs::path scenario = fs::temp_directory_path() / ("orvane-host-piped-" + std::to_string(::getpid()) + ".json");
    std::ofstream(scenario) << R"({"catalogue": {"places": []},
        "timeline": [{"at": 0, "type": "rangeBeacons", "beacons": [], "repeat": 10000}]})";
    const Piped piped = runClosedAfterOneLine({scenario.string()});
    fs::remove(scenario);
    EXPECT_EQ(piped.firstLine.rfind("[    0.000] host      scenario \"\" from ", 0), 0u) << piped.firstLine;
    ASSERT_TRUE(piped.ended) << "still running 60 s after its reader went away";
    ASSERT_TRUE(WIFEXITED(piped.status)) << "ended by signal " << WTERMSIG(piped.status);
    EXPECT_EQ(WEXITSTATUS(piped.status), 0);
    EXPECT_EQ(piped.err, "");
}

} // namespace

} // namespace ORVANE_UNITY_ID
