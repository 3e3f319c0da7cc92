#include "host/HostAnalytics.hpp"

#include "OrvaneCommon/NumberUtils.hpp"
#include "VayloAnalytics/model/log/LogSubType.hpp"
#include "VayloAnalytics/model/log/VayloLog.hpp"
#include "VayloAnalytics/model/log/VayloLogData.hpp"
#include "VayloConnection/SdkSettingsData.hpp"
#include "platform/sim/SimHttpService.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>

namespace host {
namespace {

using Reply = platform::sim::SimHttpService::Reply;

// An HTTP date (IMF-fixdate) of `seconds` since 1970, in the C locale's names.
std::string httpDate(double seconds) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t whole = static_cast<std::time_t>(std::floor(seconds));
    std::tm utc{};
    gmtime_r(&whole, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
                  months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::string text(double seconds) {
    return orvane::NumberUtils::doubleText(seconds);
}

std::optional<vaylo::LogSubType> kindNamed(const std::string& name) {
    for (int raw = 0; raw < vaylo::kLogSubTypeCount; ++raw) {
        const auto kind = vaylo::logSubTypeFromRawValue(raw);
        if (kind && vaylo::toString(*kind) == name) return kind;
    }
    return std::nullopt;
}

} // namespace

HostAnalytics::HostAnalytics(platform::sim::World& world, std::shared_ptr<Account> account,
                             const AnalyticsSettings& settings)
    : world_(world),
      account_(std::move(account)),
      settings_(settings),
      runner_(world.scheduler().createSerialRunner("host.analytics")) {
    initializer_ = vaylo::VayloInitializer::shared();
    vaylo::VayloConfiguration configuration;
    configuration.applicationName = "Orvane host";
    configuration.applicationVersion = "1.0";
    configuration.userAgent = "OrvaneHost/1.0 (simulated phone)";
    configuration.uploadEndpoint = kEndpoint;
    // The simulated endpoint takes no key; an application reads its own from
    // its configuration.
    configuration.uploadConnectTimeoutSeconds = 10;
    configuration.uploadTimeoutSeconds = 30;
    configuration.waitForOptins = settings.waitForOptins;
    initializer_->prepare(configuration);
    scriptEndpoint();

    store_ = std::make_shared<RecordingLogStore>(std::make_shared<orvane::TimeProviderAbsolute>(), account_,
                                                 [this] { scriptEndpoint(); });
    manager_ = vaylo::VayloAnalyticsManager::create(initializer_, initializer_->analyticsInfo(), clock_, store_);
    updater_ = std::make_shared<vaylo::AnalyticsSdkUpdaters>(manager_);
    initializer_->registerSdkUpdater(updater_);
    account_->record("analytics",
                     std::string("uploads to ") + kEndpoint + " (simulated: answers after " +
                         text(settings.serverLatency) + " s, server clock " + text(settings.serverClockAhead) +
                         " s ahead); records " +
                         (settings.waitForOptins ? "wait for both opt-in answers" : "go at once"),
                     [&] {
                         return Account::Fields{{"endpoint", kEndpoint},
                                                {"serverLatency", settings.serverLatency},
                                                {"serverClockAhead", settings.serverClockAhead},
                                                {"waitForOptins", settings.waitForOptins}};
                     });
    if (settings.document) deliverSettings(*settings.document);
}

void HostAnalytics::scriptEndpoint() {
    if (failing_) return;
    const double answeredAt = world_.now() + settings_.serverLatency + settings_.serverClockAhead;
    world_.http().script(
        kEndpoint,
        Reply::answer(200, std::string("{}"), settings_.serverLatency).withHeader("Date", httpDate(answeredAt)));
}

void HostAnalytics::onForeground() {
    initializer_->appStateDetector()->applicationDidBecomeActive();
}

void HostAnalytics::onBackground() {
    initializer_->appStateDetector()->applicationDidEnterBackground();
}

void HostAnalytics::optin(const std::string& which, bool accepted) {
    account_->record("analytics", "opt-in " + which + (accepted ? " accepted" : " refused"), [&] {
        return Account::Fields{{"action", "optin"}, {"optin", which}, {"accepted", accepted}};
    });
    initializer_->optinManager()->setOptinAccepted(
        which == "userData" ? vaylo::Optin::userData : vaylo::Optin::deviceStatus, accepted);
}

void HostAnalytics::deliverSettings(const std::string& document) {
    account_->record("analytics", "settings delivered: " + document, [&] {
        return Account::Fields{{"action", "settings"}, {"document", document}};
    });
    initializer_->updateSdkSettings(vaylo::SdkSettingsData{{document.begin(), document.end()}});
}

void HostAnalytics::sendRecords(const std::string& kind, int count, bool push) {
    const auto subtype = kindNamed(kind);
    if (!subtype) return; // the scenario's loader took only known kinds
    account_->record("analytics",
                     "the app hands " + std::to_string(count) + " " + kind + (count == 1 ? " record" : " records") +
                         " to the kit" + (push ? " and asks for an upload now" : ""),
                     [&] {
                         return Account::Fields{{"action", "send"}, {"kind", kind}, {"count", count}, {"push", push}};
                     });
    for (int i = 0; i < count; ++i) {
        manager_->sendLog(std::make_shared<vaylo::VayloLog>(vaylo::LogType::appMobile,
                                                            std::make_shared<vaylo::VayloLogData>(*subtype, *clock_)));
    }
    handed_ += static_cast<std::size_t>(count);
    if (push) manager_->pushLogsNow();
}

void HostAnalytics::failUploads(int status, double duration) {
    const std::string what = status == 0 ? "the network is down" : "answers " + std::to_string(status);
    account_->record("world", "the analytics server " + what + " for " + text(duration) + " s", [&] {
        return Account::Fields{{"action", "uploadFailure"}, {"status", status}, {"duration", duration}};
    });
    failing_ = true;
    world_.http().script(kEndpoint, status == 0 ? Reply::failure(platform::HttpError::Kind::network,
                                                                 "network is unreachable", settings_.serverLatency)
                                                : Reply::answer(status, std::string("{}"), settings_.serverLatency));
    const std::size_t failure = ++failures_;
    runner_->post(duration, [this, failure] {
        if (failure != failures_) return;
        failing_ = false;
        account_->record("world", "the analytics server works again", [] {
            return Account::Fields{{"action", "uploadFailureEnds"}};
        });
        scriptEndpoint();
    });
}

std::string HostAnalytics::summary() {
    return "records handed " + std::to_string(handed_) + ", stored " + std::to_string(store_->stored()) +
           ", uploaded " + std::to_string(store_->uploaded()) + " in " + std::to_string(store_->batches()) +
           " batches, failed " + std::to_string(store_->failed()) + " in " + std::to_string(store_->failedBatches()) +
           " uploads, trimmed " + std::to_string(store_->trimmed()) + ", left " + std::to_string(store_->rowCount());
}

Account::Fields HostAnalytics::summaryFields() {
    return Account::Fields{{"recordsHanded", handed_},
                           {"recordsStored", store_->stored()},
                           {"recordsUploaded", store_->uploaded()},
                           {"uploadBatches", store_->batches()},
                           {"recordsFailed", store_->failed()},
                           {"failedUploads", store_->failedBatches()},
                           {"recordsTrimmed", store_->trimmed()},
                           {"recordsLeft", store_->rowCount()}};
}

} // namespace host
