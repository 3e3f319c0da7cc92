#pragma once

#include "OrvaneCommon/BackgroundTaskManager.hpp"
#include "OrvaneCommon/DispatchQueue.hpp"
#include "VayloAnalytics/AnalyticsManager.hpp"
#include "VayloAnalytics/model/log/VayloLogMotionAnalysis.hpp"

#include <memory>
#include <mutex>
#include <vector>

namespace vaylo {

// Hands motion-analysis records to the analytics manager, without asking
// for an upload: a record waits for the manager's next batch.
//
// A closed log's record can be held (holdLog) until two things are known:
// its activity periods (setMotionStates, or the waiting limit) and that its
// log row is gone (release). It is then sent once; drop() forgets it.
//
// Thread-safe.
class LogGeneratorMotionAnalysis {
public:
    // A record built and waiting. Holds its background-task token until it
    // is sent or dropped. Thread-safe: the activity periods may arrive on
    // any thread.
    class HeldLog : public std::enable_shared_from_this<HeldLog> {
    public:
        HeldLog(std::shared_ptr<AnalyticsManager> analyticsManager, std::shared_ptr<VayloLogMotionAnalysis> log,
                orvane::BackgroundTaskManager::Token token);

        // The activity periods of the window. The first of this call and
        // the limit wins; later calls are ignored.
        void setMotionStates(std::vector<std::shared_ptr<MotionState>> motionStates);
        // The waiting limit is reached: when no periods came, the record
        // keeps an empty "motion_states" and one debug line says so.
        void reachLimit();
        // The log row is gone: the record may go once its periods are known.
        void release();
        // The record must never go (its log row stayed); the token ends.
        void drop();

        // The record being held (for inspection).
        const std::shared_ptr<VayloLogMotionAnalysis>& log() const { return log_; }

    private:
        // Sends when both conditions hold; REQUIRES: mutex_ not held.
        void sendIfReady();

        const std::shared_ptr<AnalyticsManager> analyticsManager_;
        const std::shared_ptr<VayloLogMotionAnalysis> log_;

        std::mutex mutex_;
        // Guarded by mutex_.
        bool statesKnown_ = false;
        bool released_ = false;
        bool finished_ = false; // sent or dropped
        orvane::BackgroundTaskManager::Token token_;
    };

    // REQUIRES: `analyticsManager` is not null.
    explicit LogGeneratorMotionAnalysis(std::shared_ptr<AnalyticsManager> analyticsManager);

    // Builds a VayloLogMotionAnalysis from the five arguments and hands it to
    // the analytics manager's sendLog once.
    void sendLog(const MotionAnalysisLog& currentMotionAnalysisLog,
                 std::vector<std::shared_ptr<MotionAnalysisLocation>> locations,
                 std::vector<std::shared_ptr<AppState>> appStates,
                 std::vector<std::shared_ptr<MotionState>> motionStates,
                 std::vector<std::shared_ptr<NearbyPlace>> nearByPlaces);

    // Builds the record now (an empty "motion_states" to be filled) and holds
    // it with `token`. When `queue` is given, the limit is reached
    // `limitSeconds` later on that queue (on the platform's clock).
    std::shared_ptr<HeldLog> holdLog(const MotionAnalysisLog& currentMotionAnalysisLog,
                                     std::vector<std::shared_ptr<MotionAnalysisLocation>> locations,
                                     std::vector<std::shared_ptr<AppState>> appStates,
                                     std::vector<std::shared_ptr<NearbyPlace>> nearByPlaces,
                                     orvane::BackgroundTaskManager::Token token,
                                     const std::shared_ptr<orvane::DispatchQueue>& queue, double limitSeconds);

    const std::shared_ptr<AnalyticsManager>& analyticsManager() const { return analyticsManager_; }

private:
    const std::shared_ptr<AnalyticsManager> analyticsManager_;
};

} // namespace vaylo
