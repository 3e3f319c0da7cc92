#include "platform/linux/LinuxApplication.hpp"

#include "platform/Text.hpp"
#include "platform/Url.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <thread>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::linuxos {
namespace {

void warn(const std::string& message) {
    std::fprintf(stderr, "WARNING platform/linux/LinuxApplication - %s\n", message.c_str());
}

bool isExecutableFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Whether posix_spawnp would find `program`: a path when it holds a "/",
// else looked up on PATH as execvp does (an empty entry is the current
// folder; no PATH means "/bin:/usr/bin").
bool programFound(const std::string& program) {
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return isExecutableFile(program);
    const char* variable = std::getenv("PATH");
    const std::string_view path = variable ? variable : "/bin:/usr/bin";
    std::size_t start = 0;
    while (true) {
        const auto end = path.find(':', start);
        const auto folder = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const std::string candidate = folder.empty() ? program : std::string(folder) + "/" + program;
        if (isExecutableFile(candidate)) return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

// Waits for `pid` on a thread of its own, so the opener leaves no zombie and
// the caller does not wait. Only this pid is waited for: a host that reaps
// its children itself, or ignores SIGCHLD, makes waitpid answer ECHILD and
// the thread simply ends.
void reapInBackground(pid_t pid) {
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) == -1 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error& error) {
        // No thread: wait here rather than leave a zombie behind.
        warn(std::string("no thread to reap the opener, waiting for it: ") + error.what());
        while (::waitpid(pid, nullptr, 0) == -1 && errno == EINTR) {
        }
    }
}

// Starts `program` with `argument` as its one argument. The child gets an
// empty signal mask and default signal actions, whatever the calling thread
// blocks or the host catches. Answers 0 or the error number.
int spawn(const std::string& program, const std::string& argument, pid_t& pid) {
    posix_spawnattr_t attributes;
    if (int error = ::posix_spawnattr_init(&attributes); error != 0) return error;
    sigset_t none;
    sigset_t all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    int error = ::posix_spawnattr_setsigmask(&attributes, &none);
    if (error == 0) error = ::posix_spawnattr_setsigdefault(&attributes, &all);
    if (error == 0) error = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (error == 0) {
        char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
        error = ::posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv, environ);
    }
    ::posix_spawnattr_destroy(&attributes);
    return error;
}

} // namespace

LinuxApplication::LinuxApplication(std::string opener, std::optional<std::string> bundleIdentifier)
    : opener_(std::move(opener)), bundleIdentifier_(std::move(bundleIdentifier)) {}

ApplicationState LinuxApplication::applicationState() const {
    return ApplicationState::active;
}

BackgroundTaskIdentifier LinuxApplication::beginBackgroundTask(const std::string&, std::function<void()>) {
    return invalidBackgroundTask;
}

void LinuxApplication::endBackgroundTask(BackgroundTaskIdentifier) {}

std::optional<std::string> LinuxApplication::bundleIdentifier() const {
    return bundleIdentifier_;
}

bool LinuxApplication::canOpenURL(const std::string& url) const {
    return isAbsoluteUri(url) && programFound(opener_);
}

void LinuxApplication::openURL(const std::string& url, std::function<void(bool opened)> completion) {
    bool opened = false;
    if (isAbsoluteUri(url)) {
        pid_t pid = 0;
        if (const int error = spawn(opener_, url, pid); error == 0) {
            reapInBackground(pid);
            opened = true;
        } else {
            warn("could not start " + printableText(opener_) + " for " + printableText(url) + ": " +
                 std::system_category().message(error));
        }
    }
    if (completion) completion(opened);
}

} // namespace platform::linuxos
