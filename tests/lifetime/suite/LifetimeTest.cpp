// How a Linux application's process ends with the kit in it, each run in a
// process of its own: the README's analytics snippet, with and without its
// end step, and the ends the snippet does not show.
#include "platform/linux/PlistKeyValueStore.hpp"
#include "support/ChildProcess.hpp"
#include "support/SanitizedFork.hpp"
#include "support/TemporaryFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Past this, a run is killed: far more than any run takes, on a machine
// loaded many times over; the bound only tells a hang.
constexpr auto kRunBound = std::chrono::seconds(120);
// The snippet's runs, and how many run at once.
constexpr int kSnippetRuns = 200;
constexpr std::size_t kAtOnce = 8;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One run of a program: `arguments` in a data folder of its own
// ($ORVANE_DATA_DIR), with `environment` ("NAME=value") added, in a process
// group of its own; its standard output and error go to the folder's
// "output.txt".
class Run {
public:
    Run(const fs::path& folder, std::vector<std::string> arguments, const std::vector<std::string>& environment)
        : folder_(folder), process_(std::move(arguments), environmentOf(folder, environment), folder / "output.txt") {}

    // Waits for the end (its group killed at kRunBound): the status waitpid
    // gave, or a negative number when it had to be killed or never started.
    int wait() { return process_.wait(kRunBound); }
    std::string output() const { return readFile(folder_ / "output.txt"); }

private:
    static std::vector<std::string> environmentOf(const fs::path& folder, std::vector<std::string> environment) {
        environment.insert(environment.begin(), "ORVANE_DATA_DIR=" + folder.string());
        return testsupport::ChildProcess::environmentWith(environment, "ORVANE_");
    }

    const fs::path folder_;
    testsupport::ChildProcess process_;
};

bool exitedWith(int status, int code) {
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// What a sanitizer or a failed check writes.
bool reportsAFault(const std::string& output) {
    return output.find("Sanitizer") != std::string::npos || output.find("runtime error") != std::string::npos ||
           output.find("terminate called") != std::string::npos;
}

// The analytics queue of a data folder: its rows' statuses, in id order
// (none when there is no queue).
std::vector<int> queuedStatuses(const fs::path& folder, const std::string& kind = "NETWORK_ERROR") {
    std::vector<int> statuses;
    const fs::path file = folder / "Application Support" / "logs";
    if (!fs::exists(file)) return statuses;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT status FROM logs WHERE instr(log, ?) > 0 ORDER BY id", -1, &statement,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, kind.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(statement) == SQLITE_ROW) statuses.push_back(sqlite3_column_int(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return statuses;
}

// An endpoint on the loopback where nothing listens: every upload fails at
// once, and its records stay queued.
std::string closedEndpoint() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/v1/logs";
}

// The lines between `begin` and `end` (marks on lines of their own), each
// without the indentation of the first.
std::vector<std::string> markedLines(const std::string& text, const std::string& begin, const std::string& end) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    bool inside = false;
    std::size_t indentation = 0;
    while (std::getline(in, line)) {
        const auto first = line.find_first_not_of(' ');
        const std::string trimmed = first == std::string::npos ? "" : line.substr(first);
        if (!inside && trimmed == begin) {
            inside = true;
            indentation = first;
            continue;
        }
        if (inside && trimmed == end) break;
        if (inside) lines.push_back(line.size() >= indentation ? line.substr(indentation) : trimmed);
    }
    return lines;
}

// Runs `count` runs of the snippet, kAtOnce at a time, each in a folder of
// its own under `root`; calls `check(folder, status, output)` for each.
template <class Check>
void runSnippet(const fs::path& root, int count, const std::vector<std::string>& arguments, Check check) {
    const std::string endpoint = closedEndpoint();
    for (int first = 0; first < count; first += static_cast<int>(kAtOnce)) {
        std::vector<std::pair<fs::path, std::unique_ptr<Run>>> runs;
        for (int i = first; i < std::min(count, first + static_cast<int>(kAtOnce)); ++i) {
            const fs::path folder = root / ("run-" + std::to_string(i));
            fs::create_directories(folder);
            std::vector<std::string> words{ORVANE_SNIPPET_BINARY};
            words.insert(words.end(), arguments.begin(), arguments.end());
            runs.emplace_back(folder,
                              std::make_unique<Run>(folder, words, std::vector{"ORVANE_SNIPPET_ENDPOINT=" + endpoint}));
        }
        for (auto& [folder, run] : runs) check(folder, run->wait(), run->output());
    }
}

