#pragma once

#include "VayloAnalytics/model/log/VayloLog.hpp"
#include "VayloAnalytics/model/log/VayloLogDataMotionAnalysis.hpp"

#include <memory>
#include <vector>

namespace vaylo {

// The record of one closed motion-analysis log or one visit: an envelope
// around a VayloLogDataMotionAnalysis.
class VayloLogMotionAnalysis : public VayloLog {
public:
    // Builds the payload from the five arguments (VayloLogDataMotionAnalysis)
    // and wraps it; d is 0.
    VayloLogMotionAnalysis(const MotionAnalysisLog& currentMotionAnalysisLog,
                           std::vector<std::shared_ptr<MotionAnalysisLocation>> locations,
                           std::vector<std::shared_ptr<AppState>> appStates,
                           std::vector<std::shared_ptr<MotionState>> motionStates,
                           std::vector<std::shared_ptr<NearbyPlace>> nearByPlaces);

    // The envelope's enrichment, then, for a motion-analysis payload, its
    // enrichAppStateIfNeeded().
    void enrich(const AnalyticsInfo& analyticsInfo, const ServerTimeProvider& serverTimeProvider, bool enableId,
                bool enableIdfa, const std::string& appState, const std::optional<std::string>& vayloId) override;
};

} // namespace vaylo
