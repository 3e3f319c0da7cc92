#pragma once

#include "OrvaneBeaconDetection/parameterupdater/RangingManagerBgFgParameters.hpp"
#include "OrvaneBeaconDetection/rangenotifier/BackgroundRangingConsumer.hpp"
#include "OrvaneBeaconDetection/ranging/BackgroundRangingStopper.hpp"
#include "OrvaneBeaconDetection/ranging/BeaconRegionManager.hpp"
#include "OrvaneCommon/AppStateDelegate.hpp"
#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/LocationManagerDelegate.hpp"
#include "OrvaneCommon/ParameterBackgroundSynchro.hpp"
#include "OrvaneCommon/ResetDelegate.hpp"
#include "platform/Application.hpp"

#include <memory>

namespace orvane {

// Decides when the kit's UUID regions are ranged.
//  - Foreground: ranged for as long as the application stays there, when
//    foreground scanning is enabled.
//  - Background: entering a UUID region, or leaving a UUID or per-beacon
//    region, opens a ranging period (after the host's optional background
//    synchronisation) when background scanning is enabled: a background task
//    "orvane.BeaconDetection.bgTask" is begun, the background notifier is
//    armed and the UUID regions are ranged. The notifier's report, the task's
//    expiry, disabling background scanning or the return to foreground close
//    it: ranging stops and the task ends.
// Leaving a per-beacon region, in either state, stops its monitoring.
//
// A period opens only while the application is in background (a
// synchronisation that completes after the return to foreground opens none);
// the task of a period is never replaced while held, and its expiry handler
// always ends it.
//
// Threads: every public operation may be called from any thread (region
// events on the location dispatcher's, app-state relays, parameters and reset
// on the host's, the stop request on the main queue, the expiry handler on
// the platform's). Each runs its work synchronously on
// DispatchQueueUtils::userInitiated() (inline when already on it), so the
// state changes only there; a synchronisation's completion also enters that
// queue before it opens a period. Its blocks wait for no other queue.
// REQUIRES: the caller does not run in a block that a userInitiated block
// waits for. The operations marked "REQUIRES: on the queue" are the steps
// those blocks run.
class RangingManagerBgFg : public LocationManagerDelegate,
                           public AppStateDelegate,
                           public ResetDelegate,
                           public BackgroundRangingStopper,
                           public std::enable_shared_from_this<RangingManagerBgFg> {
public:
    static constexpr const char* kBackgroundTaskName = "orvane.BeaconDetection.bgTask";

    // `app` may be null (a platform without an application object: no
    // background task is held). `backgroundSynchro` may be null.
    // REQUIRES: beaconRegionManager and backgroundRangingConsumer are not null.
    static std::shared_ptr<RangingManagerBgFg> create(
        std::shared_ptr<platform::Application> app, std::shared_ptr<BeaconRegionManager> beaconRegionManager,
        std::shared_ptr<BackgroundRangingConsumer> backgroundRangingConsumer,
        std::shared_ptr<ParameterBackgroundSynchro> backgroundSynchro);
    // Ends a task still held.
    ~RangingManagerBgFg() override;

    // Region events relayed by the location dispatcher.
    void locationManagerDidEnterRegion(LocationManager& manager, const platform::RegionPtr& region) override;
    void locationManagerDidExitRegion(LocationManager& manager, const platform::RegionPtr& region) override;

    // Stops foreground ranging; the application is in background.
    void onAppInBackground() override;
    // Closes an open background period, then: the application is in
    // foreground, and the UUID regions are ranged when foreground scanning is
    // enabled.
    void onAppInForeground() override;
    // Takes the scanning flags (a null pointer changes nothing). In background,
    // disabling background scanning closes an open period; in foreground,
    // ranging starts or stops as foreground scanning says.
    void updateParameters(std::shared_ptr<RangingManagerBgFgParameters> parameters);
    // Disables scanning in both states and stops ranging (closing an open
    // background period).
    void reset() override;
    // Closes the open background period (the background notifier's request).
    void stopRangingInBackground() override;

    // The steps. REQUIRES: on the queue.
    void doActionInBackgroundAndStartRanging();
    void startRangingInBackground();
    void stopRangingInBagNotSync();
    void endBackgroundTask();

    // Inspection (each reads on the queue).
    bool canScanInForeground() const;
    bool canScanInBackground() const;
    bool isOnBackground() const;
    bool isRangingInBackground() const;
    bool bgActionInProgress() const;
    platform::BackgroundTaskIdentifier bgTaskIdentifier() const;

private:
    RangingManagerBgFg(std::shared_ptr<platform::Application> app,
                       std::shared_ptr<BeaconRegionManager> beaconRegionManager,
                       std::shared_ptr<BackgroundRangingConsumer> backgroundRangingConsumer,
                       std::shared_ptr<ParameterBackgroundSynchro> backgroundSynchro);
    // The expiry of the task `identifier`. REQUIRES: on the queue.
    void backgroundTaskExpired(platform::BackgroundTaskIdentifier identifier);

    const std::shared_ptr<platform::Application> app_;
    const std::shared_ptr<BeaconRegionManager> beaconRegionManager_;
    const std::shared_ptr<BackgroundRangingConsumer> backgroundRangingConsumer_;
    const std::shared_ptr<ParameterBackgroundSynchro> backgroundSynchro_;
    const std::shared_ptr<DispatchQueue> synchroQueue_;

    // Guarded by synchroQueue_.
    bool canScanInForeground_ = false;
    bool canScanInBackground_ = false;
    platform::BackgroundTaskIdentifier bgTaskIdentifier_ = platform::invalidBackgroundTask;
    bool isOnBackground_ = false;
    bool bgActionInProgress_ = false;
    bool isRangingInBackground_ = false;
};

} // namespace orvane