TEST(LifetimeTest, TheReadmeSnippetIsTheProgramThatRuns) {
    const std::string readme = readFile(ORVANE_README);
    const std::string program = readFile(ORVANE_SNIPPET_SOURCE);
    // The README's block: the first C++ block of its "Analytics on Linux".
    const auto section = readme.find("### Analytics on Linux");
    ASSERT_NE(section, std::string::npos);
    const std::vector<std::string> block = markedLines(readme.substr(section), "```cpp", "```");
    std::vector<std::string> expected = markedLines(program, "// README includes", "// README includes end");
    for (const auto* part : {"body", "end step"}) {
        expected.emplace_back();
        const std::string mark = std::string("// README ") + part;
        for (auto& line : markedLines(program, mark, mark + " end")) expected.push_back(std::move(line));
    }
    EXPECT_EQ(block, expected);
    ASSERT_FALSE(block.empty());
    EXPECT_THAT(block.back(), HasSubstr("platform::linuxos::shutdownServices();")) << "the snippet ends the kit";
}

TEST(LifetimeTest, TheSnippetWithItsEndStepStoresItsRecordEveryTimeAndNeverCrashes) {
    testsupport::TemporaryFolder root{"orvane-lifetime"};
    int stored = 0;
    runSnippet(root.path(), kSnippetRuns, {}, [&](const fs::path& folder, int status, const std::string& output) {
        EXPECT_TRUE(exitedWith(status, 0)) << folder << ": " << status << "\n" << output;
        EXPECT_FALSE(reportsAFault(output)) << output;
        const auto rows = queuedStatuses(folder);
        EXPECT_EQ(rows.size(), 1u) << folder << ": the record handed over was not stored\n" << output;
        stored += rows.size() == 1 ? 1 : 0;
    });
    EXPECT_EQ(stored, kSnippetRuns);
}

TEST(LifetimeTest, TheSnippetWithoutItsEndStepNeverCrashes) {
    testsupport::TemporaryFolder root{"orvane-lifetime"};
    runSnippet(root.path(), kSnippetRuns, {"--no-end-step"},
               [&](const fs::path& folder, int status, const std::string& output) {
                   EXPECT_TRUE(exitedWith(status, 0)) << folder << ": " << status << "\n" << output;
                   EXPECT_FALSE(reportsAFault(output)) << output;
               });
}

// Runs the child program in `mode` in `folder`.
int runChild(const fs::path& folder, const std::string& mode, std::string* output = nullptr) {
    Run run(folder, {ORVANE_LIFETIME_CHILD_BINARY, mode}, {});
    const int status = run.wait();
    if (output) *output = run.output();
    return status;
}

TEST(LifetimeTest, WorkOnAKitQueueWhileTheProcessExitsReachesNothingDestroyed) {
    for (int i = 0; i < 10; ++i) {
        testsupport::TemporaryFolder folder{"orvane-lifetime"};
        std::string output;
        const int status = runChild(folder.path(), "exit-while-kit-works", &output);
        EXPECT_TRUE(exitedWith(status, 0)) << status << "\n" << output;
        EXPECT_FALSE(reportsAFault(output)) << output;
    }
}

TEST(LifetimeTest, TheEndStepAbandonsAnUploadThatHangsWithinItsBoundAndItsRecordGoesAtTheNextStart) {
    testsupport::TemporaryFolder folder{"orvane-lifetime"};
    std::string output;
    ASSERT_TRUE(exitedWith(runChild(folder.path(), "hanging-upload", &output), 0)) << output;
    std::smatch took;
    ASSERT_TRUE(std::regex_search(output, took, std::regex("shutdownServices answered false after ([0-9.]+) s")))
        << output;
    // The bound was 1 s; the stores' write comes after it. A loaded machine
    // stretches both, but never to the hang it would be without the bound.
    EXPECT_LT(std::stod(took[1]), 10.0) << "the bound was 1 s";
    EXPECT_THAT(output, HasSubstr("a request after the end: cancelled"));
    // The upload under way when the kit ended, as a kill leaves it: marked in
    // upload, or still pending when the end step came before the mark (a
    // loaded machine). Both keep the record for the next start.
    const auto statuses = queuedStatuses(folder.path());
    ASSERT_EQ(statuses.size(), 1u) << output;
    EXPECT_TRUE(statuses[0] == 0 || statuses[0] == 1) << statuses[0];
    ASSERT_TRUE(exitedWith(runChild(folder.path(), "restart", &output), 0)) << output;
    EXPECT_EQ(queuedStatuses(folder.path()), std::vector<int>{0}) << "pending again at the next start";
}

