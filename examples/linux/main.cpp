// A first Linux application on the kit: place detection with a content
// provider, and analytics uploaded to the application's endpoint, on the
// Linux services.
//
// Linux has no beacon or location backend, so the places come from a detector
// of the application's own (here a scripted one that reports two shops, then
// one, then none: a geofence or a venue's Wi-Fi list would do the same). The
// kit merges those reports, resolves them through the application's provider
// and hands the contents to the application's consumers; a resolver delegate
// hears about every resolution.
//
//   orvane-linux-example
// Prints what the kit hands over and exits 0 once the contents of every report
// arrived, 1 otherwise.
//
//   ORVANE_ANALYTICS_KEY=... orvane-linux-example --analytics-endpoint URL
// Runs the analytics road instead: prepares the connection with URL (https,
// or http on the loopback) and the key of $ORVANE_ANALYTICS_KEY (none when
// unset; never on the command line, never printed), makes the analytics
// manager, accepts both opt-ins, hands it a settings document, sends three
// records, asks for an upload now and waits for it. Exits 0 once the queue's
// records were uploaded, 1 when the upload failed (they stay queued for the
// next run) or did not settle in time, 2 for a bad command line or endpoint.
//
// The kit keeps its files in the data folder of the Linux services
// ($ORVANE_DATA_DIR, else $XDG_DATA_HOME/orvane, else ~/.local/share/orvane).
#include "OrvaneCommon/AnyDetectionManager.hpp"
#include "OrvaneCommon/AnyInProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/AnyPlaceInProximityInBackgroundDelegate.hpp"
#include "OrvaneCommon/AnyPlaceInProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/DetectionManager.hpp"
#include "OrvaneCommon/InProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/Place.hpp"
#include "OrvaneCommon/PlaceContent.hpp"
#include "OrvaneCommon/ProviderStatus.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "OrvaneCommon/WifiUtils.hpp"
#include "OrvaneDetection/PlaceDetectionManager.hpp"
#include "OrvaneProvider/AnyResolverDelegate.hpp"
#include "OrvaneProvider/PlaceContentResolverWithDelegate.hpp"
#include "OrvaneProvider/Provider.hpp"
#include "OrvaneProvider/ResolverDelegate.hpp"
#include "VayloAnalytics/DbLogManager.hpp"
#include "VayloAnalytics/VayloAnalyticsManager.hpp"
#include "VayloAnalytics/model/AnalyticsSdkUpdaters.hpp"
#include "VayloAnalytics/model/log/VayloLogNetworkError.hpp"
#include "VayloAnalytics/model/log/VayloLogWifiStatus.hpp"
#include "VayloConnection/Optin.hpp"
#include "VayloConnection/SdkSettingsData.hpp"
#include "VayloConnection/VayloConfiguration.hpp"
#include "VayloConnection/VayloInitializer.hpp"
#include "VayloConnection/WsAnalytics.hpp"
#include "platform/Files.hpp"
#include "platform/Platform.hpp"
#include "platform/linux/LinuxServices.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A shop the detector can report.
class Shop final : public orvane::Place {
public:
    explicit Shop(std::string id) : id_(std::move(id)) {}
    std::string getId() const override { return id_; }
    bool liveEventEnable() const override { return true; }

private:
    const std::string id_;
};

// What the provider knows of a shop: an offer.
class Offer final : public orvane::PlaceContent {
public:
    Offer(std::string placeId, std::string uniqId, std::string text)
        : placeId_(std::move(placeId)), uniqId_(std::move(uniqId)), text_(std::move(text)) {}
    std::string getPlaceId() const override { return placeId_; }
    std::string getUniqId() const override { return uniqId_; }
    std::shared_ptr<orvane::PlaceContent> duplicate() const override { return std::make_shared<Offer>(*this); }
    std::string description() const override { return uniqId_ + " \"" + text_ + "\""; }

private:
    std::string placeId_;
    std::string uniqId_;
    std::string text_;
};

// The application's back end, answered from a thread of its own as a network
// client would: the offers of the shops it knows, the others without content.
class OfferProvider final : public orvane::Provider {
public:
    ~OfferProvider() override { finish(); }

    // Waits for the answers under way. Call it before letting go of the
    // resolver, so that no answer thread is the resolver's last owner.
    void finish() {
        std::vector<std::thread> answers;
        {
            const std::lock_guard lock(mutex_);
            answers.swap(answers_);
        }
        for (auto& answer : answers) answer.join();
    }

