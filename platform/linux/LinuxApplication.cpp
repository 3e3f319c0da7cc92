#include "platform/linux/LinuxApplication.hpp"

#include "platform/Text.hpp"
#include "platform/Url.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/resource.h>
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

// Where execvp would find `program`: itself when it holds a "/", else looked
// up on PATH (an empty entry is the current folder; no PATH means
// "/bin:/usr/bin"). Empty when it is not there.
std::string locate(const std::string& program) {
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) return isExecutableFile(program) ? program : std::string();
    const char* variable = std::getenv("PATH");
    const std::string_view path = variable ? variable : "/bin:/usr/bin";
    std::size_t start = 0;
    while (true) {
        const auto end = path.find(':', start);
        const auto folder = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const std::string candidate = folder.empty() ? program : std::string(folder) + "/" + program;
        if (isExecutableFile(candidate)) return candidate;
        if (end == std::string_view::npos) return {};
        start = end + 1;
    }
}

std::string lowercase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// A descriptor like `fd` numbered 3 or above, close-on-exec; `fd` is closed.
// So that the child's dup2 onto 0, 1 and 2 never lands on it.
int aboveStandardStreams(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

// Closes every descriptor from `first` up, but `kept`. Async-signal-safe.
void closeFrom(int first, int kept, int limit) {
    auto closeRange = [&](int low, int high) { // both included
        if (low > high) return;
        if (::close_range(static_cast<unsigned>(low), static_cast<unsigned>(high), 0) == 0) return;
        for (int fd = low; fd <= high && fd < limit; ++fd) ::close(fd);
    };
    closeRange(first, kept - 1);
    closeRange(kept + 1, std::numeric_limits<int>::max());
}

// Starts `path` with `argument` as its one argument, twice removed (see the
// header). Answers 0 once the opener runs, or the error number.
int startOpener(const std::string& path, const std::string& argument) {
    const int null = aboveStandardStreams(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (null < 0) return errno;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(null);
        return error;
    }
    report[1] = aboveStandardStreams(report[1]);
    if (report[1] < 0) {
        const int error = errno;
        ::close(null);
        ::close(report[0]);
        return error;
    }
    // Everything the children use is made here: between fork and exec only
    // async-signal-safe calls are allowed.
    char* const argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    sigset_t none;
    ::sigemptyset(&none);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigemptyset(&byDefault.sa_mask);
    struct rlimit files {};
    const int limit =
        ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536 ? static_cast<int>(files.rlim_cur) : 65536;

    // _Fork: no fork handlers run (the child only execs), so opening a link
    // never waits for the kit's fork rule (a log line, an utterance).
    const pid_t middle = ::_Fork();
    if (middle == 0) {
        auto fail = [&](int error) {
            while (::write(report[1], &error, sizeof error) == -1 && errno == EINTR) {
            }
            ::_exit(127);
        };
        if (::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) fail(errno);
        closeFrom(3, report[1], limit);
        for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &byDefault, nullptr);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const pid_t opener = ::_Fork();
        if (opener < 0) fail(errno);
        if (opener > 0) ::_exit(0);
        ::execve(path.c_str(), argv, environ);
        fail(errno);
        ::_exit(127);
    }
    const int forkError = middle < 0 ? errno : 0;
    ::close(null);
    ::close(report[1]);
    int error = forkError;
    if (middle > 0) {
        // The intermediate child exits at once. A host that reaps its
        // children itself, or ignores SIGCHLD, makes this answer ECHILD.
        while (::waitpid(middle, nullptr, 0) == -1 && errno == EINTR) {
        }
        // The report pipe closes when the opener runs (close-on-exec), or
        // brings the error that stopped it.
        int reported = 0;
        ssize_t got = 0;
        while ((got = ::read(report[0], &reported, sizeof reported)) == -1 && errno == EINTR) {
        }
        if (got == static_cast<ssize_t>(sizeof reported)) error = reported;
    }
    ::close(report[0]);
    return error;
}

} // namespace

std::vector<std::string> defaultOpenedSchemes() {
    return {"http", "https", "mailto", "tel"};
}

namespace {

std::vector<std::string> lowercased(std::vector<std::string> schemes) {
    for (auto& scheme : schemes) scheme = lowercase(scheme);
    return schemes;
}

} // namespace

LinuxApplication::LinuxApplication(std::string opener, std::optional<std::string> bundleIdentifier,
                                   std::vector<std::string> openedSchemes)
    : opener_(std::move(opener)),
      bundleIdentifier_(std::move(bundleIdentifier)),
      openedSchemes_(lowercased(std::move(openedSchemes))) {}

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

bool LinuxApplication::opens(const std::string& url) const {
    const std::string scheme = lowercase(uriScheme(url));
    return std::find(openedSchemes_.begin(), openedSchemes_.end(), scheme) != openedSchemes_.end();
}

bool LinuxApplication::canOpenURL(const std::string& url) const {
    return isAbsoluteUri(url) && opens(url) && !locate(opener_).empty();
}

void LinuxApplication::openURL(const std::string& url, std::function<void(bool opened)> completion) {
    bool opened = false;
    if (!isAbsoluteUri(url)) {
        // Not a URL at all: nothing to say.
    } else if (!opens(url)) {
        warn("not opened: the scheme of " + printableText(url) + " is not one this application opens");
    } else if (const std::string path = locate(opener_); path.empty()) {
        warn("could not start " + printableText(opener_) + " for " + printableText(url) + ": no such program");
    } else if (const int error = startOpener(path, url); error != 0) {
        warn("could not start " + printableText(opener_) + " for " + printableText(url) + ": " +
             std::system_category().message(error));
    } else {
        opened = true;
    }
    if (completion) completion(opened);
}

} // namespace platform::linuxos
