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
// The data folder is $ORVANE_DATA_DIR.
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
#include "platform/linux/LinuxServices.hpp"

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

} // namespace ORVANE_UNITY_ID

int main(int argc, char** argv) {
    using namespace ORVANE_UNITY_ID;
    const std::string_view mode = argc == 2 ? argv[1] : "";
    int (*const run)() = mode == "exit-while-kit-works"  ? exitWhileKitWorks
                         : mode == "hanging-upload"      ? hangingUpload
                         : mode == "restart"             ? restart
                         : mode == "kill-after-end-step" ? killAfterEndStep
                                                         : nullptr;
    if (!run) {
        std::fprintf(stderr, "usage: orvane-lifetime-child exit-while-kit-works|hanging-upload|restart|"
                             "kill-after-end-step\n");
        return 2;
    }
    platform::linuxos::installServices();
    return run();
}