    void fetchContent(const std::string& fetchId, const std::vector<orvane::PlacePtr>& places,
                      const std::shared_ptr<orvane::GlobalContext>&,
                      const std::shared_ptr<orvane::Receiver>& receiver) override {
        std::printf("provider  fetch %s for %zu place(s)\n", fetchId.c_str(), places.size());
        std::fflush(stdout);
        const std::lock_guard lock(mutex_);
        answers_.emplace_back([this, fetchId, places, receiver] {
            std::vector<orvane::PlaceContentPtr> contents;
            std::vector<orvane::PlacePtr> unresolved;
            for (const auto& place : places) {
                const auto offer = offers_.find(place->getId());
                if (offer == offers_.end()) {
                    unresolved.push_back(place);
                } else {
                    contents.push_back(std::make_shared<Offer>(place->getId(), offer->first + "-offer", offer->second));
                }
            }
            receiver->receiveUpdate(fetchId, contents, unresolved);
        });
    }

private:
    const std::map<std::string, std::string> offers_{{"bakery", "Two croissants for one"},
                                                     {"bookshop", "Paperbacks 20% off"}};
    std::mutex mutex_;
    std::vector<std::thread> answers_;
};

// The application's own detector: it reports what it is told to.
class ScriptedDetector final : public orvane::DetectionManager, public std::enable_shared_from_this<ScriptedDetector> {
public:
    void registerPlaceInProximityInForeground(
        const orvane::AnyPlaceInProximityInForegroundDelegate& delegate) override {
        foreground_.push_back(delegate);
    }
    void registerPlaceInProximityInBackground(const orvane::AnyPlaceInProximityInBackgroundDelegate&) override {}
    void onAppInForeground() override {}
    void onAppInBackground() override {}
    void setProximityHealthCheckManager(std::shared_ptr<orvane::ProximityHealthCheckManager>) override {}
    void updateParameters(const std::any&) override {}
    void reset() override {}

    // This example stays in the foreground.
    void report(const std::vector<orvane::PlacePtr>& places) {
        const orvane::AnyDetectionManager self(shared_from_this(), orvane::AnyDetectionManager::Hold::weak);
        for (auto delegate : foreground_) delegate.placesInProximityInForeground(self, places);
    }

private:
    std::vector<orvane::AnyPlaceInProximityInForegroundDelegate> foreground_;
};

// Hears about every resolution.
class ResolutionLog final : public orvane::ResolverDelegate {
public:
    void onResolvingInProgress() override { std::printf("resolver  in progress: the provider is asked\n"); }
    void onResolve(const std::shared_ptr<orvane::ResolverInfo>& info) override {
        std::printf("resolver  %s: %zu content(s), %zu place(s) without content\n",
                    orvane::toString(info->getStatus()).c_str(), info->getContentPlaceList().size(),
                    info->getUnresolvedPlace().size());
    }
};

// The application's consumer of the contents in the foreground: it shows them,
// and lets main() wait for the next list.
class OfferScreen final : public orvane::InProximityInForegroundDelegate {
public:
    void proximityContentsInForeground(const std::vector<orvane::PlaceContentPtr>& contents) override {
        std::string shown;
        for (const auto& content : contents) shown += (shown.empty() ? "" : ", ") + content->description();
        std::printf("screen    %s\n", contents.empty() ? "no offer" : shown.c_str());
        std::fflush(stdout);
        const std::lock_guard lock(mutex_);
        lists_.push_back(contents.size());
        changed_.notify_all();
    }

    // Waits (at most a few seconds) for a list of `count` contents.
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5),
                                 [&] { return !lists_.empty() && lists_.back() == count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::size_t> lists_;
};

// --- Analytics -----------------------------------------------------------

// The settings document the application's back end would hand it: upload once
// 30 records are pending, at most every 25 s, and never CONTEXT records.
constexpr const char* kAnalyticsSettings =
    R"({"analytics":{"network":"ALL","maxLogs":30,"maxTime":25000,"disabledLogTypes":["CONTEXT"]}})";
// The environment variable that holds the upload key: never a command-line
// argument, which any user of the machine can read.
constexpr const char* kKeyVariable = "ORVANE_ANALYTICS_KEY";
// Time limits of one upload, in seconds, and how long the example waits for
// its records to be stored and for the upload to settle.
constexpr double kConnectSeconds = 5;
constexpr double kUploadSeconds = 15;
constexpr auto kStoreBound = std::chrono::seconds(10);
constexpr auto kUploadBound = std::chrono::seconds(25);

// The kit's log queue, watched so that this example can say what became of
// its records: how many were stored, then uploaded (their rows deleted) or
// put back after a failed upload. An application needs none of this: it
// hands records over and lets the kit upload them.
class WatchedLogQueue final : public vaylo::DbLogManager {
public:
    WatchedLogQueue() : DbLogManager(std::make_shared<orvane::TimeProviderAbsolute>()) {}

