// The other process of LifetimeTests: a Linux application that uses the kit
// and ends in one of the ways an application ends.
//
//   orvane-lifetime-child MODE
// Modes:
//   exit-while-kit-works   returns from main while a task on a kit queue is
//                          running; from the moment the exit handlers begin,
//                          and for 300 ms, the task logs, asks for the kit's
//                          shared queues, reads the network's state and
//                          hands over records.
//   hanging-upload         uploads a record to a server that takes the
//                          request and never answers, then ends the kit with
//                          a bound of 1 s; prints how long that took.
//   restart                makes the analytics manager again and ends the
//                          kit.
//   kill-after-end-step    accepts the opt-ins, hands over a record, ends the
//                          kit and kills itself (SIGKILL).
//   owner-after-end-step   an end step gives up on a task of a runner that an
//                          object of the application owns; the object is then
//                          destroyed; prints whether the task was still
//                          running when that destruction returned.
//   runner-at-exit         returns from main while a runner held in a
//                          function-local static runs a task of 300 ms, which
//                          then writes "task-done" in the data folder.
//   install-again          speaks, ends the kit, installs the services again,
//                          then changes the standard store it held and speaks
//                          again; prints whether the store wrote itself and
//                          how many WAV files were made.
//   end-step-on-kit-thread calls the end step from a task of a kit queue that
//                          has just handed that queue another task; prints
//                          its answer.
//   install-during-end     20 times: installs the services while an end step
//                          runs on another thread, then uses the new
//                          installation's HTTP service and a runner; prints
//                          how many installations worked.
//   reinstall-mid-write-own-runner, reinstall-mid-write-own-stores
//                          a store whose delayed write runs on a runner only
//                          the store holds (one of the application's own, or
//                          the one of a stores object the application let
//                          go) is written through a slow disk; while the
//                          write is under way the services are installed
//                          again, which hands the store the new writer.
//   reinstall-in-completion, reinstall-in-completion-after-end-step
//                          a completion of the HTTP service reads the
//                          platform while the services are installed again
//                          (after an end step that gave up on its request,
//                          in the second).
//   end-step-in-store-destruction
//                          a store whose last owner lets it go while an
//                          installation hands it its writer; its destruction
//                          calls the end step; prints its answer.
//   exit-keeps-last-owner  returns from main while a thread holds a store; the
//                          thread lets it go while the exit hook writes it,
//                          and the store's destruction would never end.
//   unwritten-store, write-past-bound
//                          a store changed before the end step cannot be
//                          written: its folder cannot be made, or a write of
//                          another thread runs past the bound; prints the
//                          end step's answer.
//   speak-then-end         hands a text to speech and ends the kit at once;
//                          prints the answer and the WAV files made.
//   speak-after-end        ends the kit, then speaks (nothing was spoken
//                          before), then installs the services again and
//                          speaks; prints the WAV files made after each.
//   fork-while-opening-suites, fork-while-reading-platform,
//   fork-while-installing  100 children forked while a thread opens suites of
//                          the standard stores object, reads the platform, or
//                          installs and ends the services; each child reads
//                          the platform and its standard store, then exits;
//                          prints how many hung.
//   fork-install-anew      a child forked while the services run installs them
//                          anew and uses them; prints how it ended.
//   fork-install-after-end the end step, a change then pending in the
//                          standard store, a child that installs the services
//                          anew; prints whether the child wrote that change.
//   fork-while-logging, fork-while-asking-identifier
//                          60 children forked while a thread writes log lines,
//                          or asks new devices for their identifier (each
//                          writing its file); each child writes a line, or
//                          asks the device that thread used last; prints how
//                          many hung.
//   fork-while-answering-optins
//                          60 children forked while a thread answers the
//                          opt-ins of the process's initializer again and
//                          again; each child answers one too.
//   identifier-handler-takes-app-lock
//                          the device's warning handler takes a lock of the
//                          application's, which another thread holds while it
//                          asks for the identifier; prints when both are done.
//   fork-at-first-speak, fork-at-first-http
//                          (no services installed first) 20 times: a process
//                          forked from this one starts a thread that makes the
//                          process's first speech, or first HTTP service,
//                          and forks a child meanwhile; that child speaks, or
//                          installs the services and sends a request; prints
//                          how many children hung.
//   fork-on-kit-thread     a child forked in a runner's task, and one forked in
//                          an HTTP completion, install the services anew, set
//                          a value and end the kit; prints their end steps'
//                          answers.
//   end-step-while-store-closes
//                          a store whose last write (through a slow disk) runs
//                          in its destruction on another thread when the end
//                          step is called; prints the answer and whether the
//                          file held the value by then.
//   refused-suite          a change in a suite whose name cannot name a file,
//                          then the end step; prints its answer.
//   install-races-end      12 rounds: installs the services on one thread and
//                          ends them on another, 0 to 3 ms apart; then checks
//                          that the kit is whole (HTTP, the standard store's
//                          delayed write and speech all work, or none does);
//                          prints how many rounds were left half-ended.
//   fork-from-two-threads  two threads fork 100 children each while four
//                          threads log, one writes the standard store and one
//                          runs tasks on a shared queue; each child writes a
//                          line, a store of its own and a task on that queue;
//                          prints how many hung.
//   fork-in-log-sink       a log sink that forks a child on every 25th line
//                          (40 in all) while four threads log; each child
//                          logs, reads the standard store and exits; prints
//                          how many forks were made and how many children
//                          hung (the parent hanging is killed, and fails).
//   fork-in-warning-handler
//                          a store whose file is not a property list, under
//                          an opt-in manager that two threads ask whether it
//                          waits; the store's warning handler forks a child
//                          (which exits at once) on whichever thread read it
//                          first; prints how the child ended.
//   idle-end-at-zero-bound ends the kit, handed nothing, with a bound of 0, of
//                          -1 and of NaN, installing it again between; prints
//                          each answer (the end step's lines go to standard
//                          error).
// The data folder is $ORVANE_DATA_DIR; speech goes to WAV files in its
// "speech" folder.
#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "VayloAnalytics/VayloAnalyticsManager.hpp"
#include "VayloAnalytics/model/AnalyticsSdkUpdaters.hpp"
#include "VayloAnalytics/model/log/VayloLogNetworkError.hpp"
#include "VayloConnection/OptinManager.hpp"
#include "VayloConnection/Reachability.hpp"
#include "VayloConnection/VayloInitializer.hpp"
#include "platform/HttpService.hpp"
#include "platform/Platform.hpp"
#include "platform/linux/EspeakSpeechSynthesizer.hpp"
#include "platform/FolderFiles.hpp"
#include "platform/linux/LinuxDevice.hpp"
#include "platform/linux/LinuxHttpService.hpp"
#include "platform/linux/LinuxLifetime.hpp"
#include "platform/linux/LinuxServices.hpp"
#include "platform/linux/PlistKeyValueStore.hpp"
#include "platform/linux/PlistKeyValueStores.hpp"
#include "platform/linux/ThreadedTaskRunner.hpp"
#include "support/ChildProcess.hpp"
#include "support/SlowRenameFiles.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ORVANE_UNITY_ID {

