#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

// A program run by a test, in a process group of its own: whatever it forks
// is in that group, and is killed with it. The group is killed when the
// program outlives its bound, and when this object goes while it still runs,
// so that no process a test made outlives the test (ctest would wait for the
// output its orphans hold open). The program's direct parent's death kills
// the program too (a test killed by ctest's timeout).
class ChildProcess {
public:
    // Starts `arguments` (the program's path first) with `environment`
    // ("NAME=value", the whole environment); its standard output and error
    // go to `output` when it is not empty, else to the test's.
    ChildProcess(std::vector<std::string> arguments, std::vector<std::string> environment,
                 const std::filesystem::path& output = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // Waits until the program ends, at most `bound`; then kills its group.
    // Answers the status waitpid gave, or kKilled when it had to be killed
    // (kNotStarted when it never started).
    int wait(std::chrono::milliseconds bound);
    // Kills the whole group now (SIGKILL) and reaps the program.
    void kill();

    static constexpr int kKilled = -1;
    static constexpr int kNotStarted = -2;

    // This process's environment, with `added` ("NAME=value") after it and
    // without the variables whose names start with `droppedPrefix` (when it
    // is not empty).
    static std::vector<std::string> environmentWith(const std::vector<std::string>& added,
                                                    const std::string& droppedPrefix = {});

private:
    pid_t pid_ = -1;
    int status_ = kNotStarted;
};

// The exit code of a status that ChildProcess::wait() gave, or -1 when the
// program was killed or ended by a signal.
int exitCodeOf(int status);

// Waits for `pid`, a child this process made with fork(), at most `bound`,
// and kills it then: its exit code, or -1 when it had to be killed or ended
// by a signal.
int waitForForkedChild(pid_t pid, std::chrono::milliseconds bound);

// Forks, on a thread of its own, a child that exits at once, and waits for
// the fork at most `bound`: whether it was made and ended well in time. A
// fork that waits for work of the calling thread answers false (that thread
// is left to finish alone once the work ends).
bool forkOnAnotherThread(std::chrono::milliseconds bound);

} // namespace testsupport