    std::vector<std::int64_t> saveLogs(const std::vector<std::string>& logs) override {
        auto ids = DbLogManager::saveLogs(logs);
        const std::lock_guard lock(mutex_);
        for (const auto id : ids) ++(id >= 0 ? stored_ : lost_);
        changed_.notify_all();
        return ids;
    }
    // After a successful upload: its rows go.
    int deleteLogs(const std::vector<std::int64_t>& ids) override {
        const int deleted = DbLogManager::deleteLogs(ids);
        const std::lock_guard lock(mutex_);
        uploaded_ += ids.size();
        settled_ = true;
        changed_.notify_all();
        return deleted;
    }
    // Status 1 marks the rows of an upload under way; 0 puts them back after
    // a failed one.
    int updateLogsStatus(const std::vector<std::int64_t>& ids, int status) override {
        const int changed = DbLogManager::updateLogsStatus(ids, status);
        if (status == 0) {
            const std::lock_guard lock(mutex_);
            failed_ += ids.size();
            settled_ = true;
            changed_.notify_all();
        }
        return changed;
    }

    // Waits (at most kStoreBound) until `count` records were stored or lost;
    // answers the number stored.
    std::size_t waitForStored(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kStoreBound, [&] { return stored_ + lost_ >= count; });
        return stored_;
    }
    // Waits (at most kUploadBound) until an upload succeeded or failed;
    // answers whether one did.
    bool waitForUpload() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kUploadBound, [&] { return settled_; });
    }
    std::size_t uploaded() {
        const std::lock_guard lock(mutex_);
        return uploaded_;
    }
    std::size_t failed() {
        const std::lock_guard lock(mutex_);
        return failed_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t stored_ = 0;   // guarded by mutex_
    std::size_t lost_ = 0;     // guarded by mutex_
    std::size_t uploaded_ = 0; // guarded by mutex_
    std::size_t failed_ = 0;   // guarded by mutex_
    bool settled_ = false;     // guarded by mutex_
};

