#pragma once

#include "OrvaneBeaconDetection/AnyBeaconsToMonitorInBackground.hpp"
#include "OrvaneBeaconDetection/parameterupdater/BeaconDetectionParameters.hpp"
#include "OrvaneBeaconDetection/rangenotifier/RangeNotifierInBackground.hpp"
#include "OrvaneBeaconDetection/rangenotifier/RangeNotifierInForeground.hpp"
#include "OrvaneBeaconDetection/rangenotifier/RangeNotifierUnifyConsumer.hpp"
#include "OrvaneBeaconDetection/ranging/BeaconRegionManager.hpp"
#include "OrvaneBeaconDetection/ranging/RangingManagerBgFg.hpp"
#include "OrvaneCommon/AnyPlaceInProximityDelegate.hpp"
#include "OrvaneCommon/BluetoothDispatcher.hpp"
#include "OrvaneCommon/BluetoothHealthCheckManager.hpp"
#include "OrvaneCommon/CentralManagerDelegate.hpp"
#include "OrvaneCommon/DetectionManager.hpp"
#include "OrvaneCommon/LocationDispatcher.hpp"
#include "OrvaneCommon/LocationHealthCheckManager.hpp"
#include "OrvaneCommon/LocationManager.hpp"
#include "OrvaneCommon/LocationPermissionHealthCheckManager.hpp"
#include "OrvaneCommon/ParameterBackgroundSynchro.hpp"
#include "OrvaneCommon/ParametersFromAny.hpp"

#include <any>
#include <memory>
#include <vector>

namespace orvane {

// The host-facing facade of beacon detection. It builds and wires the region
// manager, the unify consumer, the foreground and background range notifiers,
// the ranging manager, three health-check managers and a Bluetooth
// dispatcher, and hands beacon reports to the delegates registered with it:
// foreground reports (with its identity) while in foreground, one report per
// background ranging period in background, and every sorted list to the plain
// delegates. Nothing is ranged or monitored anew until the first
// updateParameters; relays of the application state must begin with the
// current state.
//
// Typical wiring by the host:
//   auto chooser = std::make_shared<BeaconsToMonitorInBackgroundDefault>();
//   auto beacons = BeaconDetectionManager::create(locationManager, locationDispatcher,
//                                                 AnyBeaconsToMonitorInBackground(chooser), synchro);
//   (register the place detection facade's mergers and the chooser as content consumers)
//   beacons->updateParameters(std::any(std::make_shared<BeaconDetectionParameters>(uuids)));
//   beacons->onAppInForeground();
//
// Threads: every operation runs on the caller's (the host's) thread.
// updateParameters, reset and the app-state relays wait on
// DispatchQueueUtils::userInitiated(): REQUIRES that they are not called from
// a block running on that queue. Reports reach the delegates on the main queue.
class BeaconDetectionManager : public DetectionManager, public std::enable_shared_from_this<BeaconDetectionManager> {
public:
    // Builds and wires everything (see above). `backgroundSynchro` may be null.
    // REQUIRES: locationManager and locationDispatcher are not null.
    static std::shared_ptr<BeaconDetectionManager> create(
        std::shared_ptr<LocationManager> locationManager, std::shared_ptr<LocationDispatcher> locationDispatcher,
        const AnyBeaconsToMonitorInBackground& beaconsToMonitorInBackground,
        std::shared_ptr<ParameterBackgroundSynchro> backgroundSynchro);

    // Foreground reports, with this manager's identity.
    void registerPlaceInProximityInForeground(const AnyPlaceInProximityInForegroundDelegate& delegate) override;
    // The one report of each background ranging period, with the identity.
    void registerPlaceInProximityInBackground(const AnyPlaceInProximityInBackgroundDelegate& delegate) override;
    // Every sorted list, in any state, without the identity.
    void registerPlaceInProximity(const AnyPlaceInProximityDelegate& delegate);
    // Adds a Bluetooth state delegate to the manager's Bluetooth dispatcher.
    void registerBluetoothDelegate(std::shared_ptr<CentralManagerDelegate> delegate);

    // Hands the health-check manager to the Bluetooth, location-permission and
    // location health-check managers, in that order.
    void setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) override;
    // Takes a std::shared_ptr<BeaconDetectionParameters> (or to a const one)
    // inside the std::any; anything else, a null pointer included, changes
    // nothing, and the first such value logs one warning. Applied: the UUID
    // regions first, then the ranging flags, the security delay and the
    // chooser's list size.
    void updateParameters(const std::any& parameters) override;
    // Relay to the app-state list, in order: ranging manager, location health
    // check, background notifier, foreground notifier, chooser.
    void onAppInForeground() override;
    void onAppInBackground() override;
    // Stops scanning and every kit region: the ranging manager's reset, then
    // the region manager's.
    void reset() override;

    const std::shared_ptr<LocationManager>& locationManager() const { return locationManager_; }
    const std::shared_ptr<LocationDispatcher>& locationDispatcher() const { return locationDispatcher_; }
    const std::vector<std::shared_ptr<AppStateDelegate>>& appStateList() const { return appStateList_; }

private:
    BeaconDetectionManager(std::shared_ptr<LocationManager> locationManager,
                           std::shared_ptr<LocationDispatcher> locationDispatcher,
                           const AnyBeaconsToMonitorInBackground& beaconsToMonitorInBackground,
                           std::shared_ptr<ParameterBackgroundSynchro> backgroundSynchro);
    // A wrapper of this manager that does not keep it alive (held by the
    // components this manager owns).
    AnyDetectionManager identity();
    void configureBeaconsToMonitorInBackground();
    void registerDetectionManager();
    void configureRangeNotifyUnifyConsumer();
    void registerLocationDelegate();
    void registerAppStateDelegate();

    const std::shared_ptr<LocationManager> locationManager_;
    const std::shared_ptr<LocationDispatcher> locationDispatcher_;
    const std::shared_ptr<AnyBeaconsToMonitorInBackground> beaconsToMonitorInBackground_;
    std::shared_ptr<BeaconRegionManager> beaconRegionManager_;
    std::shared_ptr<RangeNotifierInForeground> rangeNotifierInForeground_;
    std::shared_ptr<RangeNotifierInBackground> rangeNotifierInBackground_;
    std::shared_ptr<RangeNotifierUnifyConsumer> rangeNotifyUnifyConsumer_;
    std::shared_ptr<RangingManagerBgFg> rangingManager_;
    std::shared_ptr<BluetoothHealthCheckManager> bluetoothHealthCheckManager_;
    std::shared_ptr<LocationHealthCheckManager> locationHealthCheckManager_;
    std::shared_ptr<LocationPermissionHealthCheckManager> locationPermissionHealthCheckManager_;
    std::shared_ptr<BluetoothDispatcher> bluetoothDispatcher_;
    // Set during construction, then read only.
    std::vector<std::shared_ptr<AppStateDelegate>> appStateList_;
    ParametersFromAny<BeaconDetectionParameters> parametersReader_;
};

} // namespace orvane
