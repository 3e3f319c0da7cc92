#pragma once

#include "OrvaneBeaconDetection/parameterupdater/BeaconsToMonitorParameters.hpp"
#include "OrvaneBeaconDetection/ranging/BeaconRegionManager.hpp"
#include "OrvaneCommon/AnyDetectionManager.hpp"
#include "OrvaneCommon/AppStateDelegate.hpp"
#include "OrvaneCommon/InProximityInBackgroundDelegate.hpp"
#include "OrvaneCommon/InProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/ParameterUpdater.hpp"
#include "OrvaneCommon/PlaceInProximityInBackgroundDelegate.hpp"
#include "OrvaneCommon/PlaceInProximityInForegroundDelegate.hpp"

#include <memory>

namespace orvane {

// A chooser of the single beacons that the kit monitors in background (as
// per-beacon regions, whose exit wakes the application). It hears the places
// reported by its beacon detection manager and the resolved contents, and
// hands its choice to the region manager. The host may supply its own; the
// kit offers BeaconsToMonitorInBackgroundDefault. Wrapped in
// AnyBeaconsToMonitorInBackground for the beacon detection manager.
class BeaconsToMonitorInBackground : public virtual AppStateDelegate,
                                     public virtual InProximityInBackgroundDelegate,
                                     public virtual InProximityInForegroundDelegate,
                                     public virtual ParameterUpdater<BeaconsToMonitorParameters>,
                                     public virtual PlaceInProximityInBackgroundDelegate,
                                     public virtual PlaceInProximityInForegroundDelegate {
public:
    // The detection manager whose reports count.
    virtual void registerDetectionManager(const AnyDetectionManager& detectionManager) = 0;
    // The region manager that monitors the chosen beacons.
    virtual void registerBeaconRegionManager(std::shared_ptr<BeaconRegionManager> beaconRegionManager) = 0;
    // Chooses and hands the choice to the region manager.
    virtual void monitorBeacons() = 0;
};

} // namespace orvane