constexpr std::string_view kSettings =
    R"({"analytics":{"network":"ALL","maxLogs":30,"maxTime":25000,"disabledLogTypes":["CONTEXT"]}})";

// The analytics road as the README sets it up, uploading to `endpoint`.
struct Analytics {
    explicit Analytics(const std::string& endpoint) {
        vaylo::VayloConfiguration configuration;
        configuration.applicationName = "Lifetime";
        configuration.applicationVersion = "1.0";
        configuration.userAgent = "orvane-lifetime-child/1.0";
        configuration.uploadEndpoint = endpoint;
        initializer->prepare(configuration);
        manager = vaylo::VayloAnalyticsManager::create();
        settings = std::make_unique<vaylo::AnalyticsSdkUpdaters>(manager);
        initializer->optinManager()->setOptinAccepted(vaylo::Optin::userData, true);
        initializer->optinManager()->setOptinAccepted(vaylo::Optin::deviceStatus, true);
        settings->updateParameters(vaylo::SdkSettingsData{{kSettings.begin(), kSettings.end()}});
    }

    static std::shared_ptr<vaylo::VayloLogNetworkError> record() {
        return std::make_shared<vaylo::VayloLogNetworkError>("offers", 503, "Service Unavailable",
                                                             std::vector<orvane::PlacePtr>{}, "GET /offers", 0.8);
    }

    const std::shared_ptr<vaylo::VayloInitializer> initializer = vaylo::VayloInitializer::shared();
    std::shared_ptr<vaylo::VayloAnalyticsManager> manager;
    std::unique_ptr<vaylo::AnalyticsSdkUpdaters> settings;
};

std::atomic<bool> exitBegun{false};

std::filesystem::path speechFolder() {
    return platform::linuxos::defaultDataFolder() / "speech";
}

// The services over the data folder, speech to WAV files.
void installServices() {
    platform::linuxos::installServices(platform::linuxos::defaultDataFolder(),
                                       platform::linuxos::SpeechOutput::wavFiles(speechFolder()));
}

