// The README's "Analytics on Linux" snippet as a program, line for line
// between the marks (LifetimeTests check that the two agree), so that what a
// new application copies is built and run.
//
//   orvane-analytics-snippet [--no-end-step]
// Installs the Linux services, runs the snippet and returns from main: with
// its last step, which ends the kit, unless --no-end-step. The endpoint is
// $ORVANE_SNIPPET_ENDPOINT (the README's example address when unset), the key
// $ORVANE_ANALYTICS_KEY; the data folder is the Linux services' own.
// README includes
#include "OrvaneCommon/GlobalLogger.hpp"
#include "VayloAnalytics/VayloAnalyticsManager.hpp"
#include "VayloAnalytics/model/AnalyticsSdkUpdaters.hpp"
#include "VayloAnalytics/model/log/VayloLogNetworkError.hpp"
#include "VayloConnection/VayloInitializer.hpp"
#include "platform/linux/LinuxServices.hpp"
// README includes end

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    const bool endStep = !(argc == 2 && std::string_view(argv[1]) == "--no-end-step");
    if (argc > 2 || (argc == 2 && endStep)) {
        std::fprintf(stderr, "usage: orvane-analytics-snippet [--no-end-step]\n");
        return 2;
    }
    platform::linuxos::installServices();

    // What the snippet takes from the application.
    const char* endpoint = std::getenv("ORVANE_SNIPPET_ENDPOINT");
    const char* key = std::getenv("ORVANE_ANALYTICS_KEY");
    const std::string endpointFromYourConfiguration = endpoint ? endpoint : "https://logs.example.com/v1/logs";
    const std::string keyFromYourConfiguration = key ? key : "";
    const std::string_view document =
        R"({"analytics":{"network":"ALL","maxLogs":30,"maxTime":25000,"disabledLogTypes":["CONTEXT"]}})";

    // README body
    // 1. The connection, prepared before the manager is made.
    const auto initializer = vaylo::VayloInitializer::shared();
    vaylo::VayloConfiguration configuration;
    configuration.applicationName = "My app"; // texts every record carries
    configuration.applicationVersion = "2.3";
    configuration.userAgent = "my-app/2.3 (Linux)";
    configuration.uploadEndpoint = endpointFromYourConfiguration; // "https://logs.example.com/v1/logs"
    configuration.uploadKey = keyFromYourConfiguration;           // sent as X-API-Key, never logged
    initializer->prepare(configuration);

    // 2. The manager, over the shared initializer, and the updater that decodes its settings.
    const auto analytics = vaylo::VayloAnalyticsManager::create();
    vaylo::AnalyticsSdkUpdaters settings(analytics); // kept beside the manager, not registered

    // 3. The application's state and the user's answers, as they change.
    initializer->appStateDetector()->applicationDidBecomeActive();
    initializer->optinManager()->setOptinAccepted(vaylo::Optin::userData, true);
    initializer->optinManager()->setOptinAccepted(vaylo::Optin::deviceStatus, false);

    // 4. Each settings document your back end gives you (its bytes). One that does not decode changes
    //    nothing, and a debug line says why: to see it, let debug lines through first with
    //    orvane::GlobalLogger::shared().setMinimumLevel(orvane::LogLevel::debug).
    settings.updateParameters(vaylo::SdkSettingsData{{document.begin(), document.end()}});

    // 5. Records, from the kit's generators or built yourself; an upload now when you want one.
    analytics->sendLog(std::make_shared<vaylo::VayloLogNetworkError>(
        "offers", 503, "Service Unavailable", std::vector<orvane::PlacePtr>{}, "GET /offers", 0.8));
    analytics->pushLogsNow();
    // README body end

    if (endStep) {
        // README end step
        // 6. Before main returns (or the program calls exit): the work handed over is done (the
        // record above stored, the upload waited for within the bound), the key-value stores
        // written, the kit's threads stopped.
        platform::linuxos::shutdownServices();
        // README end step end
    }
    return 0;
}
