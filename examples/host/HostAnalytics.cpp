/*
 * Wires the kit's analytics stack into the simulated host. It prepares the shared initializer,
 * scripts the simulated upload endpoint, builds the manager over a RecordingLogStore, and routes
 * every record through the counting Entry. Each scenario action first writes a line to the account
 * and then acts on the kit: opt-ins, settings documents, records, application state and upload
 * failures. The endpoint's reply is rescripted whenever the store asks and when a failure window
 * ends. failing_ and failures_ keep a failure in force until its last window closes. summary() and
 * summaryFields() read the counters of Entry, the store, the log sink and the manager.
 */
#include "host/HostAnalytics.hpp"

#include "OrvaneCommon/NumberUtils.hpp"
#include "VayloAnalytics/model/log/LogSubType.hpp"
#include "VayloAnalytics/model/log/VayloLog.hpp"
#include "VayloAnalytics/model/log/VayloLogData.hpp"
#include "VayloConnection/SdkSettingsData.hpp"
#include "host/Wording.hpp"
#include "platform/sim/SimHttpService.hpp"

#include <cmath>
#include <cstdint>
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
    // Fractions of a second are dropped by floor, since the HTTP date has whole seconds. gmtime_r
    // (POSIX) fills a local tm in UTC rather than using shared static storage.
    const std::time_t whole = static_cast<std::time_t>(std::floor(seconds));
    std::tm utc{};
    gmtime_r(&whole, &utc);
    char text[40];
    // The date has a fixed 29 characters for four-digit years, well inside the 40-byte buffer.
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
                  months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::string text(double seconds) {
    return orvane::NumberUtils::doubleText(seconds);
}

// Tries every raw value below kLogSubTypeCount. A raw value that maps to no kind is skipped. The
// first kind whose toString() equals `name` wins, and an unknown name gives nullopt.
std::optional<vaylo::LogSubType> kindNamed(const std::string& name) {
    for (int raw = 0; raw < vaylo::kLogSubTypeCount; ++raw) {
        const auto kind = vaylo::logSubTypeFromRawValue(raw);
        if (kind && vaylo::toString(*kind) == name) return kind;
    }
    return std::nullopt;
}

} // namespace

// A null record is neither counted nor passed on, so handed() counts only the records that reach
// the kit's manager.
void HostAnalytics::Entry::sendLog(std::shared_ptr<vaylo::VayloLog> log) {
    if (!log) return;
    ++handed_;
    manager_->sendLog(std::move(log));
}

HostAnalytics::HostAnalytics(platform::sim::World& world, std::shared_ptr<Account> account,
                             const AnalyticsSettings& settings, std::shared_ptr<const AccountLogSink> kitLines)
    : world_(world),
      account_(std::move(account)),
      settings_(settings),
      runner_(world.scheduler().createSerialRunner("host.analytics")),
      kitLines_(std::move(kitLines)) {
    // The initializer is process-wide. It is prepared with the configuration before the manager
    // below is created from it and from its analyticsInfo().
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
    // Scripted before the store exists, so the first upload already finds a dated 200 reply.
    scriptEndpoint();

    // The store asks for the rule only once the manager stores records.
    store_ = std::make_shared<RecordingLogStore>(
        std::make_shared<orvane::TimeProviderAbsolute>(), account_, [this] { scriptEndpoint(); },
        [this] { return uploadRule(); });
    // The manager, and the records that sendRecords() creates, read clock_. The store has a
    // separate absolute time provider for its own lines. The store's two callbacks capture `this`,
    // so they are valid only while this object lives.
    manager_ = vaylo::VayloAnalyticsManager::create(initializer_, initializer_->analyticsInfo(), clock_, store_);
    entry_ = std::make_shared<Entry>(manager_);
    // The host hands each settings document to the updater itself: registered
    // with the initializer, which keeps its updaters for good, the updater
    // would keep the manager (and the manager the initializer) past the host.
    updater_ = std::make_shared<vaylo::AnalyticsSdkUpdaters>(manager_);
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
    // A document given with the scenario's settings is delivered last, once updater_ exists, and
    // gets the same account line as a later analyticsSettings event.
    if (settings.document) deliverSettings(*settings.document);
}

void HostAnalytics::scriptEndpoint() {
    // While a failure window holds, the failure reply stays. The window's end clears failing_ and
    // calls this again.
    if (failing_) return;
    // The Date header is the time the reply arrives, plus the server's clock offset. At now 1000
    // s, with latency 2 s and offset 60 s, the reply arrives at 1002 and reads 1062.
    const double answeredAt = world_.now() + settings_.serverLatency + settings_.serverClockAhead;
    world_.http().script(
        kEndpoint,
        Reply::answer(200, std::string("{}"), settings_.serverLatency).withHeader("Date", httpDate(answeredAt)));
}

double HostAnalytics::scenarioSeconds(double epochSeconds) const {
    // Subtracts the epoch time of the scenario's start (now minus elapsed), then rounds to
    // milliseconds. With a start of 4500, an epoch of 4512.34567 gives 12.34567, which rounds to
    // 12.346.
    return std::round((epochSeconds - (world_.now() - world_.elapsed())) * 1000.0) / 1000.0;
}

