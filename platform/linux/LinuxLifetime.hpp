#pragma once

#include "platform/TaskRunner.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace platform::linuxos {

// The one place where the Linux backends end, for the whole process. What it
// ends are its members: the threads the backends start (workers: a
// ThreadedTaskRunner's, the HTTP service's, the speech thread) and the
// key-value stores (which it writes, and hands the writer of each new
// installation). It
//  - waits until the work handed to the workers is done, stops them and
//    writes the stores (end(), for shutdownServices());
//  - starts anew at each installation of the services (beginInstallation()
//    and completeInstallation(), for installServices()): an end step ends
//    only the installations made before it was called, the workers of the
//    whole process (speech) take work again, and every store writes through
//    the new installation's writer;
//  - at normal process exit (std::exit, or a return from main), stops the
//    workers, waiting a bounded time for the tasks they run, then writes the
//    stores, before the exit handlers registered earlier (the libraries' own,
//    curl's TLS library among them) run. The hook is registered with the
//    first member, and again when the HTTP service first initialises curl.
//    Every wait of the hook has a bound, and none waits on the exiting
//    thread itself;
//  - keeps one store per file in the process (openStore());
//  - holds the rules of fork(): a child has none of its parent's threads, so
//    every member its parent made is inherited there (inherited() answers
//    true): nothing here acts on it, and its owner neither joins its thread
//    nor writes its file. The child's only thread belongs to no worker. Every
//    lock that a call in the child can reach is fork-safe (see
//    platform/ForkSafeMutex.hpp), so that the child finds it free and what it
//    guards whole, whatever the parent's threads were doing.
//
// The rule of locks, for LinuxLifetime, the stores, the backends and
// platform::install alike: under a lock they swap pointers, and release what
// they swapped out (a store's old writer, the stores and workers a step
// looked at, the services replaced) after giving the lock back. No
// destructor, warning handler, task or completion runs while one of them
// holds a lock, so none can deadlock on it: a runner destroyed there would
// wait for a thread that waits for the same lock, and a handler that
// installs or ends the services would wait for itself.
//
// Thread-safe.
class LinuxLifetime {
public:
    using Clock = std::chrono::steady_clock;

    // How long the exit hook waits for the tasks that the workers are
    // running when the process exits, and then for the writes of stores on
    // other threads: 1 second each. A task still running then is left to the
    // end of the process.
    static constexpr double kExitWaitSeconds = 1.0;

    // What LinuxLifetime ends.
    class Member {
    public:
        Member(const Member&) = delete;
        Member& operator=(const Member&) = delete;

        // Inherited: made by the parent of this child of fork(). The child's
        // copy is left alone (never stopped, never joined, never written by
        // itself).
        bool inherited() const { return inherited_.load(std::memory_order_relaxed); }

    protected:
        Member() = default;
        ~Member() = default;

    private:
        friend class LinuxLifetime;
        std::atomic<bool> inherited_{false};
    };

    // A thread of a backend, as LinuxLifetime sees it.
    class Worker : public Member {
    public:
        // What a worker holds: `handed` counts the work ever handed to it
        // (any count that grows with each handing); `busy`, whether it runs
        // something or holds work that is due.
        struct Activity {
            std::uint64_t handed = 0;
            bool busy = false;
        };

        virtual ~Worker() = default;
        // What it holds now. A worker of the whole process counts what it
        // was handed too: an end step that pauses it waits for that work.
        virtual Activity activity() = 0;
        // Stops taking work: no new task starts, and the thread ends after the
        // one it runs; work handed to it afterwards is dropped. Work queued is
        // kept, unrun, until dropQueued() or the owner's destruction. Never
        // waits for the thread. A worker of the whole process is only paused
        // by an end step (its thread waits for resume()), and ends at exit.
        virtual void stop() = 0;
        // Destroys the work that stop() left queued (a stopped worker only).
        virtual void dropQueued() = 0;
        // Waits until the thread runs nothing more (it has ended, or, for a
        // paused worker of the whole process, it waits), at most until
        // `deadline`; true when it does.
        virtual bool waitUntilEnded(Clock::time_point deadline) = 0;
        // Takes work again after an end step paused it: a worker of the whole
        // process, when the services are installed anew.
        virtual void resume() {}
        // In a child made by fork(), on each inherited worker (on the child's
        // only thread, with every lock free): its thread is not there, so
        // what it is handed from now on is dropped.
        virtual void onInherited() {}

        // Whether the calling thread is this worker's.
        bool isCurrent() const;
        // Marks the calling thread as this worker's: called first thing on it.
        void enterThread() const;

    protected:
        Worker() = default;
    };

