// The Linux example's analytics road, run as a child process against an
// upload server on 127.0.0.1 that the test starts: what the server received,
// and what the example says.
#include "support/TemporaryFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The process environment, walked by runExample to build the child's environment; POSIX requires
// programs to declare it themselves.
extern char** environ;

namespace ORVANE_UNITY_ID {

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Past these, a run of the example is killed and the server stops by itself.
constexpr auto kRunBound = std::chrono::seconds(60);
// Longer than kRunBound, so the watchdog does not stop a server while a run that may last up to
// kRunBound is still uploading to it.
constexpr auto kServerBound = std::chrono::seconds(120);

// Given to the example through ORVANE_ANALYTICS_KEY; the tests expect it back in the X-API-Key
// header and never in the example's output.
const std::string kKey = "test-key-7f3a91c2";

// What the server received in one request.
struct Request {
    std::string method;
    std::string path;
    // Kept apart from key because httplib's get_header_value gives an empty string when the header
    // is absent, so key alone cannot tell "no header" from "empty header".
    bool hasKey = false;
    std::string key;
    std::string contentType;
    std::string body;
};

// An upload endpoint on 127.0.0.1, on a free port: POST /v1/logs answers
// `status` with "{}"; every request, of any method and path, is kept. It
// stops at its destruction, or by itself once kServerBound has passed.
class UploadServer {
public:
    // The handler and logger are installed before binding, so the first request is already
    // answered and recorded. The port is bound here in the calling thread, so url() is valid once
    // the constructor returns, and bind_to_any_port's -1 on failure shows up through listening().
    explicit UploadServer(int status) {
        // `status` is captured by value, so every POST to /v1/logs gets the same answer for the
        // server's whole life.
        server_.Post("/v1/logs", [status](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content("{}", "application/json");
        });
        // httplib calls the logger for each handled request, matched route or not, so a request to
        // a wrong path or method is recorded too.
        server_.set_logger([this](const httplib::Request& request, const httplib::Response&) {
            // The logger runs on httplib's worker threads while the test thread may call
            // requests(), hence the lock.
            const std::lock_guard lock(mutex_);
            requests_.push_back(Request{request.method, request.path, request.has_header("X-API-Key"),
                                        request.get_header_value("X-API-Key"), request.get_header_value("Content-Type"),
                                        request.body});
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        listener_ = std::thread([this] {
            // Blocks in the accept loop until stop() takes effect; ended_ is set only after it
            // returns, which is what ends the watchdog's stop loop.
            server_.listen_after_bind();
            ended_.set_value();
        });
        watchdog_ = std::thread([this] {
            {
                std::unique_lock lock(mutex_);
                // The predicate covers a notify sent before this wait starts (stopping_ already
                // true) and spurious wakeups; otherwise the wait ends after kServerBound.
                stopAsked_.wait_for(lock, kServerBound, [this] { return stopping_; });
            }
            // stop() does nothing until the loop runs: asked until it ends.
            auto ended = ended_.get_future();
            // A stop() issued before listen_after_bind has started its loop would be lost, so it
            // is repeated every 10 ms until the listener thread reports that the loop has
            // returned.
            do {
                server_.stop();
            } while (ended.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready);
        });
    }
    // Sets the flag under the lock before notifying, so the watchdog cannot miss it. The watchdog
    // is joined first; it returns only once ended_ is ready, so the listener join that follows
    // does not wait on a running loop.
    ~UploadServer() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stopAsked_.notify_all();
        watchdog_.join();
        listener_.join();
    }
    UploadServer(const UploadServer&) = delete;
    UploadServer& operator=(const UploadServer&) = delete;

    // A failed bind leaves port_ at -1, and the tests assert on this before running the example.
    bool listening() const { return port_ > 0; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Returns a copy, so the caller reads a stable list while requests may still be arriving.
    std::vector<Request> requests() {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    httplib::Server server_;
    int port_ = -1;
    // Set once by the listener thread, read once through its future by the watchdog.
    std::promise<void> ended_;
    std::thread listener_;
    std::thread watchdog_;
    std::mutex mutex_;
    std::condition_variable stopAsked_;
    bool stopping_ = false;         // guarded by mutex_
    std::vector<Request> requests_; // guarded by mutex_
};

struct Run {
    int exitCode = -1; // -1: killed at the bound, or not started
    std::string output;
};

// Runs the example with `arguments`, in this process's environment without
// the example's own variables, plus `environment` ("NAME=value"); its
// standard output and error are read together.
Run runExample(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    Run run;
    int pipe[2];
    // O_CLOEXEC keeps both pipe ends out of the child; only the dup2 copies on stdout and stderr,
    // which dup2 leaves inheritable, reach it. On failure the Run keeps exitCode -1 and empty
    // output.
    if (::pipe2(pipe, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams go to the one pipe, so messages on stdout and stderr keep the order in which
    // the child wrote them.
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);

    // posix_spawn, unlike posix_spawnp, does no PATH search, so the macro must hold a usable path
    // to the example's binary.
    std::vector<std::string> words{ORVANE_LINUX_EXAMPLE_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        // Drops any ORVANE_DATA_DIR or ORVANE_ANALYTICS_KEY inherited from the shell, so only the
        // test's `environment` sets them; the no-key run in the second test depends on this.
        if (!text.starts_with("ORVANE_DATA_DIR=") && !text.starts_with("ORVANE_ANALYTICS_KEY=")) {
            variables.push_back(text);
        }
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    // The char* pointers point into the strings of `words` and `variables`, which must stay alive
    // and unchanged until posix_spawn returns; the lists are null-terminated as argv and envp
    // require.
    auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> list;
        for (auto& text : texts) list.push_back(text.data());
        list.push_back(nullptr);
        return list;
    };
    auto argv = pointers(words);
    auto envp = pointers(variables);
    pid_t child = -1;
    // posix_spawn returns an error number rather than setting errno, so only zero means the child
    // started.
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        return run;
    }

    // One deadline for the whole run, not one per read, so a child that keeps writing is still
    // killed after kRunBound.
    const auto deadline = std::chrono::steady_clock::now() + kRunBound;
    bool killed = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{pipe[0], POLLIN, 0};
        // Once no time is left, ready is set to 0 without polling, so it takes the timeout path.
        const int ready = left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;
        // Zero means timeout; a negative value other than EINTR is treated the same. SIGKILL
        // cannot be caught, so the waitpid below returns promptly.
        if (ready <= 0) {
            ::kill(child, SIGKILL);
            killed = true;
            break;
        }
        char buffer[4096];
        const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
        // Zero means every write end is closed, normally because the child exited; a read error
        // also ends the loop.
        if (got <= 0) break;
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A killed run, or a child ended by a signal, keeps exitCode at -1.
    if (!killed && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

std::vector<std::string> withData(const testsupport::TemporaryFolder& data, std::vector<std::string> environment) {
    // Each test passes its own temporary folder, so the queue file of one test never reaches
    // another.
    environment.push_back("ORVANE_DATA_DIR=" + data.path().string());
    return environment;
}

// The records of an upload's body, each checked as the kit writes them; the
// kinds, sorted.
std::multiset<std::string> uploadedKinds(const std::string& body) {
    // With exceptions off, unparsable text yields a discarded value that is not an object, so the
    // expectation below fails with the body printed.
    const auto json = nlohmann::json::parse(body, nullptr, false);
    EXPECT_TRUE(json.is_object() && json.size() == 1 && json.contains("list") && json["list"].is_array()) << body;
    std::multiset<std::string> kinds;
    // Returns an empty multiset for a malformed body, so the kinds comparison in the caller fails
    // too.
    if (!json.is_object() || !json.contains("list") || !json["list"].is_array()) return kinds;
    for (const auto& record : json["list"]) {
        EXPECT_EQ(record.value("t", ""), "app_mobile") << record;
        EXPECT_TRUE(record.contains("d") && record["d"].is_number_integer() && record["d"].get<long long>() > 0)
            << record;
        // A record without "data" gets an empty object, whose missing subtype adds "" to the kinds
        // and makes the comparison fail rather than shrink the count.
        const auto& data = record.value("data", nlohmann::json::object());
        kinds.insert(data.value("subtype", ""));
        EXPECT_EQ(data.value("application_name", ""), "Orvane Linux example") << record;
        EXPECT_EQ(data.value("app_state", ""), "fg") << record;
        // Accepted userData: the device's identifier is written.
        EXPECT_TRUE(data.contains("phone_id") && data["phone_id"].is_string()) << record;
        // The record's age in the queue, written at the upload.
        EXPECT_TRUE(data.contains("time_in_db") && data["time_in_db"].is_number() &&
                    data["time_in_db"].get<double>() >= 0)
            << record;
    }
    return kinds;
}

// One run of the example queues three records. A multiset keeps the duplicate, so two
// NETWORK_ERROR and one WIFI_STATUS must all arrive.
const std::multiset<std::string> kRunKinds{"NETWORK_ERROR", "NETWORK_ERROR", "WIFI_STATUS"};

TEST(LinuxExampleAnalyticsTest, UploadsItsRecordsToTheEndpointWithTheKey) {
    testsupport::TemporaryFolder data("orvane-linux-example-");
    UploadServer server(200);
    ASSERT_TRUE(server.listening());

    const auto run =
        runExample({"--analytics-endpoint", server.url("/v1/logs")}, withData(data, {"ORVANE_ANALYTICS_KEY=" + kKey}));

    EXPECT_EQ(run.exitCode, 0) << run.output;
    const auto requests = server.requests();
    // All three records must travel in a single upload.
    ASSERT_EQ(requests.size(), 1u) << run.output;
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/v1/logs");
    EXPECT_TRUE(requests[0].hasKey);
    EXPECT_EQ(requests[0].key, kKey);
    EXPECT_EQ(requests[0].contentType, "application/json");
    EXPECT_EQ(uploadedKinds(requests[0].body), kRunKinds);
    EXPECT_THAT(run.output, HasSubstr("analytics 3 records stored in the queue, " + data.path().string() +
                                      "/Application Support/logs\n"));
    EXPECT_THAT(run.output, HasSubstr("will delete logs (1,2,3)\n"));
    EXPECT_THAT(run.output, HasSubstr("analytics uploaded 3 records; 0 left in the queue\n"));
    // The key may reach the server but must never be printed.
    EXPECT_THAT(run.output, Not(HasSubstr(kKey)));
}

// The queue is a file of the data folder: records a failed upload put back
// go with the next run's upload.
TEST(LinuxExampleAnalyticsTest, RecordsOfAFailedUploadGoWithTheNextRun) {
    testsupport::TemporaryFolder data("orvane-linux-example-");
    {
        // Lives in an inner scope, so it is stopped and destroyed before the second server starts,
        // while `data` keeps the queue file for the second run.
        UploadServer refusing(503);
        ASSERT_TRUE(refusing.listening());
        const auto run = runExample({"--analytics-endpoint", refusing.url("/v1/logs")},
                                    withData(data, {"ORVANE_ANALYTICS_KEY=" + kKey}));
        // Exit code 1 for a failed upload.
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_EQ(refusing.requests().size(), 1u) << run.output;
        EXPECT_THAT(run.output, HasSubstr("the server answered HTTP status 503"));
        EXPECT_THAT(run.output, HasSubstr("analytics the upload failed: 3 records stay in the queue for a later "
                                          "upload\n"));
    }
    // Without a key this time: the upload carries none.
    UploadServer server(200);
    ASSERT_TRUE(server.listening());
    // No key in `environment`, and runExample strips any inherited one, so the variable really is
    // unset in the child.
    const auto run = runExample({"--analytics-endpoint", server.url("/v1/logs")}, withData(data, {}));

    EXPECT_EQ(run.exitCode, 0) << run.output;
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u) << run.output;
    EXPECT_FALSE(requests[0].hasKey);
    auto kinds = kRunKinds;
    // Six records: the three the refused upload kept plus three new, so four NETWORK_ERROR and two
    // WIFI_STATUS.
    kinds.insert(kRunKinds.begin(), kRunKinds.end());
    EXPECT_EQ(uploadedKinds(requests[0].body), kinds);
    EXPECT_THAT(run.output, HasSubstr("without a key ($ORVANE_ANALYTICS_KEY is unset)"));
    // Ids 4 to 6 continue the first run's 1 to 3, so the queue was read back from the data folder.
    EXPECT_THAT(run.output, HasSubstr("will delete logs (1,2,3,4,5,6)\n"));
    EXPECT_THAT(run.output, HasSubstr("analytics uploaded 6 records; 0 left in the queue\n"));
}

TEST(LinuxExampleAnalyticsTest, ABadCommandLineOrEndpointIsRefusedBeforeAnything) {
    struct Case {
        std::vector<std::string> arguments;
        std::string said;
    };
    const std::vector<Case> cases{
        {{"--analytics-endpoint", "http://example.com/v1/logs"}, "must be https, or http on the loopback"},
        {{"--analytics-endpoint", "http://127.0.0.1.example.com/v1/logs"}, "must be https, or http on the loopback"},
        {{"--analytics-endpoint"}, "usage: orvane-linux-example [--analytics-endpoint URL]"},
        {{"--verbose"}, "usage: orvane-linux-example [--analytics-endpoint URL]"},
    };
    for (const auto& [arguments, said] : cases) {
        // Labels failures with the last argument; for the flag with no value that is the flag
        // itself.
        SCOPED_TRACE(arguments.back());
        // A fresh folder for each case, so is_empty checks only what that case wrote.
        testsupport::TemporaryFolder data("orvane-linux-example-");
        const auto run = runExample(arguments, withData(data, {"ORVANE_ANALYTICS_KEY=" + kKey}));
        // Exit code 2 for a refused command line or endpoint.
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_THAT(run.output, HasSubstr(said));
        // Nothing was started: the data folder stays empty.
        EXPECT_TRUE(std::filesystem::is_empty(data.path()));
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID
