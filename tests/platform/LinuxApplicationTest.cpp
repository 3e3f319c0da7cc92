/*
 * Tests LinuxApplication, which hands URLs to an external opener program, by putting a
 * shell-script stub named test-opener first on PATH. Each stub run writes a record of its argument
 * count and arguments, plus side files for its standard streams and open descriptors. It then
 * writes a line to the "signal" FIFO and blocks reading the "hold" FIFO until TearDown closes the
 * test's end. runs() waits for signal lines and gathers the records, so a test calls open first
 * and then runs with the total number of openers it expects. Helpers reading /proc count threads
 * and child processes to check that openers are neither waited on by a thread nor left as
 * children.
 */
#include "platform/linux/LinuxApplication.hpp"
#include "platform/linux/LinuxServices.hpp"
#include "platform/Platform.hpp"
#include "support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using platform::linuxos::LinuxApplication;

// Short enough to be its process name whole (the kernel keeps 15 bytes).
constexpr const char* openerName = "test-opener";
// A generous bound for the stub opener to run: past it, the test fails.
constexpr int boundMilliseconds = 10000;

// A missing or unreadable file yields an empty string, because the failed stream inserts nothing.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits on '\n' without keeping the terminators; empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Processes whose parent is this process, named `name`, zombies included.
int childrenNamed(const std::string& name) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string stat = readFile(entry.path() / "stat");
        // pid (comm) state ppid ...
        const auto open = stat.find('(');
        // The last ')' is used because the command name may itself hold parentheses; the state and
        // parent fields follow it.
        const auto close = stat.rfind(')');
        // Entries of /proc without a readable stat, such as non-process folders or processes that
        // ended during the scan, read as empty and are skipped.
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        long parent = 0;
        rest >> state >> parent;
        // The name between the outer parentheses must match whole, which is why the names checked
        // fit in 15 bytes.
        if (stat.substr(open + 1, close - open - 1) == name && parent == ::getpid()) ++count;
    }
    return count;
}

std::size_t threadCount() {
    // Each entry of /proc/self/task is one thread of this process.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// What one run of the stub opener saw.
struct OpenerRun {
    std::vector<std::string> arguments;       // their count, then each
    std::vector<std::string> standardStreams; // where its descriptors 0, 1 and 2 lead
    std::vector<std::string> descriptors;     // those open in a program it starts
};

// A folder holding a stub opener, first on PATH while the fixture lives. Each
// run records its arguments, its standard streams and the descriptors a
// program it starts has open, signals the test through a FIFO, and then stays
// until the fixture ends (the test holds the "hold" FIFO open).
class LinuxApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        const fs::path dir = folder_.path();
        bin_ = dir / "bin";
        fs::create_directory(bin_);
        ASSERT_EQ(::mkfifo((dir / "signal").c_str(), 0600), 0);
        ASSERT_EQ(::mkfifo((dir / "hold").c_str(), 0600), 0);
        // Read and write, so opening never blocks and the stubs' writes find a reader.
        signal_ = ::open((dir / "signal").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        // Opened read-write so the test itself is a writer on "hold": each stub's read blocks
        // until TearDown closes this descriptor and the stub reads end of file.
        hold_ = ::open((dir / "hold").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(signal_, 0);
        ASSERT_GE(hold_, 0);
        // Single quotes keep a folder path holding spaces as one word in the script.
        const std::string d = "'" + dir.string() + "'";
        // $$ makes each run's files distinct. The arguments go to a .part file that is renamed
        // only after the .std and .fds files exist, and the signal is written after the rename, so
        // runs() never reads a record whose side files are missing. ls lists its own descriptors,
        // standing for a program the opener starts.
        writeScript(bin_ / openerName, "#!/bin/sh\n"
                                       "rec=" +
                                           d +
                                           "/record.$$\n"
                                           "printf '%s\\n' \"$#\" \"$@\" > \"$rec.part\"\n"
                                           "std=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                                           "printf '%s\\n' \"$std\" > \"$rec.std\"\n"
                                           "ls /proc/self/fd > \"$rec.fds\"\n"
                                           "mv \"$rec.part\" \"$rec\"\n"
                                           "echo done > " +
                                           d +
                                           "/signal\n"
                                           "read held < " +
                                           d + "/hold\n");
        // Remembers PATH, or its absence, so TearDown restores exactly that.
        const char* path = std::getenv("PATH");
        savedPath_ = path ? std::optional<std::string>(path) : std::nullopt;
        ::setenv("PATH", (bin_.string() + ":" + savedPath_.value_or("/bin:/usr/bin")).c_str(), 1);
    }
    void TearDown() override {
        if (savedPath_) {
            ::setenv("PATH", savedPath_->c_str(), 1);
        } else {
            ::unsetenv("PATH");
        }
        // The stubs read an end of file and end.
        if (hold_ >= 0) ::close(hold_);
        if (signal_ >= 0) ::close(signal_);
    }

    static void writeScript(const fs::path& path, const std::string& text) {
        // The temporary stream is flushed and closed at the end of this statement, before
        // owner_all makes the script executable.
        std::ofstream(path) << text;
        fs::permissions(path, fs::perms::owner_all);
    }

    // Waits, bounded, until `count` runs of the stub have signalled in all,
    // and answers what every run recorded.
    std::vector<OpenerRun> runs(std::size_t count) {
        // signalled_ persists across calls, so count is the total number of runs since SetUp, not
        // the number of new ones.
        while (signalled_ < count) {
            pollfd ready{signal_, POLLIN, 0};
            // Each wait is bounded by boundMilliseconds; on a timeout or error the failure is
            // recorded and whatever records exist are returned, so the callers' size checks report
            // the shortfall.
            if (::poll(&ready, 1, boundMilliseconds) <= 0) {
                ADD_FAILURE() << "the opener did not run " << count << " times";
                break;
            }
            char buffer[256];
            // One nonblocking read may take several stubs' lines at once; each '\n' counts one
            // run.
            const ssize_t got = ::read(signal_, buffer, sizeof buffer);
            for (ssize_t i = 0; i < got; ++i) signalled_ += buffer[i] == '\n';
        }
        std::vector<OpenerRun> found;
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            const std::string name = entry.path().filename().string();
            // Keeps only names of the form "record.<pid>": the prefix check, then no further '.'
            // after position 7, excludes the .part, .std and .fds files.
            if (name.rfind("record.", 0) != 0 || name.find('.', 7) != std::string::npos) continue;
            auto lines = linesOf(readFile(entry.path()));
            OpenerRun run;
            // The first line is "$#", so a run given one argument records {"1", url}.
            run.arguments = std::move(lines); // the count, then each argument
            run.standardStreams = linesOf(readFile(entry.path().string() + ".std"));
            run.descriptors = linesOf(readFile(entry.path().string() + ".fds"));
            // Sorted so the comparison does not depend on the order ls printed; for single digits,
            // text order equals numeric order.
            std::sort(run.descriptors.begin(), run.descriptors.end());
            found.push_back(std::move(run));
        }
        return found;
    }

    // Opens `url` and answers the completion's answer, which comes inline.
    static std::optional<bool> open(LinuxApplication& app, const std::string& url) {
        std::optional<bool> opened;
        // The answer is read right after openURL returns, so it counts only if the completion ran
        // inline; otherwise it stays nullopt and fails any comparison with true or false.
        app.openURL(url, [&](bool answer) { opened = answer; });
        return opened;
    }

    testsupport::TemporaryFolder folder_{"linux-application-"};
    fs::path bin_;
    int signal_ = -1;
    int hold_ = -1;
    // Total signal lines read since SetUp.
    std::size_t signalled_ = 0;
    std::optional<std::string> savedPath_;
};

TEST_F(LinuxApplicationTest, TheUrlReachesTheOpenerAsOneArgumentUnchangedAndNothingInItRuns) {
    const auto marker = folder_.path() / "ran";
    // The URL packs shell syntax (double quotes, $(...), backticks, a pipe, ${IFS} in place of
    // spaces, a trailing backslash), each of which would create marker if a shell ever interpreted
    // the URL.
    const std::string url = "https://example.test/a?q=\"x\";$(touch${IFS}" + marker.string() + ")&b='c'`touch${IFS}" +
                            marker.string() + "`|touch${IFS}" + marker.string() + "\\";
    LinuxApplication app(openerName);
    ASSERT_TRUE(app.canOpenURL(url));
    EXPECT_EQ(open(app, url), true);

    const auto seen = runs(1);
    ASSERT_EQ(seen.size(), 1u);
    // A count of "1" shows the URL arrived as exactly one argument, unchanged.
    EXPECT_EQ(seen[0].arguments, (std::vector<std::string>{"1", url}));
    EXPECT_FALSE(fs::exists(marker));
}

