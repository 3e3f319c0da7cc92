#pragma once

#include "OrvaneCommon/AnyPlaceInProximityInBackgroundDelegate.hpp"
#include "OrvaneCommon/AnyPlaceInProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/DetectionManager.hpp"

#include <memory>
#include <vector>

namespace host {

// The host's own detector of places (a geofence detector, say), driven by the
// scenario: report() hands the places to the foreground delegates while the
// application is in the foreground, to the background ones otherwise, with
// this manager's identity. It starts in the foreground, as the application does.
//
// Threads: every operation on the thread that drives the world.
class ScriptedDetectionManager final : public orvane::DetectionManager,
                                       public std::enable_shared_from_this<ScriptedDetectionManager> {
public:
    void registerPlaceInProximityInForeground(const orvane::AnyPlaceInProximityInForegroundDelegate& delegate) override;
    void registerPlaceInProximityInBackground(const orvane::AnyPlaceInProximityInBackgroundDelegate& delegate) override;
    void onAppInForeground() override { inBackground_ = false; }
    void onAppInBackground() override { inBackground_ = true; }
    // Nothing to check or to configure.
    void setProximityHealthCheckManager(std::shared_ptr<orvane::ProximityHealthCheckManager>) override {}
    void updateParameters(const std::any&) override {}
    // Forgets nothing: the detector keeps no state between reports.
    void reset() override {}

    // Reports `places` (possibly none: every place was left).
    void report(const std::vector<orvane::PlacePtr>& places);

private:
    bool inBackground_ = false;
    std::vector<orvane::AnyPlaceInProximityInForegroundDelegate> foreground_;
    std::vector<orvane::AnyPlaceInProximityInBackgroundDelegate> background_;
};

} // namespace host
