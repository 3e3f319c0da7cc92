#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace platform::linuxos {

// The end of the Linux backends' threads, for the whole process. Each thread
// a backend starts (a ThreadedTaskRunner's worker, the HTTP service's, the
// speech thread) registers here, so that one place can
//  - wait until the work handed to them is done (shutdownServices());
//  - stop them: no new task starts, and the thread ends once the task it runs
//    returns (shutdownServices(), and the exit hook);
//  - at normal process exit (std::exit, or a return from main), stop them
//    before the key-value stores are written for the last time, and before
//    the exit handlers registered earlier (the libraries' own, curl's TLS
//    library among them) run. The hook is registered when the first thread
//    registers, and again when the HTTP service first initialises curl.
// Only the process that started a thread acts on it: in a child made by
// fork(), which has none of its parent's threads, nothing here touches them.
//
// Thread-safe.
class LinuxLifetime {
public:
    using Clock = std::chrono::steady_clock;

    // How long the exit hook waits for the tasks that the threads are running
    // when the process exits: 1 second. A task still running then is left to
    // the end of the process.
    static constexpr double kExitWaitSeconds = 1.0;

    // A thread of a backend, as this class sees it.
    class Worker {
    public:
        // What a worker holds: `handed` counts the work ever handed to it
        // (any count that grows with each handing); `busy`, whether it runs
        // something or holds work that is due.
        struct Activity {
            std::uint64_t handed = 0;
            bool busy = false;
        };

        virtual ~Worker() = default;
        virtual Activity activity() = 0;
        // Stops taking work: no new task starts, and the thread ends after the
        // one it runs. Work queued is kept, unrun, until dropQueued() or the
        // owner's destruction, which then no longer waits for the thread.
        // Never waits for the thread.
        virtual void stop() = 0;
        // Destroys the work that stop() left queued (a stopped worker only).
        virtual void dropQueued() = 0;
        // Waits until the thread has ended, at most until `deadline`; true
        // when it has.
        virtual bool waitUntilEnded(Clock::time_point deadline) = 0;

        // Whether the calling thread is this worker's. REQUIRES: the thread
        // called enterThread() first.
        bool isCurrent() const;
        // Marks the calling thread as this worker's: called first thing on it.
        void enterThread() const;
        // The process that made the worker.
        int process() const { return process_; }

    protected:
        Worker();

    private:
        const int process_;
    };

    // Registers `worker` (held weakly), and the exit hook if it is not yet.
    static void add(const std::shared_ptr<Worker>& worker);

    // Registers the exit hook if it is not yet: the key-value stores call it,
    // which the hook writes.
    static void ensureExitHook();
    // Registers the exit hook again, so that it runs before the exit handlers
    // registered so far (the hook does its work once).
    static void registerExitHookAgain();

    // Waits until every worker of this process is idle and has been handed
    // nothing new over two looks in a row (work that one thread hands another
    // is seen), at most until `deadline`; true when they were. Work delayed
    // to a later time is not waited for.
    static bool waitUntilIdle(Clock::time_point deadline);

    // Stops every worker of this process, waits for their threads to end (at
    // most until `deadline`; the calling thread's own worker is not waited
    // for), then destroys the work they had queued when `dropQueued`. True
    // when every thread waited for ended.
    static bool stopAll(Clock::time_point deadline, bool dropQueued);

    // Whether the exit hook has begun in this process: from then on the
    // backends hand nothing to the application's handlers.
    static bool exiting();

private:
    static void atExit();
};

} // namespace platform::linuxos
