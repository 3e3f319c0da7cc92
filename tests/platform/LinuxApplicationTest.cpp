#include "platform/linux/LinuxApplication.hpp"
#include "platform/linux/LinuxServices.hpp"
#include "platform/Platform.hpp"
#include "support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::linuxos::LinuxApplication;

// Short enough to be its process name whole (the kernel keeps 15 bytes).
constexpr const char* openerName = "test-opener";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Polls `done` until it holds or a real-time deadline passes: the opener is a
// real process.
template <class Condition>
bool waitUntil(Condition done, std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Children of this process that exited and were not waited for, named `name`.
int zombieChildrenNamed(const std::string& name) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string stat = readFile(entry.path() / "stat");
        // pid (comm) state ppid ...
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        long parent = 0;
        rest >> state >> parent;
        if (stat.substr(open + 1, close - open - 1) == name && state == 'Z' && parent == ::getpid()) ++count;
    }
    return count;
}

// A folder holding a stub opener that writes its argument count and first
// argument to "argv.txt" beside it, and puts that folder first on PATH while
// it lives.
class LinuxApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        bin_ = folder_.path() / "bin";
        fs::create_directory(bin_);
        output_ = folder_.path() / "argv.txt";
        writeScript(bin_ / openerName, "#!/bin/sh\n"
                                       "printf '%s\\n%s' \"$#\" \"$1\" > '" +
                                           output_.string() + ".part'\n" + "mv '" + output_.string() + ".part' '" +
                                           output_.string() + "'\n");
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
    }

    static void writeScript(const fs::path& path, const std::string& text) {
        std::ofstream(path) << text;
        fs::permissions(path, fs::perms::owner_all);
    }

    // What the stub received, once it has run.
    std::string received() {
        EXPECT_TRUE(waitUntil([&] { return fs::exists(output_); })) << "the opener did not run";
        return readFile(output_);
    }

    testsupport::TemporaryFolder folder_{"linux-application-"};
    fs::path bin_;
    fs::path output_;
    std::optional<std::string> savedPath_;
};

TEST_F(LinuxApplicationTest, TheUrlReachesTheOpenerAsOneArgumentUnchangedAndNothingInItRuns) {
    const auto marker = folder_.path() / "ran";
    const std::string url = "https://example.test/a?q=\"x\";$(touch${IFS}" + marker.string() + ")&b='c'`touch${IFS}" +
                            marker.string() + "`|touch${IFS}" + marker.string() + "\\";
    LinuxApplication app(openerName);
    ASSERT_TRUE(app.canOpenURL(url));

    std::optional<bool> opened;
    app.openURL(url, [&](bool answer) { opened = answer; });
    EXPECT_EQ(opened, true); // before openURL returned

    EXPECT_EQ(received(), "1\n" + url);
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(LinuxApplicationTest, TheOpenerIsReapedWithoutTouchingTheHostsChildSignal) {
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGCHLD, nullptr, &before), 0);
    LinuxApplication app(openerName);
    app.openURL("myapp://x");
    EXPECT_EQ(received(), "1\nmyapp://x");
    EXPECT_TRUE(waitUntil([] { return zombieChildrenNamed(openerName) == 0; })) << "the opener was left a zombie";
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGCHLD, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(LinuxApplicationTest, AnOpenerGivenByPathIsNotLookedUpOnPath) {
    ::setenv("PATH", savedPath_.value_or("/bin:/usr/bin").c_str(), 1); // without the stub's folder
    LinuxApplication app((bin_ / openerName).string());
    EXPECT_TRUE(app.canOpenURL("myapp:"));
    std::optional<bool> opened;
    app.openURL("myapp:", [&](bool answer) { opened = answer; });
    EXPECT_EQ(opened, true);
    EXPECT_EQ(received(), "1\nmyapp:");
}

TEST_F(LinuxApplicationTest, NothingOpensWithoutAnExecutableOpenerOrAnAbsoluteUri) {
    std::ofstream(bin_ / "not-executable") << "#!/bin/sh\n";
    fs::create_directory(bin_ / "a-folder");
    fs::permissions(bin_ / "a-folder", fs::perms::owner_all);
    for (const std::string& opener : std::vector<std::string>{"orvane-no-such-opener", "not-executable", "a-folder",
                                                              (bin_ / "missing").string(), std::string()}) {
        LinuxApplication app(opener);
        EXPECT_FALSE(app.canOpenURL("https://example.test")) << opener;
        std::optional<bool> opened;
        app.openURL("https://example.test", [&](bool answer) { opened = answer; });
        EXPECT_EQ(opened, false) << opener;
    }

    LinuxApplication app(openerName);
    ASSERT_TRUE(app.canOpenURL("https://example.test"));
    for (const std::string& url : std::vector<std::string>{"--help", "example.test/a", "https://a b", std::string()}) {
        EXPECT_FALSE(app.canOpenURL(url)) << url;
        std::optional<bool> opened;
        app.openURL(url, [&](bool answer) { opened = answer; });
        EXPECT_EQ(opened, false) << url;
    }
}

TEST(LinuxApplicationStateTest, AlwaysActiveWithNoBackgroundTime) {
    LinuxApplication app("xdg-open", "com.example.host");
    EXPECT_EQ(app.applicationState(), platform::ApplicationState::active);
    bool expired = false;
    EXPECT_EQ(app.beginBackgroundTask("task", [&] { expired = true; }), platform::invalidBackgroundTask);
    app.endBackgroundTask(platform::invalidBackgroundTask);
    EXPECT_FALSE(expired);
    EXPECT_EQ(app.bundleIdentifier(), "com.example.host");
    EXPECT_EQ(LinuxApplication().bundleIdentifier(), std::nullopt);
}

TEST(LinuxApplicationStateTest, LinuxServicesInstallTheLinuxApplication) {
    testsupport::TemporaryFolder folder("linux-services-");
    const auto services = platform::linuxos::makeDefaultServices(folder.path());
    EXPECT_NE(std::dynamic_pointer_cast<LinuxApplication>(services->application), nullptr);
}

} // namespace