int exitWhileKitWorks() {
    Analytics analytics("http://127.0.0.1:9/v1/logs");
    std::atomic<bool> started{false};
    orvane::DispatchQueueUtils::userInitiated()->async([&started, manager = analytics.manager] {
        (void)vaylo::Reachability::isConnectedToNetwork();
        started = true;
        while (!exitBegun.load()) std::this_thread::yield();
        // Goes on for a while, as the exit handlers run: the window in which
        // they would destroy what it reaches, widened.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end) {
            orvane::GlobalLogger::shared().warning([] { return orvane::LogItems{"still working at exit"}; },
                                                   "tests/lifetime/child/main", "exitWhileKitWorks()", __LINE__);
            orvane::DispatchQueueUtils::main()->async([] {});
            (void)vaylo::Reachability::isConnectedToNetwork();
            manager->sendLog(Analytics::record());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    while (!started.load()) std::this_thread::yield();
    // Registered last, so run first of the exit handlers.
    std::atexit([] { exitBegun = true; });
    return 0;
}

// A loopback listener that takes connections and never answers; its port.
int silentListener(int& port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return -1;
    }
    port = ntohs(address.sin_port);
    return listener;
}

int hangingUpload() {
    // A server that takes the connection and the request, and never answers.
    int port = 0;
    const int listener = silentListener(port);
    if (listener < 0) {
        std::perror("orvane-lifetime-child: no loopback server");
        return 2;
    }
    Analytics analytics("http://127.0.0.1:" + std::to_string(port) + "/v1/logs");
    analytics.manager->sendLog(Analytics::record());
    // Asked again until the upload comes: the record may still wait for the
    // settings when the first ask runs.
    pollfd waiting{listener, POLLIN, 0};
    for (int ask = 0; ask < 100 && ::poll(&waiting, 1, 0) == 0; ++ask) {
        analytics.manager->pushLogsNow();
        ::poll(&waiting, 1, 100);
    }
    const int connection = ::accept(listener, nullptr, nullptr);
    char request[256];
    if (connection < 0 || ::read(connection, request, sizeof request) <= 0) {
        std::perror("orvane-lifetime-child: no request");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool done = platform::linuxos::shutdownServices(1.0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("shutdownServices answered %s after %.3f s\n", done ? "true" : "false", took.count());
    // A request once the kit ended: answered at once, no thread being left.
    platform::HttpRequest late;
    late.url = "http://127.0.0.1:" + std::to_string(port) + "/v1/logs";
    bool cancelled = false;
    platform::services()->http->send(std::move(late), [&cancelled](platform::HttpResult result) {
        cancelled = result.error() && result.error()->kind == platform::HttpError::Kind::cancelled;
    });
    std::printf("a request after the end: %s\n", cancelled ? "cancelled" : "not answered");
    return 0;
}

int restart() {
    Analytics analytics("http://127.0.0.1:9/v1/logs");
    return platform::linuxos::shutdownServices() ? 0 : 1;
}

int killAfterEndStep() {
    Analytics analytics("http://127.0.0.1:9/v1/logs");
    analytics.manager->sendLog(Analytics::record());
    const bool done = platform::linuxos::shutdownServices();
    std::fflush(nullptr);
    if (!done) return 1;
    std::raise(SIGKILL);
    return 1;
}

int ownerAfterEndStep() {
    // An object of the application that owns a runner, whose task uses it.
    struct Owner {
        std::atomic<int> uses{0};
        std::shared_ptr<platform::TaskRunner> runner = platform::services()->runners->createSerialRunner("app.owner");
    };
    static std::atomic<bool> running{false};
    // The task goes on only once the end step gave up, however slow the
    // machine; then it takes long enough that a destruction which did not
    // wait for it would return before it is done.
    std::promise<void> endStepOver;
    auto owner = std::make_unique<Owner>();
    owner->runner->post(0, [owner = owner.get(), over = endStepOver.get_future().share()] {
        running = true;
        over.wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ++owner->uses;
        running = false;
    });
    while (!running.load()) std::this_thread::yield();
    const bool done = platform::linuxos::shutdownServices(0.05);
    endStepOver.set_value();
    owner.reset();
    std::printf("shutdownServices answered %s; when its owner was gone the task was %s\n", done ? "true" : "false",
                running.load() ? "still running" : "done");
    return 0;
}

int runnerAtExit() {
    static const std::shared_ptr<platform::TaskRunner> runner =
        platform::services()->runners->createSerialRunner("app.static");
    static std::atomic<bool> started{false};
    runner->post(0, [] {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::ofstream(platform::linuxos::defaultDataFolder() / "task-done") << "done";
    });
    while (!started.load()) std::this_thread::yield();
    return 0;
}

std::size_t wavFiles() {
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(speechFolder(), error)) {
        count += entry.path().extension() == ".wav" ? 1 : 0;
    }
    return count;
}

void speak(const std::string& text) {
    platform::SpeechUtterance utterance;
    utterance.text = text;
    platform::services()->speech->speak(std::move(utterance));
    (void)platform::linuxos::EspeakSpeechSynthesizer::waitUntilIdleForTesting(60);
}

int installAgain() {
    const auto store = platform::services()->keyValueStores->standard();
    speak("Before the end.");
    const std::size_t before = wavFiles();
    store->set("before", true);
    if (!platform::linuxos::shutdownServices()) return 1;
    installServices();
    store->set("after", true);
    speak("After the end.");
    // The store writes itself a second after the change: given far longer.
    const auto file = platform::linuxos::defaultDataFolder() / "Preferences" / "standard.plist";
    bool written = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!written && std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(file, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        written = platform::linuxos::PlistKeyValueStore::fromFileContent(content, [](const std::string&) {})
                      ->get("after")
                      .has_value();
        if (!written) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("the store wrote the change made after the new installation: %s\n", written ? "yes" : "no");
    std::printf("WAV files: %zu before the end, %zu after the new installation\n", before, wavFiles());
    return 0;
}

int endStepOnKitThread() {
    static std::atomic<int> answer{-1};
    const auto queue = orvane::DispatchQueueUtils::userInitiated();
    queue->async([queue] {
        queue->async([] {}); // a follow-up, which the end step cannot wait for
        answer = platform::linuxos::shutdownServices() ? 1 : 0;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (answer.load() < 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    std::printf("the end step on a kit thread answered %s\n", answer == 1 ? "true" : answer == 0 ? "false" : "nothing");
    return 0;
}

// A worker that holds the end step in its first step until it is released,
// and says when the end step first looked at it.
class HeldEndStep final : public platform::linuxos::LinuxLifetime::Worker {
public:
    Activity activity() override {
        looked_ = true;
        return {0, !released_.load()};
    }
    void stop() override {}
    void dropQueued() override {}
    bool waitUntilEnded(platform::linuxos::LinuxLifetime::Clock::time_point) override { return true; }

    void waitUntilLooked() const {
        while (!looked_.load()) std::this_thread::yield();
    }
    void release() { released_ = true; }

private:
    std::atomic<bool> looked_{false};
    std::atomic<bool> released_{false};
};

// Sends a request to a port where nothing listens; whether it was answered
// (refused) rather than cancelled.
bool httpAnswers() {
    platform::HttpRequest request;
    request.url = "http://127.0.0.1:9/";
    request.connectTimeoutSeconds = 10;
    request.totalTimeoutSeconds = 10;
    std::promise<bool> answered;
    platform::services()->http->send(std::move(request), [&answered](platform::HttpResult result) {
        answered.set_value(!(result.error() && result.error()->kind == platform::HttpError::Kind::cancelled));
    });
    return answered.get_future().get();
}

int installDuringEnd() {
    int working = 0;
    for (int round = 0; round < 20; ++round) {
        auto held = std::make_shared<HeldEndStep>();
        platform::linuxos::LinuxLifetime::add(held);
        std::thread ending([] { (void)platform::linuxos::shutdownServices(30); });
        held->waitUntilLooked(); // the end step has begun, for the installation in place
        installServices();
        held->release();
        ending.join();
        // The new installation works: its HTTP service answers (a refused
        // connection, not a stopped service), and its runners run.
        const bool http = httpAnswers();
        const bool runs = platform::services()->runners->createSerialRunner("app.check")->runSync([] {});
        working += http && runs ? 1 : 0;
    }
    std::printf("installations that worked: %d of 20\n", working);
    return platform::linuxos::shutdownServices() ? 0 : 1;
}

// A store that LinuxLifetime writes and hands writers, whose steps the test
// holds: useWriter() and flush() say they were reached, then wait until the
// test lets them go; its destruction runs `destroyed`.
class HeldStore final : public platform::linuxos::LinuxLifetime::Store {
public:
    explicit HeldStore(std::function<void()> destroyed) : destroyed_(std::move(destroyed)) {}
    ~HeldStore() override {
        platform::linuxos::LinuxLifetime::storeClosing(*this);
        destroyed_();
        platform::linuxos::LinuxLifetime::storeClosed(*this, true);
    }

    std::shared_ptr<platform::TaskRunner> useWriter(std::shared_ptr<platform::TaskRunner>) override {
        hold();
        return nullptr;
    }
    bool flush(platform::linuxos::LinuxLifetime::Clock::time_point) noexcept override {
        hold();
        return true;
    }

    void waitUntilReached() const {
        while (!reached_.load()) std::this_thread::yield();
    }
    void letGo() { released_ = true; }

private:
    void onInherited() override {}
    void hold() {
        reached_ = true;
        while (!released_.load()) std::this_thread::yield();
    }

    const std::function<void()> destroyed_;
    std::atomic<bool> reached_{false};
    std::atomic<bool> released_{false};
};

std::shared_ptr<HeldStore> openHeldStore(std::function<void()> destroyed) {
    return std::static_pointer_cast<HeldStore>(platform::linuxos::LinuxLifetime::openStore(
        {}, [&] { return std::make_shared<HeldStore>(std::move(destroyed)); }));
}

int reinstallMidWrite(bool ownStores) {
    const auto folder = platform::linuxos::defaultDataFolder();
    auto slow = std::make_shared<testsupport::SlowRenameFiles>(folder, std::chrono::milliseconds(500));
    std::shared_ptr<platform::KeyValueStore> store;
    if (ownStores) {
        // The stores object's own runner: held by its stores alone once the
        // object is gone.
        auto stores = std::make_unique<platform::linuxos::PlistKeyValueStores>(slow, folder / "Own");
        store = stores->standard();
    } else {
        store = platform::linuxos::PlistKeyValueStore::open(
            slow, folder / "Own" / "app.plist", {},
            std::make_shared<platform::linuxos::ThreadedTaskRunner>("app.writer"));
    }
    store->set("answer", true);
    slow->waitForRename(); // the delayed write, a second later, is under way
    installServices();
    std::printf("installed again while a delayed write was under way\n");
    return platform::linuxos::shutdownServices() ? 0 : 1;
}

int reinstallInCompletion(bool endStepFirst) {
    int port = 9; // nothing listens: refused at once
    if (endStepFirst && silentListener(port) < 0) return 2;
    static std::atomic<bool> entered{false};
    platform::HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/";
    platform::services()->http->send(std::move(request), [](platform::HttpResult) {
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        (void)platform::services(); // as kit code a completion calls does
    });
    if (endStepFirst) {
        const bool done = platform::linuxos::shutdownServices(0.2);
        std::printf("the end step answered %s\n", done ? "true" : "false");
    }
    while (!entered.load()) std::this_thread::yield();
    installServices();
    std::printf("installed again while a completion read the platform\n");
    return 0;
}

int endStepInStoreDestruction() {
    static std::atomic<int> answer{-1};
    auto store = openHeldStore([] { answer = platform::linuxos::shutdownServices() ? 1 : 0; });
    std::thread installing([] { installServices(); });
    store->waitUntilReached(); // the installation hands it its writer
    // Ours goes first, and only then does the installation go on: it holds
    // the last reference however the threads are paced (and holds the store
    // until letGo(), so the raw pointer stays valid).
    HeldStore* const held = store.get();
    store.reset();
    held->letGo();
    installing.join();
    std::printf("the end step called from a store's destruction answered %s\n", answer == 1   ? "true"
                                                                                : answer == 0 ? "false"
                                                                                              : "nothing");
    return 0;
}

int exitKeepsLastOwner() {
    static std::atomic<bool> exiting{false};
    // Its destruction would write for good: a disk that never answers.
    auto store = openHeldStore([] {
        if (exiting.load()) std::this_thread::sleep_for(std::chrono::hours(1));
    });
    std::thread([store]() mutable {
        store->waitUntilReached(); // the exit hook writes it
        // Ours goes first, and only then does the hook's write end: the hook
        // holds the last reference however the threads are paced (and holds
        // the store until letGo(), so the raw pointer stays valid).
        HeldStore* const held = store.get();
        store.reset();
        held->letGo();
    }).detach();
    std::atexit([] { exiting = true; });
    return 0;
}

int unwrittenStore(bool writePastBound) {
    const auto folder = platform::linuxos::defaultDataFolder();
    std::shared_ptr<platform::KeyValueStore> store;
    std::thread writing;
    if (writePastBound) {
        auto slow = std::make_shared<testsupport::SlowRenameFiles>(folder, std::chrono::seconds(3));
        store = platform::linuxos::PlistKeyValueStore::open(slow, folder / "Slow" / "slow.plist", {});
        store->set("first", true);
        writing = std::thread([store] { (void)store->synchronize(); });
        slow->waitForRename();
    } else {
        store = platform::services()->keyValueStores->standard();
        // The folder of the stores cannot be made: a file stands there.
        std::ofstream(folder / "Preferences") << "not a folder";
    }
    store->set("answer", true);
    const bool done = platform::linuxos::shutdownServices(0.1);
    std::printf("the end step answered %s\n", done ? "true" : "false");
    if (writing.joinable()) writing.join();
    return 0;
}

int speakThenEnd() {
    platform::SpeechUtterance utterance;
    utterance.text = "Handed over just before the end.";
    platform::services()->speech->speak(std::move(utterance));
    const bool done = platform::linuxos::shutdownServices(30);
    std::printf("the end step answered %s; WAV files: %zu\n", done ? "true" : "false", wavFiles());
    return 0;
}

int speakAfterEnd() {
    if (!platform::linuxos::shutdownServices()) return 1;
    speak("After the end.");
    std::printf("WAV files after the end step: %zu\n", wavFiles());
    installServices();
    speak("After the new installation.");
    std::printf("WAV files after the new installation: %zu\n", wavFiles());
    return platform::linuxos::shutdownServices() ? 0 : 1;
}

// Waits (at most 30 s) for the child `pid`, killed otherwise: its exit code,
// or -1 when it had to be killed or was killed.
int waitForChild(pid_t pid) {
    return testsupport::waitForForkedChild(pid, std::chrono::seconds(30));
}

int forkWhileBusy(const std::string_view what) {
    constexpr int children = 100;
    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::thread busy([&] {
        for (int i = 0; !done.load(); ++i, ++rounds) {
            if (what == "opening-suites") {
                (void)platform::services()->keyValueStores->suite("suite-" + std::to_string(i));
            } else if (what == "reading-platform") {
                (void)platform::services();
            } else {
                installServices();
                (void)platform::linuxos::shutdownServices();
            }
        }
    });
    while (rounds.load() == 0) std::this_thread::yield();
    int hung = 0;
    for (int i = 0; i < children; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            // What the parent's thread was within, asked of the child's copy.
            (void)platform::services()->keyValueStores->standard()->get("answer");
            std::exit(0);
        }
        if (child < 0 || waitForChild(child) != 0) ++hung;
    }
    done = true;
    busy.join();
    std::printf("children that hung: %d of %d\n", hung, children);
    return 0;
}

int forkInstallAnew() {
    // The parent's threads at work: a runner with a task done, and a change
    // that its store's writer will write.
    (void)platform::services()->runners->createSerialRunner("app.parent")->runSync([] {});
    platform::services()->keyValueStores->standard()->set("parent", true);
    const pid_t child = ::fork();
    if (child == 0) {
        installServices();
        const bool runs = platform::services()->runners->createSerialRunner("app.child")->runSync([] {});
        platform::HttpRequest request;
        request.url = "http://127.0.0.1:9/";
        std::promise<bool> answered;
        platform::services()->http->send(std::move(request), [&answered](platform::HttpResult result) {
            answered.set_value(!(result.error() && result.error()->kind == platform::HttpError::Kind::cancelled));
        });
        const bool http = answered.get_future().get();
        const bool ended = platform::linuxos::shutdownServices();
        std::exit(runs && http && ended ? 0 : 1);
    }
    std::printf("the child that installed the services anew exited with %d\n", waitForChild(child));
    return platform::linuxos::shutdownServices() ? 0 : 1;
}

int forkInstallAfterEnd() {
    if (!platform::linuxos::shutdownServices()) return 1;
    // No writer after the end step: pending until the exit writes it.
    const auto store = platform::services()->keyValueStores->standard();
    store->set("pending in the parent", true);
    const pid_t child = ::fork();
    if (child == 0) {
        installServices();
        std::exit(0);
    }
    const int code = waitForChild(child);
    const auto file = platform::linuxos::defaultDataFolder() / "Preferences" / "standard.plist";
    std::ifstream in(file, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool written = !content.empty() &&
                         platform::linuxos::PlistKeyValueStore::fromFileContent(content, [](const std::string&) {})
                             ->get("pending in the parent")
                             .has_value();
    std::printf("the child exited with %d; it wrote the parent's pending change: %s\n", code, written ? "yes" : "no");
    return 0;
}

// Children forked while `busy` runs on a thread of this process, each running
// `inChild` and exiting with what it answers; how many hung (or failed).
int forkChildrenWhile(int children, const std::function<void(int round)>& busy, const std::function<int()>& inChild) {
    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::thread worker([&] {
        for (int i = 0; !done.load(); ++i, ++rounds) busy(i);
    });
    while (rounds.load() == 0) std::this_thread::yield();
    int hung = 0;
    for (int i = 0; i < children; ++i) {
        const pid_t child = ::fork();
        if (child == 0) std::exit(inChild());
        if (child < 0 || waitForChild(child) != 0) ++hung;
    }
    done = true;
    worker.join();
    return hung;
}

void logLine(const char* text) {
    orvane::GlobalLogger::shared().error([text] { return orvane::LogItems{text}; }, "tests/lifetime/child/main",
                                         "logLine()", __LINE__);
}

// A sink of the test's own: a file, opened for each line, written slowly.
void appendToLogFile(const orvane::LogEntry& entry) {
    std::ofstream(platform::linuxos::defaultDataFolder() / "log.txt", std::ios::app) << entry.message() << '\n';
}

struct FileLogSink final : orvane::LogSink {
    void write(const orvane::LogEntry& entry) override { appendToLogFile(entry); }
};

int forkWhileLogging() {
    orvane::GlobalLogger::shared().setSink(std::make_shared<FileLogSink>());
    const int hung = forkChildrenWhile(
        60, [](int) { logLine("a line of the parent"); },
        [] {
            logLine("a line of the child");
            return 0;
        });
    std::printf("children that hung: %d of 60\n", hung);
    return 0;
}

std::atomic<platform::linuxos::LinuxDevice*> lastDevice{nullptr};

int forkWhileAskingIdentifier() {
    const auto folder = platform::linuxos::defaultDataFolder() / "devices";
    std::vector<std::shared_ptr<platform::linuxos::LinuxDevice>> devices; // the busy thread's own
    const int hung = forkChildrenWhile(
        60,
        [&](int round) {
            platform::linuxos::LinuxDevice::Options options;
            options.files = std::make_shared<platform::FolderFiles>(folder / std::to_string(round));
            devices.push_back(platform::linuxos::LinuxDevice::create(std::move(options)));
            lastDevice = devices.back().get();
            (void)devices.back()->identifierForVendor(); // no file yet: written and synced
        },
        [] { return lastDevice.load()->identifierForVendor() ? 0 : 1; });
    std::printf("children that hung: %d of 60\n", hung);
    return 0;
}

int forkWhileAnsweringOptins() {
    const auto optins = vaylo::VayloInitializer::shared()->optinManager();
    const int hung = forkChildrenWhile(
        60, [&](int round) { optins->setOptinAccepted(vaylo::Optin::userData, round % 2 == 0); },
        [] {
            vaylo::VayloInitializer::shared()->optinManager()->setOptinAccepted(vaylo::Optin::deviceStatus, true);
            return 0;
        });
    std::printf("children that hung: %d of 60\n", hung);
    return 0;
}

int identifierHandlerTakesAppLock() {
    const auto folder = platform::linuxos::defaultDataFolder();
    std::filesystem::create_directories(folder / "Application Support");
    // Not an identifier: the device warns, and makes a new one.
    std::ofstream(folder / "Application Support" / platform::linuxos::LinuxDevice::identifierFileName) << "garbage";
    static std::mutex appLock;
    static std::atomic<bool> inHandler{false};
    platform::linuxos::LinuxDevice::Options options;
    options.files = std::make_shared<platform::FolderFiles>(folder);
    options.warn = [](const std::string&) {
        inHandler = true;
        std::lock_guard lock(appLock); // the application's own lock
    };
    const auto device = platform::linuxos::LinuxDevice::create(std::move(options));
    std::unique_lock held(appLock);
    std::thread asking([&] { (void)device->identifierForVendor(); });
    while (!inHandler.load()) std::this_thread::yield();
    // Asked while the handler waits for the lock held here.
    const bool answered = device->identifierForVendor().has_value();
    held.unlock();
    asking.join();
    std::printf("the identifier was given while the handler waited: %s; both are done\n", answered ? "yes" : "no");
    return 0;
}

// 20 times: a process forked from this one runs `firstUse` on a new thread
// and forks a child at once, which runs `inChild`; how many children hung.
int forkAtFirstUse(const std::function<void()>& firstUse, const std::function<int()>& inChild) {
    constexpr int runs = 20;
    int hung = 0;
    for (int run = 0; run < runs; ++run) {
        const pid_t middle = ::fork();
        if (middle == 0) {
            std::atomic<bool> starting{false};
            std::thread first([&] {
                starting = true;
                firstUse();
            });
            while (!starting.load()) std::this_thread::yield();
            const pid_t child = ::fork();
            if (child == 0) std::exit(inChild());
            const int code = child < 0 ? -1 : waitForChild(child);
            first.join();
            // Only the child's end is looked at: this process ends at once.
            std::_Exit(code == 0 ? 0 : 1);
        }
        if (middle < 0 || testsupport::waitForForkedChild(middle, std::chrono::seconds(60)) != 0) ++hung;
    }
    std::printf("children that hung: %d of %d\n", hung, runs);
    return 0;
}

void speakOnce(const char* text) {
    platform::linuxos::EspeakSpeechSynthesizer speech(platform::linuxos::SpeechOutput::wavFiles(speechFolder()));
    platform::SpeechUtterance utterance;
    utterance.text = text;
    speech.speak(std::move(utterance));
}

int forkOnKitThread() {
    // In the child: a new installation, a value, the end step; 0 when it
    // answered true.
    const auto inChild = [] {
        installServices();
        platform::services()->keyValueStores->standard()->set("child", true);
        std::exit(platform::linuxos::shutdownServices() ? 0 : 1);
    };
    pid_t inTask = -1;
    (void)platform::services()->runners->createSerialRunner("app.forking")->runSync([&] {
        inTask = ::fork();
        if (inTask == 0) inChild();
    });
    std::promise<pid_t> forked;
    platform::HttpRequest request;
    request.url = "http://127.0.0.1:9/";
    platform::services()->http->send(std::move(request), [&](platform::HttpResult) {
        const pid_t child = ::fork();
        if (child == 0) inChild();
        forked.set_value(child);
    });
    const pid_t inCompletion = forked.get_future().get();
    const auto answer = [](pid_t child) { return child > 0 && waitForChild(child) == 0 ? "true" : "not true"; };
    std::printf("forked in a task: the end step answered %s\n", answer(inTask));
    std::printf("forked in a completion: the end step answered %s\n", answer(inCompletion));
    return platform::linuxos::shutdownServices() ? 0 : 1;
}

int endStepWhileStoreCloses() {
    const auto folder = platform::linuxos::defaultDataFolder();
    auto slow = std::make_shared<testsupport::SlowRenameFiles>(folder, std::chrono::milliseconds(500));
    const auto file = folder / "Slow" / "closing.plist";
    auto store = platform::linuxos::PlistKeyValueStore::open(slow, file, {});
    store->set("answer", true);
    // Its last owner lets it go on another thread: the destruction writes it.
    std::thread closing([store = std::move(store)]() mutable { store.reset(); });
    slow->waitForRename();
    const bool done = platform::linuxos::shutdownServices(5);
    const bool onDisk = std::filesystem::exists(file);
    closing.join();
    std::printf("the end step answered %s; the file held the value by then: %s\n", done ? "true" : "false",
                onDisk ? "yes" : "no");
    return 0;
}

int refusedSuite() {
    platform::services()->keyValueStores->suite("..")->set("answer", true);
    const bool done = platform::linuxos::shutdownServices(5);
    std::printf("the end step answered %s\n", done ? "true" : "false");
    return 0;
}

int installRacesEnd() {
    constexpr int rounds = 12;
    const auto file = platform::linuxos::defaultDataFolder() / "Preferences" / "standard.plist";
    // Whether speech works here at all (espeak-ng may have no voice data).
    speak("Before the rounds.");
    const bool speechHere = wavFiles() > 0;
    int halfEnded = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto apart = std::chrono::microseconds(250 * round); // 0 to 2.75 ms
        std::thread installing([] { installServices(); });
        std::this_thread::sleep_for(apart);
        std::thread ending([] { (void)platform::linuxos::shutdownServices(); });
        installing.join();
        ending.join();
        // Installed, or ended: every piece says the same.
        const bool http = httpAnswers();
        std::error_code error;
        std::filesystem::remove(file, error);
        platform::services()->keyValueStores->standard()->set("round", static_cast<std::int64_t>(round));
        bool written = false;
        if (http) { // the delayed write comes a second after the change
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!(written = std::filesystem::exists(file)) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        const std::size_t spokenBefore = wavFiles();
        speak("A round.");
        const bool spoken = speechHere ? wavFiles() > spokenBefore : http;
        if (http != written || http != spoken) {
            ++halfEnded;
            std::printf("round %d: HTTP %s, delayed write %s, speech %s\n", round, http ? "works" : "stopped",
                        written ? "works" : "stopped", spoken ? "works" : "stopped");
        }
        // The next round starts from a kit installed anew.
        installServices();
    }
    std::printf("rounds left half-ended: %d of %d\n", halfEnded, rounds);
    return platform::linuxos::shutdownServices() ? 0 : 1;
}

int forkFromTwoThreads() {
    orvane::GlobalLogger::shared().setSink(std::make_shared<FileLogSink>());
    std::atomic<bool> done{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < 4; ++i) {
        busy.emplace_back([&] {
            while (!done.load()) logLine("a line of the parent");
        });
    }
    busy.emplace_back([&] {
        const auto store = platform::services()->keyValueStores->standard();
        for (int i = 0; !done.load(); ++i) store->set("parent", i);
    });
    busy.emplace_back([&] {
        while (!done.load()) (void)orvane::DispatchQueueUtils::userInitiated()->sync([] {});
    });
    std::atomic<int> hung{0};
    const auto forking = [&](int thread) {
        for (int i = 0; i < 100; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                logLine("a line of the child");
                const auto own = platform::services()->keyValueStores->suite("child-" + std::to_string(thread) + "-" +
                                                                             std::to_string(i));
                own->set("child", true);
                (void)orvane::DispatchQueueUtils::userInitiated();
                std::exit(own->synchronize() ? 0 : 1);
            }
            if (child < 0 || waitForChild(child) != 0) ++hung;
        }
    };
    std::thread first(forking, 1);
    std::thread second(forking, 2);
    first.join();
    second.join();
    done = true;
    for (auto& thread : busy) thread.join();
    std::printf("children that hung: %d of 200\n", hung.load());
    return 0;
}

int forkInLogSink() {
    struct ForkingSink final : orvane::LogSink {
        void write(const orvane::LogEntry& entry) override {
            appendToLogFile(entry);
            if (++lines % 25 != 0 || forks >= 40) return;
            ++forks;
            const pid_t child = ::fork();
            if (child == 0) {
                logLine("a line of the child, from within the sink");
                (void)platform::services()->keyValueStores->standard()->get("answer");
                std::exit(0);
            }
            if (child < 0 || waitForChild(child) != 0) ++hung;
        }
        int lines = 0; // the sink is called one line at a time
        std::atomic<int> forks{0};
        std::atomic<int> hung{0};
    };
    const auto sink = std::make_shared<ForkingSink>();
    orvane::GlobalLogger::shared().setSink(sink);
    std::vector<std::thread> logging;
    for (int i = 0; i < 4; ++i) {
        logging.emplace_back([&] {
            while (sink->forks.load() < 40) logLine("a line of the parent");
        });
    }
    for (auto& thread : logging) thread.join();
    orvane::GlobalLogger::shared().setSink(nullptr);
    std::printf("forks from the sink: %d; children that hung: %d\n", sink->forks.load(), sink->hung.load());
    return 0;
}

int forkInWarningHandler() {
    const auto folder = platform::linuxos::defaultDataFolder() / "optins";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "optins.plist") << "not a property list";
    std::atomic<int> asking{0};
    std::atomic<int> childEnd{-2};
    const auto store = platform::linuxos::PlistKeyValueStore::open(std::make_shared<platform::FolderFiles>(folder),
                                                                   folder / "optins.plist", [&](const std::string&) {
                                                                       // A crash reporter, say: once both threads ask.
                                                                       while (asking.load() < 2)
                                                                           std::this_thread::yield();
                                                                       for (int i = 0; i < 1000; ++i)
                                                                           std::this_thread::yield();
                                                                       const pid_t child = ::fork();
                                                                       if (child == 0) std::_Exit(0);
                                                                       childEnd = child < 0 ? -1 : waitForChild(child);
                                                                   });
    vaylo::OptinManager optins(store);
    std::vector<std::thread> askers;
    for (int i = 0; i < 2; ++i) {
        askers.emplace_back([&] {
            ++asking;
            (void)optins.isWaitingForOptins();
        });
    }
    for (auto& thread : askers) thread.join();
    optins.setOptinAccepted(vaylo::Optin::userData, true);
    std::printf("the warning handler's child exited with %d\n", childEnd.load());
    return 0;
}

int idleEndAtZeroBound() {
    const std::pair<const char*, double> bounds[] = {
        {"0", 0.0}, {"-1", -1.0}, {"NaN", std::numeric_limits<double>::quiet_NaN()}};
    bool first = true;
    for (const auto& [name, seconds] : bounds) {
        if (!first) installServices();
        first = false;
        const bool answer = platform::linuxos::shutdownServices(seconds);
        std::printf("bound %s: the end step answered %s\n", name, answer ? "true" : "false");
        std::fflush(stdout);
    }
    return 0;
}

} // namespace ORVANE_UNITY_ID

int main(int argc, char** argv) {
    using namespace ORVANE_UNITY_ID;
    const std::string_view mode = argc == 2 ? argv[1] : "";
    const std::map<std::string_view, std::function<int()>> modes = {
        {"exit-while-kit-works", exitWhileKitWorks},
        {"hanging-upload", hangingUpload},
        {"restart", restart},
        {"kill-after-end-step", killAfterEndStep},
        {"owner-after-end-step", ownerAfterEndStep},
        {"runner-at-exit", runnerAtExit},
        {"install-again", installAgain},
        {"end-step-on-kit-thread", endStepOnKitThread},
        {"install-during-end", installDuringEnd},
        {"reinstall-mid-write-own-runner", [] { return reinstallMidWrite(false); }},
        {"reinstall-mid-write-own-stores", [] { return reinstallMidWrite(true); }},
        {"reinstall-in-completion", [] { return reinstallInCompletion(false); }},
        {"reinstall-in-completion-after-end-step", [] { return reinstallInCompletion(true); }},
        {"end-step-in-store-destruction", endStepInStoreDestruction},
        {"exit-keeps-last-owner", exitKeepsLastOwner},
        {"unwritten-store", [] { return unwrittenStore(false); }},
        {"write-past-bound", [] { return unwrittenStore(true); }},
        {"speak-then-end", speakThenEnd},
        {"speak-after-end", speakAfterEnd},
        {"fork-while-opening-suites", [] { return forkWhileBusy("opening-suites"); }},
        {"fork-while-reading-platform", [] { return forkWhileBusy("reading-platform"); }},
        {"fork-while-installing", [] { return forkWhileBusy("installing"); }},
        {"fork-install-anew", forkInstallAnew},
        {"fork-install-after-end", forkInstallAfterEnd},
        {"fork-while-logging", forkWhileLogging},
        {"fork-while-asking-identifier", forkWhileAskingIdentifier},
        {"fork-while-answering-optins", forkWhileAnsweringOptins},
        {"identifier-handler-takes-app-lock", identifierHandlerTakesAppLock},
        {"fork-at-first-speak",
         [] {
             return forkAtFirstUse([] { speakOnce("The first words."); },
                                   [] {
                                       speakOnce("The child's words.");
                                       return 0;
                                   });
         }},
        {"fork-at-first-http",
         [] {
             return forkAtFirstUse([] { platform::linuxos::LinuxHttpService first; },
                                   [] {
                                       installServices();
                                       return httpAnswers() ? 0 : 1;
                                   });
         }},
        {"fork-on-kit-thread", forkOnKitThread},
        {"end-step-while-store-closes", endStepWhileStoreCloses},
        {"refused-suite", refusedSuite},
        {"install-races-end", installRacesEnd},
        {"fork-from-two-threads", forkFromTwoThreads},
        {"fork-in-log-sink", forkInLogSink},
        {"fork-in-warning-handler", forkInWarningHandler},
        {"idle-end-at-zero-bound", idleEndAtZeroBound},
    };
    // Modes that make a process's first uses themselves.
    const bool installFirst = mode != "fork-at-first-speak" && mode != "fork-at-first-http";
    const auto run = modes.find(mode);
    if (run == modes.end()) {
        std::fprintf(stderr, "usage: orvane-lifetime-child MODE (the modes are listed at the top of main.cpp)\n");
        return 2;
    }
    if (installFirst) installServices();
    return run->second();
}