TEST(LifetimeTest, WhatTheEndStepKeptSurvivesAKillRightAfterIt) {
    testsupport::TemporaryFolder folder{"orvane-lifetime"};
    std::string output;
    const int status = runChild(folder.path(), "kill-after-end-step", &output);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status << "\n" << output;
    EXPECT_EQ(queuedStatuses(folder.path()).size(), 1u) << "the record was stored";
    const std::string preferences = readFile(folder.path() / "Preferences" / "standard.plist");
    const auto store = platform::linuxos::PlistKeyValueStore::fromFileContent(preferences, {});
    EXPECT_EQ(store->get("vaylo.optin.userData"), platform::KeyValue(true)) << "the opt-ins were written";
}

// Before, the end step's runners were detached at their destruction: the
// task ran on past its owner (a use after free under AddressSanitizer).
TEST(LifetimeTest, AnOwnerDestroyedAfterAnEndStepThatGaveUpWaitsForItsRunnersTask) {
    testsupport::TemporaryFolder folder{"orvane-lifetime"};
    std::string output;
    EXPECT_TRUE(exitedWith(runChild(folder.path(), "owner-after-end-step", &output), 0)) << output;
    EXPECT_FALSE(reportsAFault(output)) << output;
    EXPECT_THAT(output, HasSubstr("shutdownServices answered false; when its owner was gone the task was done"));
}

// What the README and ThreadedTaskRunner promise: destroying a runner waits
// for its task, at the process's exit too.
TEST(LifetimeTest, ARunnerOfTheApplicationsOwnDestroyedAtExitLetsItsTaskEnd) {
    testsupport::TemporaryFolder folder{"orvane-lifetime"};
    std::string output;
    EXPECT_TRUE(exitedWith(runChild(folder.path(), "runner-at-exit", &output), 0)) << output;
    EXPECT_TRUE(fs::exists(folder.path() / "task-done")) << output;
}

// Before, a store held across the end step kept its stopped writer, and the
// speech thread stayed stopped: neither the change nor the second text was
// ever written.
TEST(LifetimeTest, InstallingTheServicesAgainStartsTheStoresAndSpeechAnew) {
    testsupport::TemporaryFolder folder{"orvane-lifetime"};
    std::string output;
    ASSERT_TRUE(exitedWith(runChild(folder.path(), "install-again", &output), 0)) << output;
    EXPECT_THAT(output, HasSubstr("the store wrote the change made after the new installation: yes"));
    std::smatch wav;
    ASSERT_TRUE(std::regex_search(output, wav, std::regex("WAV files: ([0-9]+) before the end, ([0-9]+) after")))
        << output;
    // Where espeak-ng has no voice data, neither text is spoken.
    if (wav[1] != "0") {
        EXPECT_EQ(std::stoi(wav[2]), std::stoi(wav[1]) + 1) << output;
    }
}

// Before, it answered true though it dropped the follow-up task.
TEST(LifetimeTest, TheEndStepOnAKitThreadAnswersFalseWithItsLine) {
    testsupport::TemporaryFolder folder{"orvane-lifetime"};
    std::string output;
    ASSERT_TRUE(exitedWith(runChild(folder.path(), "end-step-on-kit-thread", &output), 0)) << output;
    EXPECT_THAT(output, HasSubstr("the end step on a kit thread answered false"));
    EXPECT_THAT(output, HasSubstr("shutdownServices: called on a thread of the kit's own"));
}

// Before, the end step stopped the threads of an installation made while it
// ran.
TEST(LifetimeTest, AnInstallationMadeWhileAnEndStepRunsIsNotEndedByIt) {
    testsupport::TemporaryFolder folder{"orvane-lifetime"};
    std::string output;
    ASSERT_TRUE(exitedWith(runChild(folder.path(), "install-during-end", &output), 0)) << output;
    EXPECT_THAT(output, HasSubstr("installations that worked: 20 of 20"));
}

// Runs the child program in each of `modes`, each in a folder of its own:
// each exits 0 (a hang is killed, and fails), reports no fault, and prints
// each line its list names.
void expectEachPrints(const std::vector<std::pair<std::string, std::vector<std::string>>>& modes) {
    for (const auto& [mode, expected] : modes) {
        SCOPED_TRACE(mode);
        testsupport::TemporaryFolder folder{"orvane-lifetime"};
        std::string output;
        EXPECT_TRUE(exitedWith(runChild(folder.path(), mode, &output), 0)) << output;
        EXPECT_FALSE(reportsAFault(output)) << output;
        for (const auto& line : expected) EXPECT_THAT(output, HasSubstr(line));
    }
}

// Before, each hung for good: a store's old writer (a runner whose thread
// waited in that store's write for the lock held there) was destroyed under
// the store's lock; the old services were destroyed under the platform's
// lock, which their running completion waited for; a store destroyed under
// the installation's lock ended the services from its destruction; the exit
// hook destroyed the store it held last, whose write never ended.
TEST(LifetimeTest, NothingTheKitReleasesIsReleasedUnderItsLocks) {
    expectEachPrints({
        {"reinstall-mid-write-own-runner", {"installed again while a delayed write was under way"}},
        {"reinstall-mid-write-own-stores", {"installed again while a delayed write was under way"}},
        {"reinstall-in-completion", {"installed again while a completion read the platform"}},
        {"reinstall-in-completion-after-end-step", {"installed again while a completion read the platform"}},
        {"end-step-in-store-destruction", {"the end step called from a store's destruction answered true"}},
        // It prints nothing: it ends, or hangs.
        {"exit-keeps-last-owner", {}},
    });
}

// Before, it answered true though the change was lost: with a store being
// destroyed on another thread, with no file yet on disk; with a suite whose
// name names no file. And its line named only the first reason that held
// (under load, the threads' bound hid the stores' reason).
TEST(LifetimeTest, TheEndStepAnswersFalseWhenAStoreIsNotWritten) {
    const std::string notWritten = "the key-value stores were not all written";
    expectEachPrints({
        {"unwritten-store", {"the end step answered false", notWritten, "cannot create the folder"}},
        {"write-past-bound",
         {"the end step answered false", notWritten, "a write under way on another thread did not end in time"}},
        {"refused-suite",
         {"the end step answered false", notWritten, "Preferences of a refused suite name are kept in memory only"}},
        {"end-step-while-store-closes", {"the end step answered true; the file held the value by then: yes"}},
    });
}

// Before, 2 to 6 of 12 rounds were left half-ended: the end step stopped the
// workers of an installation not yet complete, which then resumed speech and
// handed the stores a stopped writer.
TEST(LifetimeTest, AnInstallationAndAnEndStepThatOverlapLeaveTheKitWhole) {
    expectEachPrints({{"install-races-end", {"rounds left half-ended: 0 of 12"}}});
}

// Where espeak-ng has no voice data, nothing is spoken at all.
bool speechIsOff(const std::string& output) {
    return output.find("espeak-ng could not be initialised") != std::string::npos;
}

// Before, the text was neither written nor spoken, and the end step answered
// true.
TEST(LifetimeTest, SpeechHandedOverBeforeTheEndStepIsSpokenOrCountedAsLeft) {
    testsupport::TemporaryFolder folder{"orvane-lifetime"};
    std::string output;
    ASSERT_TRUE(exitedWith(runChild(folder.path(), "speak-then-end", &output), 0)) << output;
    std::smatch said;
    ASSERT_TRUE(std::regex_search(output, said, std::regex("the end step answered (true|false); WAV files: ([0-9]+)")))
        << output;
    if (speechIsOff(output)) GTEST_SKIP() << "espeak-ng has no voice data here";
    if (said[1] == "true") {
        EXPECT_EQ(said[2], "1") << "answered true, and the text was not spoken\n" << output;
    } else {
        EXPECT_THAT(output, HasSubstr("shutdownServices: the work handed to the kit was not all done")) << output;
    }
}

// Before, the speech thread made after the end step was not paused: the
// text was spoken.
TEST(LifetimeTest, SpeechAfterTheEndStepIsDroppedUntilTheNextInstallation) {
    testsupport::TemporaryFolder folder{"orvane-lifetime"};
    std::string output;
    ASSERT_TRUE(exitedWith(runChild(folder.path(), "speak-after-end", &output), 0)) << output;
    EXPECT_THAT(output, HasSubstr("WAV files after the end step: 0"));
    if (speechIsOff(output)) GTEST_SKIP() << "espeak-ng has no voice data here";
    EXPECT_THAT(output, HasSubstr("WAV files after the new installation: 1"));
}

// Before, children hung in the stores object's lock (held across an
// opening) or the platform's, which a thread of the parent held at the fork.
TEST(LifetimeTest, ChildrenForkedWhileAThreadWorksFindEveryLockFree) {
    if (!testsupport::kForkWhileThreadsAllocate) GTEST_SKIP() << testsupport::kSanitizedForkSkip;
    expectEachPrints({
        {"fork-while-opening-suites", {"children that hung: 0 of 100"}},
        {"fork-while-reading-platform", {"children that hung: 0 of 100"}},
        {"fork-while-installing", {"children that hung: 0 of 100"}},
    });
}