// Before, the opener got the host's standard streams and every descriptor it
// had not marked close-on-exec (libcurl's sockets, database files).
TEST_F(LinuxApplicationTest, TheOpenerGetsDevNullForItsStreamsAndNoOtherDescriptorOfTheHost) {
    std::ofstream(folder_.path() / "database") << "data";
    // The file and the pipe stay open without close-on-exec while openURL runs and are closed only
    // afterwards, so the stub would see them if the launcher passed them on.
    const int leakedFile = ::open((folder_.path() / "database").c_str(), O_RDONLY); // not close-on-exec
    int leakedPipe[2] = {-1, -1};
    ASSERT_GE(leakedFile, 0);
    ASSERT_EQ(::pipe(leakedPipe), 0);
    LinuxApplication app(openerName);
    EXPECT_EQ(open(app, "mailto:someone@example.test"), true);
    ::close(leakedFile);
    ::close(leakedPipe[0]);
    ::close(leakedPipe[1]);

    const auto seen = runs(1);
    ASSERT_EQ(seen.size(), 1u);
    // readlink resolves descriptors 0, 1 and 2 of the stub, one line each.
    EXPECT_EQ(seen[0].standardStreams, (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null"}));
    // 0 to 2, and the folder that ls reads.
    EXPECT_EQ(seen[0].descriptors, (std::vector<std::string>{"0", "1", "2", "3"}));
}

// Before, each opened URL kept a thread waiting for its opener for as long as
// the opener ran.
TEST_F(LinuxApplicationTest, OpenersLeaveNoThreadWaitingAndAreNoChildrenOfTheHost) {
    struct sigaction before {};
    // Records the SIGCHLD disposition so the test can check that LinuxApplication leaves it as it
    // found it.
    ASSERT_EQ(::sigaction(SIGCHLD, nullptr, &before), 0);
    LinuxApplication app(openerName);
    // Counted after construction, so only threads that outlive the openURL calls change the
    // comparison.
    const std::size_t threads = threadCount();
    constexpr std::size_t openers = 6;
    for (std::size_t i = 0; i < openers; ++i) EXPECT_EQ(open(app, "tel:+3310000000" + std::to_string(i)), true);

    // All six stubs are still blocked on "hold" at this point, so any thread or child waiting on
    // them would be visible now.
    EXPECT_EQ(runs(openers).size(), openers); // every opener runs, and stays until the test ends
    EXPECT_EQ(threadCount(), threads);
    // Zero children named test-opener means each stub's parent is some other process, not this
    // one.
    EXPECT_EQ(childrenNamed(openerName), 0);
    // A child forked from this process and not yet replaced by exec keeps this binary's name, cut
    // to 15 bytes as the kernel stores it.
    EXPECT_EQ(childrenNamed(fs::read_symlink("/proc/self/exe").filename().string().substr(0, 15)), 0)
        << "an intermediate child was left behind";
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGCHLD, nullptr, &after), 0);
    // The handler must be the same as before the openers were started.
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// Before, any scheme from server content reached the opener.
TEST_F(LinuxApplicationTest, OnlyTheSchemesTheHostAllowsReachTheOpener) {
    struct Case {
        std::vector<std::string> schemes;
        std::vector<std::string> opened;
        std::vector<std::string> refused;
    };
    const std::vector<Case> cases{
        {platform::linuxos::defaultOpenedSchemes(),
         {"https://example.test", "HTTP://example.test", "mailto:a@example.test", "tel:+33100000000"},
         {"file:///etc/passwd", "smb://host/share", "myapp://x", "javascript:alert(1)", "ftp://example.test"}},
        {{"MyApp"}, {"myapp://x", "MYAPP:y"}, {"https://example.test"}},
        {{}, {}, {"https://example.test"}},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        // Each app gets its schemes explicitly; the second argument, left empty here, is the
        // bundle identifier that the state test below sets.
        LinuxApplication app(openerName, std::nullopt, c.schemes);
        for (const auto& url : c.refused) {
            EXPECT_FALSE(app.canOpenURL(url)) << url;
            EXPECT_EQ(open(app, url), false) << url;
        }
        for (const auto& url : c.opened) {
            EXPECT_TRUE(app.canOpenURL(url)) << url;
            EXPECT_EQ(open(app, url), true) << url;
            expected.push_back(url);
        }
    }
    std::vector<std::string> received;
    // Every record present is collected, so a refused URL that reached the opener would show up as
    // an extra entry in received.
    for (const auto& run : runs(expected.size())) {
        // Only single-argument runs are taken; arguments[1] is the URL.
        if (run.arguments.size() == 2) received.push_back(run.arguments[1]);
    }
    // Both sides are sorted because runs() returns records in directory order.
    std::sort(received.begin(), received.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(received, expected);
}

TEST_F(LinuxApplicationTest, AnOpenerGivenByPathIsNotLookedUpOnPath) {
    ::setenv("PATH", savedPath_.value_or("/bin:/usr/bin").c_str(), 1); // without the stub's folder
    LinuxApplication app((bin_ / openerName).string());
    EXPECT_TRUE(app.canOpenURL("tel:1"));
    EXPECT_EQ(open(app, "tel:1"), true);
    const auto seen = runs(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].arguments, (std::vector<std::string>{"1", "tel:1"}));
}

TEST_F(LinuxApplicationTest, NothingOpensWithoutAnExecutableOpenerOrAnAbsoluteUri) {
    std::ofstream(bin_ / "not-executable") << "#!/bin/sh\n";
    fs::create_directory(bin_ / "a-folder");
    fs::permissions(bin_ / "a-folder", fs::perms::owner_all);
    // A name absent from PATH, a file without execute permission, a folder, a missing absolute
    // path and an empty name must each make both calls refuse.
    for (const std::string& opener : std::vector<std::string>{"orvane-no-such-opener", "not-executable", "a-folder",
                                                              (bin_ / "missing").string(), std::string()}) {
        LinuxApplication app(opener);
        EXPECT_FALSE(app.canOpenURL("https://example.test")) << opener;
        EXPECT_EQ(open(app, "https://example.test"), false) << opener;
    }

    LinuxApplication app(openerName);
    ASSERT_TRUE(app.canOpenURL("https://example.test"));
    // With a working opener, text that is not an absolute URI is still refused: a leading "--" an
    // opener could take as an option, a text with no scheme, one holding a space, and the empty
    // string.
    for (const std::string& url : std::vector<std::string>{"--help", "example.test/a", "https://a b", std::string()}) {
        EXPECT_FALSE(app.canOpenURL(url)) << url;
        EXPECT_EQ(open(app, url), false) << url;
    }
}

TEST(LinuxApplicationStateTest, AlwaysActiveWithNoBackgroundTime) {
    // "xdg-open" is only a name here; this test opens nothing.
    LinuxApplication app("xdg-open", "com.example.host");
    EXPECT_EQ(app.applicationState(), platform::ApplicationState::active);
    bool expired = false;
    // No background time is given: the answer is the invalid task, and ending it must not call the
    // expiry handler.
    EXPECT_EQ(app.beginBackgroundTask("task", [&] { expired = true; }), platform::invalidBackgroundTask);
    app.endBackgroundTask(platform::invalidBackgroundTask);
    EXPECT_FALSE(expired);
    EXPECT_EQ(app.bundleIdentifier(), "com.example.host");
    // The default constructor gives no bundle identifier.
    EXPECT_EQ(LinuxApplication().bundleIdentifier(), std::nullopt);
}

TEST(LinuxApplicationStateTest, LinuxServicesInstallTheLinuxApplicationWithTheHostsSchemes) {
    testsupport::TemporaryFolder folder("linux-services-");
    // The default services expose the application as a LinuxApplication opening the four default
    // schemes.
    const auto services = platform::linuxos::makeDefaultServices(folder.path());
    const auto app = std::dynamic_pointer_cast<LinuxApplication>(services->application);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->openedSchemes(), (std::vector<std::string>{"http", "https", "mailto", "tel"}));
    // Schemes given by the host replace the defaults and come back lowercased, so "HTTPS" becomes
    // "https".
    const auto custom = platform::linuxos::makeDefaultServices(
        folder.path() / "custom", platform::linuxos::SpeechOutput::playback(), {"HTTPS", "shop"});
    EXPECT_EQ(std::dynamic_pointer_cast<LinuxApplication>(custom->application)->openedSchemes(),
              (std::vector<std::string>{"https", "shop"}));
}

} // namespace

} // namespace ORVANE_UNITY_ID
