#pragma once

#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "VayloAnalytics/VayloAnalyticsManager.hpp"
#include "VayloAnalytics/model/AnalyticsSdkUpdaters.hpp"
#include "VayloConnection/VayloInitializer.hpp"
#include "host/Account.hpp"
#include "host/AccountLogSink.hpp"
#include "host/RecordingLogStore.hpp"
#include "host/Scenario.hpp"
#include "platform/TaskRunner.hpp"
#include "platform/sim/World.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

namespace host {

// The host's analytics side, as an application wires it:
//  - VayloConnection's initializer prepared with the host's configuration:
//    the upload endpoint (kEndpoint, which the world's HTTP service answers:
//    200 with the server's date after the scenario's latency, or the failure
//    an uploadFailure event scripts) and whether records wait for opt-ins;
//  - the kit's analytics manager over it, on a log queue that writes to the
//    account (RecordingLogStore);
//  - the kit's analytics updater, to which the host hands each settings
//    document (at start when the scenario has one, and at each
//    analyticsSettings event);
//  - the application's state relayed to the initializer's detector.
// Every record reaches the kit's manager through entry(), which counts it:
// the host's own (logRecord events) and those of the record generators that
// the host wires (redirects, device status, motion analysis). The account's
// log sink tells the refusals: settings that do not decode, records dropped.
//
// Threads: the thread that drives the world.
class HostAnalytics {
public:
    static constexpr const char* kEndpoint = "https://analytics.example.test/v1/logs";

    // The analytics manager that the record generators hold: it counts each
    // record and hands it on to the kit's manager.
    class Entry final : public vaylo::AnalyticsManager {
    public:
        explicit Entry(std::shared_ptr<vaylo::VayloAnalyticsManager> manager) : manager_(std::move(manager)) {}
        void sendLog(std::shared_ptr<vaylo::VayloLog> log) override;
        void pushLogsNow() override { manager_->pushLogsNow(); }
        std::size_t handed() const { return handed_; }

    private:
        const std::shared_ptr<vaylo::VayloAnalyticsManager> manager_;
        std::size_t handed_ = 0;
    };

    // `kitLines`: the account's sink of the kit's log, which counts the
    // records dropped. REQUIRES: the world is installed as the platform; no
    // pointer is null.
    HostAnalytics(platform::sim::World& world, std::shared_ptr<Account> account, const AnalyticsSettings& settings,
                  std::shared_ptr<const AccountLogSink> kitLines);
    HostAnalytics(const HostAnalytics&) = delete;
    HostAnalytics& operator=(const HostAnalytics&) = delete;

    void onForeground();
    void onBackground();
    void optin(const std::string& which, bool accepted);
    void deliverSettings(const std::string& document);
    void sendRecords(const std::string& kind, int count, bool push);
    // The endpoint answers `status` (0: the network is down) for `duration`
    // seconds, then 200 again.
    void failUploads(int status, double duration);

    // Where the record generators the host adds hand their records.
    std::shared_ptr<vaylo::AnalyticsManager> entry() const { return entry_; }

    std::string summary();
    Account::Fields summaryFields();

private:
    // The endpoint's answer from now on: a success dated by the server's
    // clock when it will arrive, unless a failure holds.
    void scriptEndpoint();
    // The manager's upload rule at this moment, for the store's lines.
    RecordingLogStore::UploadRule uploadRule() const;
    // Seconds since 1970 as scenario seconds, to the millisecond.
    double scenarioSeconds(double epochSeconds) const;

    platform::sim::World& world_;
    const std::shared_ptr<Account> account_;
    const AnalyticsSettings settings_;
    const std::shared_ptr<orvane::TimeProviderAbsolute> clock_ = std::make_shared<orvane::TimeProviderAbsolute>();
    const std::shared_ptr<platform::TaskRunner> runner_;
    std::shared_ptr<vaylo::VayloInitializer> initializer_;
    std::shared_ptr<RecordingLogStore> store_;
    std::shared_ptr<vaylo::VayloAnalyticsManager> manager_;
    std::shared_ptr<Entry> entry_;
    std::shared_ptr<vaylo::AnalyticsSdkUpdaters> updater_;
    const std::shared_ptr<const AccountLogSink> kitLines_;
    bool failing_ = false;
    // Counts failure windows, so that only the last one's end restores the endpoint.
    std::size_t failures_ = 0;
};

} // namespace host