// Before, children hung in the logger's lock (held across the sink's
// write), the device's identifier lock (held across its file's write) or
// the opt-in manager's (held across its store's), which a thread of the
// parent held at the fork.
TEST(LifetimeTest, ChildrenForkedWhileAThreadUsesAProcessWideObjectFindItsLockFree) {
    if (!testsupport::kForkWhileThreadsAllocate) GTEST_SKIP() << testsupport::kSanitizedForkSkip;
    expectEachPrints({
        {"fork-while-logging", {"children that hung: 0 of 60"}},
        {"fork-while-asking-identifier", {"children that hung: 0 of 60"}},
        {"fork-while-answering-optins", {"children that hung: 0 of 60"}},
    });
}

// Before, the handler ran under the device's lock: both threads waited for
// each other for good.
TEST(LifetimeTest, TheDevicesWarningHandlerRunsUnderNoLockOfTheDevice) {
    expectEachPrints({{"identifier-handler-takes-app-lock",
                       {"the identifier was given while the handler waited: yes; both are done"}}});
}

// Before, a child forked during the process's first speak() waited for good
// on a first-use guard left in progress, and one forked during the first
// HTTP service's curl initialisation spun in curl's lock.
TEST(LifetimeTest, ChildrenForkedDuringAFirstUseFindItDoneOrNotBegun) {
    if (!testsupport::kForkWhileThreadsAllocate) GTEST_SKIP() << testsupport::kSanitizedForkSkip;
    expectEachPrints({
        {"fork-at-first-speak", {"children that hung: 0 of 20"}},
        {"fork-at-first-http", {"children that hung: 0 of 20"}},
    });
}

// Before, the child's thread was still the worker of the task or the
// completion it forked in: every end step in the child answered false.
TEST(LifetimeTest, AChildForkedOnAKitThreadBelongsToNoWorker) {
    if (!testsupport::kForkWhileThreadsAllocate) GTEST_SKIP() << testsupport::kSanitizedForkSkip;
    expectEachPrints(
        {{"fork-on-kit-thread",
          {"forked in a task: the end step answered true", "forked in a completion: the end step answered true"}}});
}

// Before, the child hung joining a thread handle of its parent's (which the
// C library had given to one of the child's threads), and the parent's
// stores object, destroyed in the child, wrote the parent's pending change.
TEST(LifetimeTest, AForkedChildInstallsTheServicesAnewAndNeverWritesItsParentsStores) {
    expectEachPrints(
        {{"fork-install-after-end", {"the child exited with 0; it wrote the parent's pending change: no"}}});
    if (!testsupport::kForkWhileThreadsAllocate) GTEST_SKIP() << testsupport::kSanitizedForkSkip;
    expectEachPrints({{"fork-install-anew", {"the child that installed the services anew exited with 0"}}});
}

// Before, 50 to 80 of the 200 children hung in the logger's lock: the second
// of two forks at once passed its wait for the sections while the first was
// under way, and sections begun after the first one ended were copied into
// its child.
TEST(LifetimeTest, ChildrenOfTwoThreadsForkingAtOnceFindEveryLockFree) {
    if (!testsupport::kForkWhileThreadsAllocate) GTEST_SKIP() << testsupport::kSanitizedForkSkip;
    expectEachPrints({{"fork-from-two-threads", {"children that hung: 0 of 200"}}});
}

// Before, the parent hung for good in both: the forking thread held the
// logger's write lock, or the opt-in manager's, while the fork waited for the
// other threads, which waited for that lock within their fork sections.
TEST(LifetimeTest, AForkFromALogSinkOrAWarningHandlerNeverHangsTheParent) {
    if (!testsupport::kForkWhileThreadsAllocate) GTEST_SKIP() << testsupport::kSanitizedForkSkip;
    expectEachPrints({
        {"fork-in-log-sink", {"forks from the sink: 40; children that hung: 0"}},
        {"fork-in-warning-handler", {"the warning handler's child exited with 0"}},
    });
}

// Before, each answered false naming work not done: the idle wait gave up at
// the deadline after its first look.
TEST(LifetimeTest, AnIdleKitEndedAtAZeroBoundNamesNoWorkLeft) {
    testsupport::TemporaryFolder folder{"orvane-lifetime"};
    std::string output;
    ASSERT_TRUE(exitedWith(runChild(folder.path(), "idle-end-at-zero-bound", &output), 0)) << output;
    for (const char* bound : {"bound 0:", "bound -1:", "bound NaN:"}) EXPECT_THAT(output, HasSubstr(bound));
    EXPECT_THAT(output, Not(HasSubstr("the work handed to the kit was not all done"))) << output;
}

} // namespace

} // namespace ORVANE_UNITY_ID
