#pragma once

#include "OrvaneCommon/AppStateDelegate.hpp"
#include "OrvaneCommon/BackgroundTaskManager.hpp"
#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/Place.hpp"
#include "OrvaneProvider/context/MotionContextProvider.hpp"
#include "VayloAnalytics/AnalyticsManager.hpp"
#include "VayloAnalytics/dao/TDAppStateDao.hpp"
#include "VayloAnalytics/dao/TDLocationDao.hpp"
#include "VayloAnalytics/dao/TDMotionAnalysisDao.hpp"
#include "VayloAnalytics/dao/TDNearbyPlaceeDao.hpp"
#include "VayloAnalytics/log/LogGeneratorMotionAnalysis.hpp"
#include "VayloAnalytics/model/MotionAnalysisParameter.hpp"
#include "VayloAnalytics/model/motionanalysis/AppState.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionAnalysisLocation.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionAnalysisLog.hpp"
#include "VayloAnalytics/model/motionanalysis/NearbyPlace.hpp"
#include "platform/KeyValueStore.hpp"
#include "platform/LocationService.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vaylo {

// The motion analysis: keeps one open motion-analysis log in the store and
// moves it through the states unlocated, located, static and dynamic as
// locations, application states, nearby places, visits and authorisation
// changes arrive; closes a log that an input no longer fits into one
// motion-analysis record for the analytics manager.
//
// Thresholds (MotionAnalysisParameter, defaults until updateParameters):
// a location is "too late" when its time minus the log's end is greater
// than maxElapseThreshold; a log is "full" when its end minus its start is
// greater than maxDelayBetweenStartAndEndOfFullLog; distances are compared
// with "<=" to the static and dynamic thresholds, so a distance that is not a
// number closes the log. Nothing is taken (locations, host application
// states, nearby places, authorisation changes) before the first
// updateParameters; the user-data opt-in is asked afresh at each gated call.
//
// Refusals: a location whose latitude lies outside [-90, 90] or whose
// latitude, longitude or altitude is not finite, a nearby place with a
// number that is not finite, and a visit at such a coordinate are refused
// with a warning.
//
// Threads: every entry point runs on the engine's queue
// (DispatchQueueUtils::userInitiated()): the synchronous ones through sync
// (they return when done), the others queued. So inputs from several
// threads never interleave on the open log. Nothing on that queue waits for
// the main queue. Store statements run synchronously on the database
// manager's queue. REQUIRES: no entry point is called from the database
// manager's queue.
//
// Closing a log (closeCurrentLog) reads the rows of its window, closes its
// open application state, purges rows three days old and deletes the log
// row, all at once; the record is held by the generator with a background
// task token until the activity history answers or
// historyWaitLimitSeconds pass (on the platform's clock), whichever comes
// first, and goes only once the log row is gone. A log row that survives
// its delete is deleted once more; if it still stays, the input that closed
// it is dropped with an error line and its record never goes.
//
// Background task "vaylo.motion.analysis": saveAndProcessLocation and the
// background change take a token for their work, and a held record keeps
// one until it goes; each token ends on every path.
class VayloMotionAnalysisManager final : public orvane::AppStateDelegate,
                                         public platform::LocationServiceDelegate,
                                         public std::enable_shared_from_this<VayloMotionAnalysisManager> {
public:
    // Metres between two points given in degrees.
    using DistanceFunction = std::function<double(double fromLat, double fromLng, double toLat, double toLng)>;

    static constexpr const char* sizeKey = "com.tandrel.log.motion.analysis.nearbyPlaces.size";
    // Seconds: visits this long or longer are not taken.
    static constexpr std::int64_t maxAllowedVisitTimeinterval = 259200;
    // Milliseconds: a close purges rows that start this long before it or earlier.
    static constexpr std::int64_t retentionMilliseconds = 259200000;
    // Seconds a closed log's record waits for the activity history.
    static constexpr double historyWaitLimitSeconds = 10.0;
    static constexpr const char* backgroundTaskName = "vaylo.motion.analysis";

    // The great-circle distance on a sphere of the earth's mean radius
    // (6371008.8 m), by the haversine formula. Altitude never enters.
    static double haversineDistance(double fromLat, double fromLng, double toLat, double toLng);

    // Builds the engine: the four stores, the default thresholds, the
    // generator around `analyticsManager`, lastSize read once under sizeKey
    // of `userDefaults` (0 when absent), and the background task manager on
    // the installed application. The host registers it with the location
    // service (visits, authorisation) and the application-state detector
    // itself. REQUIRES: a platform is installed; `analyticsManager` is not
    // null. `motionProvider` may be null (no activity history).
    static std::shared_ptr<VayloMotionAnalysisManager> create(
        std::shared_ptr<orvane::MotionContextProvider> motionProvider,
        std::shared_ptr<AnalyticsManager> analyticsManager, std::shared_ptr<platform::KeyValueStore> userDefaults,
        DistanceFunction distance = haversineDistance);

    ~VayloMotionAnalysisManager() override;

    // Gates: parameters received, then the opt-in. Takes a background-task
    // token for the work, then processLocation. Synchronous.
    void saveAndProcessLocation(const std::shared_ptr<MotionAnalysisLocation>& location);
    // The location rules, without gates. Synchronous.
    void processLocation(const std::shared_ptr<MotionAnalysisLocation>& location);
    // Gates: parameters, then opt-in. Stores the state, then
    // processAfterEnrich(start, end, true). Synchronous.
    void enrich(const std::shared_ptr<AppState>& appstate);
    // Queued; gates inside. A place whose end precedes its start is dropped;
    // otherwise it is stored, then processAfterEnrich(start, end, false).
    void enrich(const std::shared_ptr<NearbyPlace>& nearbyplace);
    // Extends, closes or opens an unlocated log for a period [startTs,
    // endTs] (endTs -1: an open period). Synchronous, no gate.
    void processAfterEnrich(std::int64_t startTs, std::int64_t endTs, bool isUnlocated);
    // Queued: replaces the thresholds (unchecked) and opens the gate. Null
    // is ignored.
    void updateParameters(std::shared_ptr<const MotionAnalysisParameter> parameters);

    // Opt-in asked before queuing (refused: nothing queued). In the queued
    // work: every open application state ends now; then, when parameters
    // came and the opt-in holds, a new open state is stored and taken.
    void onAppInForeground() override;
    void onAppInBackground() override;

    // Opt-in gate. Every open application state ends at logEndTs and a new
    // open one of `state` starts at logEndTs + 1; none at the largest time,
    // which no millisecond follows (a warning says so). Synchronous.
    void closeUncompleteAppStateAndStartANewOne(std::int64_t logEndTs, MotionAnalysisAppState state);

    // Closes the log (see above). Answers whether its row is gone.
    // Synchronous, no gate.
    bool closeCurrentLog(const MotionAnalysisLog& lastMotionAnalysis, std::int64_t logId);

    // platform::LocationServiceDelegate: authorisation changes (queued;
    // parameters gate inside; the status is read from the installed location
    // service, the argument is not used) and visits (opt-in before queuing).
    void didChangeAuthorization(platform::LocationService& service, platform::AuthorizationStatus status) override;
    void didVisit(platform::LocationService& service, const platform::Visit& visit) override;
    // Queues the authorisation check.
    void didChangeStatus();

    // Host-facing state.
    std::int64_t lastSize() const { return lastSize_.load(); }
    void setLastSize(std::int64_t size) { lastSize_.store(size); }
    std::optional<std::vector<orvane::PlacePtr>> previousNearByPlaces() const;
    void setPreviousNearByPlaces(std::optional<std::vector<orvane::PlacePtr>> places);
    bool parametersHaveBeenUpdated() const { return parametersHaveBeenUpdated_.load(); }
    std::shared_ptr<const MotionAnalysisParameter> motionAnalysisParameter() const;
    const orvane::BackgroundTaskManager& bgTaskMotionAnalysis() const { return bgTaskMotionAnalysis_; }
    const std::shared_ptr<orvane::DispatchQueue>& queue() const { return asyncQueue_; }

private:
    VayloMotionAnalysisManager(std::shared_ptr<orvane::MotionContextProvider> motionProvider,
                               std::shared_ptr<AnalyticsManager> analyticsManager,
                               std::shared_ptr<platform::KeyValueStore> userDefaults, DistanceFunction distance);

    struct OpenLog {
        std::shared_ptr<MotionAnalysisLog> log;
        std::int64_t id;
    };

    // Everything below runs on asyncQueue_.
    bool optinAccepted() const;
    std::optional<OpenLog> readOpenLog();
    void processLocationOnQueue(const std::shared_ptr<MotionAnalysisLocation>& location);
    void processLocatedStateCase(const OpenLog& open, const std::shared_ptr<MotionAnalysisLocation>& location);
    void processStaticStateCase(const OpenLog& open, const std::shared_ptr<MotionAnalysisLocation>& location);
    void processDynamicStateCase(const OpenLog& open, const std::shared_ptr<MotionAnalysisLocation>& location);
    void closeAndAgain(const OpenLog& open, const std::shared_ptr<MotionAnalysisLocation>& location);
    void extend(const OpenLog& open, const MotionAnalysisLocation& location, double meanLat, double meanLng,
                double meanAlt, MotionAnalysisLogState state);
    void processAfterEnrichOnQueue(std::int64_t startTs, std::int64_t endTs, bool isUnlocated);
    void appStateChanged(bool foreground);
    void closeUncompleteAppStateOnQueue(std::int64_t logEndTs, MotionAnalysisAppState state);
    bool closeCurrentLogOnQueue(const MotionAnalysisLog& log, std::int64_t logId);
    // Deletes the log row; once more when it survives. Answers whether it is gone.
    bool deleteLogRow(std::int64_t logId);
    // Step 4 of a close and of a visit: the list's open application state ends at `end`.
    void closeOpenAppState(const std::vector<std::shared_ptr<AppState>>& appStates, std::int64_t end);
    void checkAuthorization();
    void takeVisit(const platform::Visit& visit);
    std::int64_t nowMilliseconds() const;
    orvane::BackgroundTaskManager::Token beginBackgroundTask(const char* function);

    TDAppStateDao appStateDao_;
    TDNearbyPlaceeDao nearbyPlaceDao_;
    TDLocationDao locationDao_;
    TDMotionAnalysisDao motionAnalysisLogDao_;
    const std::shared_ptr<orvane::MotionContextProvider> motionProvider_;
    const std::shared_ptr<orvane::DispatchQueue> asyncQueue_;
    LogGeneratorMotionAnalysis logGenerator_;
    const std::shared_ptr<platform::KeyValueStore> userDefaults_;
    const DistanceFunction distance_;
    orvane::BackgroundTaskManager bgTaskMotionAnalysis_;

    std::atomic<std::int64_t> lastSize_{0};
    std::atomic<bool> parametersHaveBeenUpdated_{false};
    // Touched on asyncQueue_ only.
    std::shared_ptr<const MotionAnalysisParameter> motionAnalysisParameter_;
    std::optional<std::vector<orvane::PlacePtr>> previousNearByPlaces_;
};

} // namespace vaylo
