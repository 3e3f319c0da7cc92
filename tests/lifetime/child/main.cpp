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
// The data folder is $ORVANE_DATA_DIR; speech goes to WAV files in its
// "speech" folder.
#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "VayloAnalytics/VayloAnalyticsManager.hpp"
#include "VayloAnalytics/model/AnalyticsSdkUpdaters.hpp"
#include "VayloAnalytics/model/log/VayloLogNetworkError.hpp"
#include "VayloConnection/Reachability.hpp"
#include "VayloConnection/VayloInitializer.hpp"
#include "platform/HttpService.hpp"
#include "platform/Platform.hpp"
#include "platform/linux/EspeakSpeechSynthesizer.hpp"
#include "platform/linux/LinuxLifetime.hpp"
#include "platform/linux/LinuxServices.hpp"
#include "platform/linux/PlistKeyValueStore.hpp"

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
#include <future>
#include <iterator>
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

int hangingUpload() {
    // A server that takes the connection and the request, and never answers.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("orvane-lifetime-child: no loopback server");
        return 2;
    }
    Analytics analytics("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/v1/logs");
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
    late.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/v1/logs";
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
    auto owner = std::make_unique<Owner>();
    owner->runner->post(0, [owner = owner.get()] {
        running = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ++owner->uses;
        running = false;
    });
    while (!running.load()) std::this_thread::yield();
    const bool done = platform::linuxos::shutdownServices(0.05);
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
        platform::HttpRequest request;
        request.url = "http://127.0.0.1:9/";
        request.connectTimeoutSeconds = 10;
        request.totalTimeoutSeconds = 10;
        std::promise<bool> answered;
        platform::services()->http->send(std::move(request), [&answered](platform::HttpResult result) {
            answered.set_value(!(result.error() && result.error()->kind == platform::HttpError::Kind::cancelled));
        });
        const bool http = answered.get_future().get();
        const bool runs = platform::services()->runners->createSerialRunner("app.check")->runSync([] {});
        working += http && runs ? 1 : 0;
    }
    std::printf("installations that worked: %d of 20\n", working);
    return platform::linuxos::shutdownServices() ? 0 : 1;
}

} // namespace ORVANE_UNITY_ID

int main(int argc, char** argv) {
    using namespace ORVANE_UNITY_ID;
    const std::string_view mode = argc == 2 ? argv[1] : "";
    int (*const run)() = mode == "exit-while-kit-works"     ? exitWhileKitWorks
                         : mode == "hanging-upload"         ? hangingUpload
                         : mode == "restart"                ? restart
                         : mode == "kill-after-end-step"    ? killAfterEndStep
                         : mode == "owner-after-end-step"   ? ownerAfterEndStep
                         : mode == "runner-at-exit"         ? runnerAtExit
                         : mode == "install-again"          ? installAgain
                         : mode == "end-step-on-kit-thread" ? endStepOnKitThread
                         : mode == "install-during-end"     ? installDuringEnd
                                                            : nullptr;
    if (!run) {
        std::fprintf(stderr, "usage: orvane-lifetime-child exit-while-kit-works|hanging-upload|restart|"
                             "kill-after-end-step|owner-after-end-step|runner-at-exit|install-again|"
                             "end-step-on-kit-thread|install-during-end\n");
        return 2;
    }
    installServices();
    return run();
}
