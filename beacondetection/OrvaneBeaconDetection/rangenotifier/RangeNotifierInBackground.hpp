#pragma once

#include "OrvaneBeaconDetection/parameterupdater/BackgroundConsumerParameters.hpp"
#include "OrvaneBeaconDetection/rangenotifier/BackgroundRangingConsumer.hpp"
#include "OrvaneBeaconDetection/ranging/BackgroundRangingStopper.hpp"
#include "OrvaneCommon/AnyDetectionManager.hpp"
#include "OrvaneCommon/AnyPlaceInProximityInBackgroundDelegate.hpp"
#include "OrvaneCommon/AppStateDelegate.hpp"
#include "OrvaneCommon/ParameterUpdater.hpp"
#include "OrvaneCommon/PlaceInProximityDelegate.hpp"
#include "OrvaneCommon/PlaceInProximityDetectorInBackgroundDelegate.hpp"
#include "OrvaneCommon/TimeProvider.hpp"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvane {

// Turns each background ranging period into exactly one report. The ranging
// manager arms it (beforeStartingBackgroundRanging) when a period begins; it
// then drops the lists that arrive until its security delay has passed, hands
// the first later list to its background delegates with the beacon detection
// manager's identity, disarms, and asks the ranging manager to stop the
// period. Lists are dropped while not armed or not in background.
//
// The security delay is 0 until the first parameters. Without an identity no
// delegate is called, but the period is still stopped.
//
// Threads: any operation may be called from any thread (lists come on the
// main queue, arming on the ranging manager's queue, app-state relays and
// parameters on the host's thread); flags and times are atomic. The stop
// request waits on DispatchQueueUtils::userInitiated(), so lists must not be
// handed in from a block of that queue.
class RangeNotifierInBackground : public PlaceInProximityDelegate,
                                  public PlaceInProximityDetectorInBackgroundDelegate,
                                  public ParameterUpdater<BackgroundConsumerParameters>,
                                  public AppStateDelegate,
                                  public BackgroundRangingConsumer {
public:
    // REQUIRES: timeProvider is not null (seconds since 1970).
    explicit RangeNotifierInBackground(std::shared_ptr<const TimeProvider> timeProvider);

    // Appends the delegate (duplicates kept).
    void registerPlaceInProximityInBackground(const AnyPlaceInProximityInBackgroundDelegate& delegate) override;
    void onAppInForeground() override;
    void onAppInBackground() override;
    // Takes the security delay; a null pointer changes nothing.
    void updateParameters(std::shared_ptr<BackgroundConsumerParameters> parameters) override;
    // Arms: lists are dropped until now + the security delay.
    void beforeStartingBackgroundRanging() override;
    // The gate described above.
    void placesInProximity(const std::vector<PlacePtr>& places) override;
    // Disarms and, when a stopper is set, has the background period stopped.
    void stopRanging();

    double securityDelayBeforeDispatching() const { return securityDelayBeforeDispatching_.load(); }
    void setSecurityDelayBeforeDispatching(double seconds) { securityDelayBeforeDispatching_.store(seconds); }
    double timeToWaitBeforeDispatching() const { return timeToWaitBeforeDispatching_.load(); }
    bool isInBackground() const { return isInBackground_.load(); }
    bool isRanging() const { return isRanging_.load(); }
    std::vector<AnyPlaceInProximityInBackgroundDelegate> placeInProximityBackgroundList() const;
    // Held weakly: the ranging manager holds this notifier.
    void setBackgroundRangingStopper(std::weak_ptr<BackgroundRangingStopper> stopper);
    std::optional<AnyDetectionManager> detectionManager() const;
    void setDetectionManager(std::optional<AnyDetectionManager> detectionManager);

private:
    const std::shared_ptr<const TimeProvider> timeProvider_;
    std::atomic<double> securityDelayBeforeDispatching_{0.0};
    std::atomic<double> timeToWaitBeforeDispatching_{0.0};
    std::atomic<bool> isInBackground_{false};
    std::atomic<bool> isRanging_{false};

    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::vector<AnyPlaceInProximityInBackgroundDelegate> placeInProximityBackgroundList_;
    std::weak_ptr<BackgroundRangingStopper> backgroundRangingStopper_;
    std::optional<AnyDetectionManager> detectionManager_;
};

} // namespace orvane
