/*
 * Starts a program by fork() and execve() in its own process group, tied to the parent's life,
 * then waits with a bound, kills the group and reaps the program. Both wait() and kill() leave
 * pid_ at -1, so the destructor kills only a program not yet reaped, and a later wait() answers
 * the stored status_.
 */
#include "support/ChildProcess.hpp"

#include "support/RunDetached.hpp"

#include <cerrno>
#include <csignal>
#include <future>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

ChildProcess::ChildProcess(std::vector<std::string> arguments, std::vector<std::string> environment,
                           const std::filesystem::path& output) {
    // The pointers point into `arguments` and `environment`, which this constructor owns by value,
    // so they stay valid until execve; a null ends each array.
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const std::string outputFile = output.string();
    const pid_t parent = ::getpid();
    // fork() rather than posix_spawn(): the child asks to die with its
    // parent before it runs the program. Only async-signal-safe calls in it.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before prctl took effect would send no death signal, and the
        // reparented child sees another parent id, so it exits here with 126.
        if (::getppid() != parent) ::_exit(126); // the parent is gone already
        if (!outputFile.empty()) {
            const int fd = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Exit codes 125, 126 and 127 tell which step of the child failed: opening the output,
            // a dead parent, or execve.
            if (fd < 0) ::_exit(125);
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
            ::close(fd);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // Also here: the group exists before this constructor returns, whichever
    // runs first.
    if (pid_ > 0) ::setpgid(pid_, pid_);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) kill();
}

int ChildProcess::wait(std::chrono::milliseconds bound) {
    if (pid_ <= 0) return status_;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (ended == pid_) {
        // What it forked and left behind goes with it.
        ::kill(-pid_, SIGKILL);
        pid_ = -1;
        status_ = status;
        return status_;
    }
    // Reached on timeout (ended is 0) or when waitpid failed (ended is -1): the group is killed,
    // reaped and reported as kKilled.
    kill();
    status_ = kKilled;
    return status_;
}

void ChildProcess::kill() {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    // Retries only when a signal interrupted the wait, so the program is reaped and leaves no
    // zombie.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

std::vector<std::string> ChildProcess::environmentWith(const std::vector<std::string>& added,
                                                       const std::string& droppedPrefix) {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        if (droppedPrefix.empty() || !text.starts_with(droppedPrefix)) variables.push_back(text);
    }
    variables.insert(variables.end(), added.begin(), added.end());
    return variables;
}

int exitCodeOf(int status) {
    // kKilled and kNotStarted are negative, so they give -1 before the W macros read them.
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int waitForForkedChild(pid_t pid, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // When waitpid failed, ended is -1 and the answer is -1 too.
    return ended == pid ? exitCodeOf(status) : -1;
}

bool forkOnAnotherThread(std::chrono::milliseconds bound) {
    auto forked = runDetached([bound] {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        // The child calls only _exit, so it never allocates; true means the fork returned and the
        // child exited 0 within `bound`.
        return child > 0 && waitForForkedChild(child, bound) == 0;
    });
    return forked.wait_for(bound) == std::future_status::ready && forked.get();
}

} // namespace testsupport