std::string plural(std::size_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// Stores three records and uploads them, with the queue's earlier ones, to
// `endpoint`. 0 when they were uploaded; 1 when the upload failed or did not
// settle in time (the records then stay in the queue for a later upload).
int runAnalytics(const std::string& endpoint) {
    const char* key = std::getenv(kKeyVariable);
    const bool hasKey = key != nullptr && *key != '\0';
    std::printf("analytics uploads to %s, %s\n", endpoint.c_str(),
                hasKey ? "with the key of $ORVANE_ANALYTICS_KEY" : "without a key ($ORVANE_ANALYTICS_KEY is unset)");

    // The connection: where and how records are uploaded. Prepared before
    // the analytics manager is made, which takes its application texts.
    const auto initializer = vaylo::VayloInitializer::shared();
    vaylo::VayloConfiguration configuration;
    configuration.applicationName = "Orvane Linux example";
    configuration.applicationVersion = "1.0";
    configuration.userAgent = "orvane-linux-example/1.0";
    configuration.uploadEndpoint = endpoint;
    if (hasKey) configuration.uploadKey = key;
    configuration.uploadConnectTimeoutSeconds = kConnectSeconds;
    configuration.uploadTimeoutSeconds = kUploadSeconds;
    configuration.waitForOptins = true; // records wait for both answers
    initializer->prepare(configuration);

    int status = 0;
    {
        const auto queue = std::make_shared<WatchedLogQueue>();
        const auto analytics = vaylo::VayloAnalyticsManager::create(
            initializer, initializer->analyticsInfo(), std::make_shared<orvane::TimeProviderAbsolute>(), queue);
        // The application hands each settings document to the updater itself:
        // registered with the initializer, which keeps its updaters for good,
        // the updater would keep the manager alive as long as the initializer.
        vaylo::AnalyticsSdkUpdaters settings(analytics);

        // The application's state, relayed as it changes.
        initializer->appStateDetector()->applicationDidBecomeActive();
        // The user's answers, asked the application's own way.
        initializer->optinManager()->setOptinAccepted(vaylo::Optin::userData, true);
        initializer->optinManager()->setOptinAccepted(vaylo::Optin::deviceStatus, true);
        std::printf("analytics opt-ins userData and deviceStatus accepted\n");
        const std::string_view document = kAnalyticsSettings;
        settings.updateParameters(vaylo::SdkSettingsData{{document.begin(), document.end()}});
        std::printf("analytics settings handed over: %s\n", kAnalyticsSettings);

        // Records of kinds an application sends: the Wi-Fi switch (a device
        // status, which needs both opt-ins) and two requests of its back end
        // that failed (which need none).
        const std::vector<std::shared_ptr<vaylo::VayloLog>> records{
            std::make_shared<vaylo::VayloLogWifiStatus>(orvane::WifiUtils().isWifiEnabled()),
            std::make_shared<vaylo::VayloLogNetworkError>(
                "offers", 503, "Service Unavailable", std::vector<orvane::PlacePtr>{}, "GET /offers?shop=bakery", 0.8),
            std::make_shared<vaylo::VayloLogNetworkError>(
                "offers", 504, "Gateway Timeout", std::vector<orvane::PlacePtr>{}, "GET /offers?shop=bookshop", 10.0)};
        for (const auto& record : records) analytics->sendLog(record);
        std::printf("analytics %s handed to the kit: WIFI_STATUS, NETWORK_ERROR, NETWORK_ERROR\n",
                    plural(records.size(), "record").c_str());
        std::fflush(stdout);

        // Once they are stored, an upload now: without it they would wait
        // for 30 pending records.
        const std::size_t stored = queue->waitForStored(records.size());
        const auto file =
            platform::services()->files->applicationSupportDirectory() / vaylo::DbLogManager::kDatabaseName;
        std::printf("analytics %s stored in the queue, %s\n", plural(stored, "record").c_str(), file.c_str());
        std::printf("analytics upload asked\n");
        std::fflush(stdout);
        analytics->pushLogsNow();

        if (!queue->waitForUpload()) {
            std::printf("analytics the upload did not settle within %lld s\n",
                        static_cast<long long>(kUploadBound.count()));
            status = 1;
        } else if (queue->failed() > 0) {
            std::printf("analytics the upload failed: %s stay in the queue for a later upload\n",
                        plural(queue->failed(), "record").c_str());
            status = 1;
        } else {
            std::printf("analytics uploaded %s; %d left in the queue\n", plural(queue->uploaded(), "record").c_str(),
                        queue->countLogsToPush());
        }
        std::fflush(stdout);
        if (stored < records.size()) status = 1;
    }
    return status;
}

// Place detection: three reports of the scripted detector, each one's offers
// waited for on the screen. 0 when they all arrived.
int runPlaceDetection() {
    int status = 0;
    const auto provider = std::make_shared<OfferProvider>();
    const auto resolver = orvane::PlaceContentResolverWithDelegate::create(provider);
    resolver->registerResolverDelegate(orvane::AnyResolverDelegate(std::make_shared<ResolutionLog>()));

    const auto detection = std::make_shared<orvane::PlaceDetectionManager>(resolver);
    const auto screen = std::make_shared<OfferScreen>();
    detection->registerInProximityInForeground(orvane::AnyInProximityInForegroundDelegate(screen));
    const auto detector = std::make_shared<ScriptedDetector>();
    detection->addDetectionManager(orvane::AnyDetectionManager(detector));
    // Contents flow once the application state is known.
    detection->onAppInForeground();

    const auto bakery = std::make_shared<Shop>("bakery");
    const auto bookshop = std::make_shared<Shop>("bookshop");
    const auto florist = std::make_shared<Shop>("florist");
    const std::vector<std::pair<std::vector<orvane::PlacePtr>, std::size_t>> reports{
        {{bakery, bookshop, florist}, 2}, {{bookshop}, 1}, {{}, 0}};
    for (const auto& [places, offers] : reports) {
        std::printf("detector  reports %zu place(s)\n", places.size());
        std::fflush(stdout);
        detector->report(places);
        if (!screen->waitFor(offers)) {
            std::fprintf(stderr, "orvane-linux-example: %zu offer(s) never reached the screen\n", offers);
            status = 1;
            break;
        }
    }
    provider->finish();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::string endpoint;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--analytics-endpoint" && i + 1 < argc) {
            endpoint = argv[++i];
        } else {
            std::fprintf(stderr, "usage: orvane-linux-example [--analytics-endpoint URL]\n");
            return 2;
        }
    }
    if (argc > 1 && !vaylo::WsAnalytics::isAllowedEndpoint(endpoint)) {
        std::fprintf(stderr, "orvane-linux-example: the analytics endpoint must be https, or http on the loopback "
                             "(127.0.0.1, [::1] or localhost)\n");
        return 2;
    }

    // Real clock, threaded queues, property-list store, data folder.
    platform::linuxos::installServices();
    const int status = endpoint.empty() ? runPlaceDetection() : runAnalytics(endpoint);
    // The end of the kit: what was handed to it is done, the key-value stores
    // written and its threads stopped, before main returns.
    platform::linuxos::shutdownServices();
    return status;
}
