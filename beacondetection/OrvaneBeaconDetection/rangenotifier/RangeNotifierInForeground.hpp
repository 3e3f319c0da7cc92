#pragma once

#include "OrvaneCommon/AnyDetectionManager.hpp"
#include "OrvaneCommon/AnyPlaceInProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/AppStateDelegate.hpp"
#include "OrvaneCommon/PlaceInProximityDelegate.hpp"
#include "OrvaneCommon/PlaceInProximityDetectorInForegroundDelegate.hpp"

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace orvane {

// Passes each list of ranged beacons on to its foreground delegates, with the
// beacon detection manager's identity, while the application is in the
// foreground. Before the first onAppInForeground(), and after an
// onAppInBackground(), lists are dropped. Without an identity no delegate is
// called.
//
// Threads: any operation may be called from any thread (lists come on the
// main queue, app-state relays on the host's thread); delegates are called on
// the thread that calls placesInProximity.
class RangeNotifierInForeground : public PlaceInProximityDelegate,
                                  public PlaceInProximityDetectorInForegroundDelegate,
                                  public AppStateDelegate {
public:
    RangeNotifierInForeground() = default;

    // Appends the delegate (duplicates kept).
    void registerPlaceInProximityInForeground(const AnyPlaceInProximityInForegroundDelegate& delegate) override;
    void onAppInBackground() override;
    void onAppInForeground() override;
    void placesInProximity(const std::vector<PlacePtr>& places) override;

    bool isInForeground() const { return isInForeground_.load(); }
    std::optional<AnyDetectionManager> detectionManager() const;
    void setDetectionManager(std::optional<AnyDetectionManager> detectionManager);
    std::vector<AnyPlaceInProximityInForegroundDelegate> placeInProximityForegroundList() const;

private:
    std::atomic<bool> isInForeground_{false};
    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::vector<AnyPlaceInProximityInForegroundDelegate> placeInProximityForegroundList_;
    std::optional<AnyDetectionManager> detectionManager_;
};

} // namespace orvane