RecordingLogStore::UploadRule HostAnalytics::uploadRule() const {
    const auto parameters = manager_->analyticsParameter();
    RecordingLogStore::UploadRule rule;
    rule.maxLogs = parameters->getMaxLogs();
    // The manager's max time is divided by 1000, so 60000 becomes a 60-second rule.
    rule.maxTimeSeconds = static_cast<double>(parameters->getMaxTime()) / 1000.0;
    // The manager's own test: the window is open once its time has come.
    const double opensAt = manager_->nextTimeToSendLogs();
    // windowOpensAt stays unset when the window is already open. Only an opening still ahead of
    // clock_ is given, in scenario seconds.
    if (opensAt - clock_->getTime() > 0) rule.windowOpensAt = scenarioSeconds(opensAt);
    return rule;
}

void HostAnalytics::onForeground() {
    // Application state goes to the initializer's detector, not to the manager. Changes in state
    // reach the analytics side only through it.
    initializer_->appStateDetector()->applicationDidBecomeActive();
}

void HostAnalytics::onBackground() {
    initializer_->appStateDetector()->applicationDidEnterBackground();
}

// Any name other than "userData" selects the device-status opt-in. The account line is written
// before the kit reacts, so the kit's own lines follow it.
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
    // The document's characters are copied into the bytes the updater decodes. A document that
    // does not decode shows up through the log sink's settingsRefused count, not here.
    updater_->updateParameters(vaylo::SdkSettingsData{{document.begin(), document.end()}});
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
    // Each record is new and dated by clock_ when it is made. It goes through entry_, so handed()
    // counts it. With count 0, no record is sent, but the line is written and push still asks for
    // an upload.
    for (int i = 0; i < count; ++i) {
        entry_->sendLog(std::make_shared<vaylo::VayloLog>(vaylo::LogType::appMobile,
                                                          std::make_shared<vaylo::VayloLogData>(*subtype, *clock_)));
    }
    if (push) entry_->pushLogsNow();
}

void HostAnalytics::failUploads(int status, double duration) {
    // Status 0 stands for a network failure, and any other status is answered as given. Either
    // reply comes after the scenario's latency.
    const std::string what = status == 0 ? "the network to the analytics server is down"
                                         : "the analytics server answers " + std::to_string(status);
    account_->record("world", what + " for " + text(duration) + " s", [&] {
        return Account::Fields{{"action", "uploadFailure"}, {"status", status}, {"duration", duration}};
    });
    failing_ = true;
    world_.http().script(kEndpoint, status == 0 ? Reply::failure(platform::HttpError::Kind::network,
                                                                 "network is unreachable", settings_.serverLatency)
                                                : Reply::answer(status, std::string("{}"), settings_.serverLatency));
    // Each window gets a sequence number. A later failUploads() raises failures_, so an earlier
    // window's end sees a mismatch and leaves the failure in place. Failures at 0 s for 30 s and
    // at 10 s for 5 s end once, at 15 s. The task at 30 s returns without acting.
    const std::size_t failure = ++failures_;
    runner_->post(duration, [this, failure] {
        if (failure != failures_) return;
        failing_ = false;
        account_->record("world", "the analytics server works again", [] {
            return Account::Fields{{"action", "uploadFailureEnds"}};
        });
        // failing_ is cleared first, or scriptEndpoint() would return without restoring the 200
        // reply.
        scriptEndpoint();
    });
}

std::string HostAnalytics::summary() {
    // Reads counters from Entry, the kit-log sink, RecordingLogStore and the manager at the moment
    // of the call. The rows still stored and the records still in the manager's memory are what
    // the run left behind.
    return "records handed " + std::to_string(entry_->handed()) + ", dropped " +
           std::to_string(kitLines_->recordsDropped()) + ", stored " + std::to_string(store_->stored()) +
           ", uploaded " + std::to_string(store_->uploaded()) + " in " +
           Wording::counted(static_cast<std::int64_t>(store_->batches()), "batch", "batches") + ", failed " +
           std::to_string(store_->failed()) + " in " +
           Wording::counted(static_cast<std::int64_t>(store_->failedBatches()), "upload") + ", trimmed " +
           std::to_string(store_->trimmed()) + "; left " + std::to_string(store_->rowCount()) + " stored and " +
           std::to_string(manager_->waitingLogCount()) + " waiting in memory";
}

// Holds the same counters as summary(), plus settingsRefused, which the text line leaves out.
Account::Fields HostAnalytics::summaryFields() {
    return Account::Fields{{"recordsHanded", entry_->handed()},
                           {"recordsDropped", kitLines_->recordsDropped()},
                           {"settingsRefused", kitLines_->settingsRefused()},
                           {"recordsStored", store_->stored()},
                           {"recordsUploaded", store_->uploaded()},
                           {"uploadBatches", store_->batches()},
                           {"recordsFailed", store_->failed()},
                           {"failedUploads", store_->failedBatches()},
                           {"recordsTrimmed", store_->trimmed()},
                           {"recordsLeft", store_->rowCount()},
                           {"recordsWaiting", manager_->waitingLogCount()}};
}

} // namespace host
