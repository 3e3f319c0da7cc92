/*
 * Builds motion-analysis records and hands them to the analytics manager, either at once (sendLog)
 * or through a HeldLog. holdLog builds the record with empty motion states, wraps it with the
 * background-task token and, when a queue is given, schedules reachLimit. The HeldLog then waits
 * under its mutex for two flags: statesKnown_, set by whichever of setMotionStates and reachLimit
 * comes first, and released_. sendIfReady sends the record once when both are set. A send or
 * drop() sets finished_, after which later calls change nothing.
 */
#include "VayloAnalytics/log/LogGeneratorMotionAnalysis.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"

#include <utility>

namespace vaylo {
namespace {

constexpr const char* kLogSource = "analytics/VayloAnalytics/log/LogGeneratorMotionAnalysis";

} // namespace

LogGeneratorMotionAnalysis::HeldLog::HeldLog(std::shared_ptr<AnalyticsManager> analyticsManager,
                                             std::shared_ptr<VayloLogMotionAnalysis> log,
                                             orvane::BackgroundTaskManager::Token token)
    : analyticsManager_(std::move(analyticsManager)), log_(std::move(log)), token_(std::move(token)) {}

void LogGeneratorMotionAnalysis::HeldLog::setMotionStates(std::vector<std::shared_ptr<MotionState>> motionStates) {
    {
        std::lock_guard lock(mutex_);
        if (statesKnown_ || finished_) return;
        statesKnown_ = true;
        // When the record's data is not a VayloLogDataMotionAnalysis, the periods are discarded,
        // yet the states still count as known.
        if (auto payload = std::dynamic_pointer_cast<VayloLogDataMotionAnalysis>(log_->data)) {
            payload->motion_states = std::move(motionStates);
        }
    }
    // Called after the lock's scope ends, because sendIfReady locks the same non-recursive mutex.
    sendIfReady();
}

void LogGeneratorMotionAnalysis::HeldLog::reachLimit() {
    {
        std::lock_guard lock(mutex_);
        if (statesKnown_ || finished_) return;
        statesKnown_ = true;
    }
    // Reaching here means the limit came first, so the record keeps its empty motion states.
    orvane::GlobalLogger::shared().debug(
        [] {
            return orvane::LogItems{
                "no user activities historic within the waiting limit: the motion analysis goes without motion states"};
        },
        kLogSource, "holdLog(_:locations:appStates:nearByPlaces:token:queue:limitSeconds:)", __LINE__);
    sendIfReady();
}

void LogGeneratorMotionAnalysis::HeldLog::release() {
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        released_ = true;
    }
    // Order-free with the states: release then setMotionStates sends on the second call, and so
    // does the reverse order.
    sendIfReady();
}

void LogGeneratorMotionAnalysis::HeldLog::drop() {
    orvane::BackgroundTaskManager::Token ended; // ends after the lock
    std::lock_guard lock(mutex_);
    if (finished_) return;
    finished_ = true;
    ended = std::move(token_);
}

void LogGeneratorMotionAnalysis::HeldLog::sendIfReady() {
    orvane::BackgroundTaskManager::Token ended;
    {
        std::lock_guard lock(mutex_);
        // The check and setting finished_ happen in one locked step, so concurrent callers send at
        // most once.
        if (finished_ || !statesKnown_ || !released_) return;
        finished_ = true;
        ended = std::move(token_);
    }
    // Sent outside the lock; `ended` still holds the token until return, so the background task
    // covers the hand-over.
    analyticsManager_->sendLog(log_);
}

LogGeneratorMotionAnalysis::LogGeneratorMotionAnalysis(std::shared_ptr<AnalyticsManager> analyticsManager)
    : analyticsManager_(std::move(analyticsManager)) {}

void LogGeneratorMotionAnalysis::sendLog(const MotionAnalysisLog& currentMotionAnalysisLog,
                                         std::vector<std::shared_ptr<MotionAnalysisLocation>> locations,
                                         std::vector<std::shared_ptr<AppState>> appStates,
                                         std::vector<std::shared_ptr<MotionState>> motionStates,
                                         std::vector<std::shared_ptr<NearbyPlace>> nearByPlaces) {
    analyticsManager_->sendLog(std::make_shared<VayloLogMotionAnalysis>(currentMotionAnalysisLog, std::move(locations),
                                                                        std::move(appStates), std::move(motionStates),
                                                                        std::move(nearByPlaces)));
}

std::shared_ptr<LogGeneratorMotionAnalysis::HeldLog> LogGeneratorMotionAnalysis::holdLog(
    const MotionAnalysisLog& currentMotionAnalysisLog, std::vector<std::shared_ptr<MotionAnalysisLocation>> locations,
    std::vector<std::shared_ptr<AppState>> appStates, std::vector<std::shared_ptr<NearbyPlace>> nearByPlaces,
    orvane::BackgroundTaskManager::Token token, const std::shared_ptr<orvane::DispatchQueue>& queue,
    double limitSeconds) {
    // Motion states start empty so the record can still go when none arrive; setMotionStates fills
    // them into this same record.
    auto log =
        std::make_shared<VayloLogMotionAnalysis>(currentMotionAnalysisLog, std::move(locations), std::move(appStates),
                                                 std::vector<std::shared_ptr<MotionState>>{}, std::move(nearByPlaces));
    auto held = std::make_shared<HeldLog>(analyticsManager_, std::move(log), std::move(token));
    // The timer keeps the record: with no answer, it is what sends it.
    if (queue) queue->asyncAfter(limitSeconds, [held] { held->reachLimit(); });
    // Without a queue no limit fires, so only setMotionStates can make the states known.
    return held;
}

} // namespace vaylo
