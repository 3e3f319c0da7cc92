/*
 * Wraps a motion-analysis payload in an app-mobile envelope, and extends the envelope's enrichment
 * with a call to the payload's enrichAppStateIfNeeded.
 */
#include "VayloAnalytics/model/log/VayloLogMotionAnalysis.hpp"

#include <utility>

namespace vaylo {

// The vectors are taken by value and moved on, so a caller that moves its vectors in avoids a
// copy; the elements are shared pointers, so the payload shares the same objects.
VayloLogMotionAnalysis::VayloLogMotionAnalysis(const MotionAnalysisLog& currentMotionAnalysisLog,
                                               std::vector<std::shared_ptr<MotionAnalysisLocation>> locations,
                                               std::vector<std::shared_ptr<AppState>> appStates,
                                               std::vector<std::shared_ptr<MotionState>> motionStates,
                                               std::vector<std::shared_ptr<NearbyPlace>> nearByPlaces)
    : VayloLog(LogType::appMobile, std::make_shared<VayloLogDataMotionAnalysis>(
                                       currentMotionAnalysisLog, std::move(locations), std::move(appStates),
                                       std::move(motionStates), std::move(nearByPlaces))) {}

void VayloLogMotionAnalysis::enrich(const AnalyticsInfo& analyticsInfo, const ServerTimeProvider& serverTimeProvider,
                                    bool enableId, bool enableIdfa, const std::string& appState,
                                    const std::optional<std::string>& vayloId) {
    VayloLog::enrich(analyticsInfo, serverTimeProvider, enableId, enableIdfa, appState, vayloId);
    // dynamic_pointer_cast yields null when data is null or of another type, and such a payload
    // keeps only what the base enrichment did.
    if (auto payload = std::dynamic_pointer_cast<VayloLogDataMotionAnalysis>(data)) payload->enrichAppStateIfNeeded();
}

} // namespace vaylo