    // A key-value store that LinuxLifetime writes at the end, and whose
    // delayed writes run on the writer it is handed.
    class Store : public Member {
    public:
        virtual ~Store() = default;
        // Writes the changes not yet written, waiting for a write under way
        // on another thread at most until `deadline`. True when nothing is
        // left unwritten; false when something is, and then one line says
        // what. Never throws.
        virtual bool flush(Clock::time_point deadline) noexcept = 0;
        // From now on the store's delayed writes run on `writer`; none: the
        // store writes only when asked, at its destruction and at exit. A
        // change still pending is scheduled on the new writer. Answers the
        // writer it had, for the caller to release once it holds no lock.
        [[nodiscard]] virtual std::shared_ptr<TaskRunner> useWriter(std::shared_ptr<TaskRunner> writer) = 0;

    protected:
        Store() = default;

    private:
        friend class LinuxLifetime;
        // In a child made by fork(), on each inherited store: a lock the
        // store holds across a write of its file (never taken around fork(),
        // since a write may last) starts anew, free; the parent's write never
        // ends there.
        virtual void onInherited() = 0;
    };

    // Registers `worker` (held weakly) as one of the installation in place,
    // and the exit hook if it is not yet.
    static void add(const std::shared_ptr<Worker>& worker);
    // Registers `worker` as a worker of the whole process: never destroyed,
    // paused by an end step that no installation followed (at once, when it
    // comes after such a step: stop()), resumed by the next installation,
    // ended at exit.
    static void addForWholeProcess(const std::shared_ptr<Worker>& worker);

    // The live store of this process under `key` (a file, made absolute and
    // normal) when there is one; else the store `make` builds, registered
    // under `key`. A store of `key` being destroyed on another thread is
    // waited for first (its last write comes first); one being destroyed on
    // the calling thread is not. An empty key registers the store made, for
    // fork() alone: no other opening finds it. `make` is called with no lock
    // held; a store it made that another opening beat is destroyed unused.
    // REQUIRES: `make` answers a store.
    static std::shared_ptr<Store> openStore(const std::filesystem::path& key,
                                            const std::function<std::shared_ptr<Store>()>& make);
    // A store's destructor calls storeClosing() before its last write, and
    // storeClosed() once the write is done, saying whether it wrote every
    // change: from then on no one waits for it.
    static void storeClosing(const Store& store);
    static void storeClosed(const Store& store, bool written);

    // installServices(): begins an installation, whose workers are made from
    // now on; answers its number.
    static std::uint64_t beginInstallation();
    // installServices(), once the services of `installation` are installed:
    // it is in place from now on (unless a later one is); unless another
    // installation began since, resumes the workers of the whole process, and
    // hands `storeWriter` to every live store.
    static void completeInstallation(std::uint64_t installation, const std::shared_ptr<TaskRunner>& storeWriter);
    // The installation in place, the last one completed: what an end step
    // called now ends. One begun and not yet completed is not ended by it,
    // so that an end step and an installation that overlap leave the kit
    // whole: installed, or ended.
    static std::uint64_t currentInstallation();

    struct EndOutcome {
        // The work handed over was all done within the bound.
        bool idle = false;
        // Every thread waited for runs nothing more within the bound.
        bool ended = false;
        // Every store of the process was written whole, those being
        // destroyed on other threads meanwhile included.
        bool storesWritten = false;
    };
    // shutdownServices(): for the workers of the installations up to
    // `installation` (and those of the whole process, unless an installation
    // began since),
    //  1. waits until they are idle and have been handed nothing new over two
    //     looks in a row (work that one thread hands another is seen), at
    //     most until `deadline`; work delayed to a later time is not waited
    //     for;
    //  2. stops them, and pauses the workers of the whole process unless an
    //     installation began since; the stores then write only when asked
    //     (or at their destruction, or at exit);
    //  3. waits for their threads (at most until `deadline`; the calling
    //     thread's own worker is not waited for), then, when every one ended,
    //     destroys the work they had queued (when one did not, its queue is
    //     left to its owner: destroying it here could destroy the owner of a
    //     thread still running, whose destruction waits for that thread);
    //  4. writes every store of this process (waiting for a write under way
    //     on another thread until `deadline`, and at least kExitWaitSeconds),
    //     then waits as long for the last writes of stores being destroyed on
    //     other threads.
    static EndOutcome end(std::uint64_t installation, Clock::time_point deadline);

    // Registers the exit hook if it is not yet.
    static void ensureExitHook();
    // Registers the exit hook again, so that it runs before the exit handlers
    // registered so far (the hook does its work once).
    static void registerExitHookAgain();

    // Whether the exit hook has begun in this process: from then on the
    // backends hand nothing to the application's handlers, and a store
    // writes each change at once.
    static bool exiting();
    // Whether the calling thread is one of the workers'.
    static bool onWorkerThread();

    // A thread that a Member of the parent started, in a child made by
    // fork(): it does not exist there, and the C library may have given its
    // handle to one of the child's own threads, so it is neither joined nor
    // detached; `thread` is left empty.
    static void forgetThreadOfParent(std::thread& thread) noexcept;

private:
    friend struct LifetimeForkHandlers;

    static void atExit();
    // In the child of fork() (pthread_atfork; the locks are given back by
    // platform::ForkSafeMutex): what the parent made is inherited there.
    static void inheritAllInChild();
};

} // namespace platform::linuxos
