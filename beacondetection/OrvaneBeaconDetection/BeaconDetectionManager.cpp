/*
 * Builds the beacon detection components, links them to each other, and relays host calls to them.
 * create constructs the manager, then runs the wiring steps in a fixed order, because each step
 * needs identity(), which works only once a shared_ptr owns the manager. Location updates flow
 * from the location dispatcher into the unify consumer and ranging manager. Sorted beacon lists
 * pass from the unify consumer to both range notifiers, and from there to the chooser and to host
 * delegates. App-state changes reach the ranging manager, location health check, both notifiers
 * and the chooser through appStateList_.
 */
#include "OrvaneBeaconDetection/BeaconDetectionManager.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "platform/Platform.hpp"

#include <utility>

namespace orvane {
namespace {

constexpr const char* kLogSource = "beacondetection/OrvaneBeaconDetection/BeaconDetectionManager";

} // namespace

// The constructor is private, so std::make_shared cannot reach it; the object is built with new
// and adopted by a shared_ptr.
std::shared_ptr<BeaconDetectionManager> BeaconDetectionManager::create(
    std::shared_ptr<LocationManager> locationManager, std::shared_ptr<LocationDispatcher> locationDispatcher,
    const AnyBeaconsToMonitorInBackground& beaconsToMonitorInBackground,
    std::shared_ptr<ParameterBackgroundSynchro> backgroundSynchro) {
    std::shared_ptr<BeaconDetectionManager> manager(
        new BeaconDetectionManager(std::move(locationManager), std::move(locationDispatcher),
                                   beaconsToMonitorInBackground, std::move(backgroundSynchro)));
    // These steps run after construction because shared_from_this, used by identity(), throws
    // std::bad_weak_ptr inside the constructor.
    manager->configureBeaconsToMonitorInBackground();
    manager->registerDetectionManager();
    manager->configureRangeNotifyUnifyConsumer();
    manager->registerLocationDelegate();
    manager->registerAppStateDelegate();
    return manager;
}

// The chooser wrapper is copied into a shared_ptr so the same object can be a notifier delegate
// and an app-state list entry.
BeaconDetectionManager::BeaconDetectionManager(std::shared_ptr<LocationManager> locationManager,
                                               std::shared_ptr<LocationDispatcher> locationDispatcher,
                                               const AnyBeaconsToMonitorInBackground& beaconsToMonitorInBackground,
                                               std::shared_ptr<ParameterBackgroundSynchro> backgroundSynchro)
    : locationManager_(std::move(locationManager)),
      locationDispatcher_(std::move(locationDispatcher)),
      beaconsToMonitorInBackground_(std::make_shared<AnyBeaconsToMonitorInBackground>(beaconsToMonitorInBackground)) {
    // Created first because the unify consumer and the ranging manager both take it.
    beaconRegionManager_ = std::make_shared<BeaconRegionManager>(locationManager_);

    rangeNotifierInForeground_ = std::make_shared<RangeNotifierInForeground>();
    rangeNotifierInBackground_ = std::make_shared<RangeNotifierInBackground>(std::make_shared<TimeProviderAbsolute>());

    rangeNotifyUnifyConsumer_ = RangeNotifierUnifyConsumer::create(beaconRegionManager_);

    // The ranging manager takes the background notifier, and the next line gives that notifier the
    // ranging manager back as its stopper. The two-way link can be set only after both objects
    // exist.
    rangingManager_ = RangingManagerBgFg::create(platform::services()->application, beaconRegionManager_,
                                                 rangeNotifierInBackground_, std::move(backgroundSynchro));
    rangeNotifierInBackground_->setBackgroundRangingStopper(rangingManager_);

    bluetoothHealthCheckManager_ = std::make_shared<BluetoothHealthCheckManager>();
    locationHealthCheckManager_ = std::make_shared<LocationHealthCheckManager>(locationManager_);
    locationPermissionHealthCheckManager_ = std::make_shared<LocationPermissionHealthCheckManager>();
    bluetoothDispatcher_ = BluetoothDispatcher::create();
    // Only the Bluetooth health check is subscribed here; hosts add more through
    // registerBluetoothDelegate.
    bluetoothDispatcher_->addDelegate(bluetoothHealthCheckManager_);
}

// A new weak-holding wrapper is made on each call, so the components never keep the manager alive.
AnyDetectionManager BeaconDetectionManager::identity() {
    return AnyDetectionManager(shared_from_this(), AnyDetectionManager::Hold::weak);
}

// The chooser is registered with both notifiers, so it hears places in either application state.
void BeaconDetectionManager::configureBeaconsToMonitorInBackground() {
    beaconsToMonitorInBackground_->registerBeaconRegionManager(beaconRegionManager_);
    rangeNotifierInForeground_->registerPlaceInProximityInForeground(
        AnyPlaceInProximityInForegroundDelegate(beaconsToMonitorInBackground_));
    rangeNotifierInBackground_->registerPlaceInProximityInBackground(
        AnyPlaceInProximityInBackgroundDelegate(beaconsToMonitorInBackground_));
    beaconsToMonitorInBackground_->registerDetectionManager(identity());
}

void BeaconDetectionManager::registerDetectionManager() {
    const AnyDetectionManager detectionManager = identity();
    rangeNotifierInForeground_->setDetectionManager(detectionManager);
    rangeNotifierInBackground_->setDetectionManager(detectionManager);
}

// The background notifier is registered before the foreground one, so each sorted list reaches
// them in that order.
void BeaconDetectionManager::configureRangeNotifyUnifyConsumer() {
    rangeNotifyUnifyConsumer_->registerPlaceInProximity(AnyPlaceInProximityDelegate(rangeNotifierInBackground_));
    rangeNotifyUnifyConsumer_->registerPlaceInProximity(AnyPlaceInProximityDelegate(rangeNotifierInForeground_));
    rangeNotifierInBackground_->setDetectionManager(identity());
    rangeNotifierInForeground_->setDetectionManager(identity());
}

// One location update feeds the unify consumer, then the ranging manager, then the permission
// health check.
void BeaconDetectionManager::registerLocationDelegate() {
    locationDispatcher_->addDelegate(rangeNotifyUnifyConsumer_);
    locationDispatcher_->addDelegate(rangingManager_);
    locationDispatcher_->addDelegate(locationPermissionHealthCheckManager_);
}

// Relays walk this list front to back, so the ranging manager always acts before the notifiers and
// the chooser.
void BeaconDetectionManager::registerAppStateDelegate() {
    appStateList_ = {rangingManager_, locationHealthCheckManager_, rangeNotifierInBackground_,
                     rangeNotifierInForeground_, beaconsToMonitorInBackground_};
}

void BeaconDetectionManager::registerPlaceInProximityInForeground(
    const AnyPlaceInProximityInForegroundDelegate& delegate) {
    rangeNotifierInForeground_->registerPlaceInProximityInForeground(delegate);
}

void BeaconDetectionManager::registerPlaceInProximityInBackground(
    const AnyPlaceInProximityInBackgroundDelegate& delegate) {
    rangeNotifierInBackground_->registerPlaceInProximityInBackground(delegate);
}

void BeaconDetectionManager::registerPlaceInProximity(const AnyPlaceInProximityDelegate& delegate) {
    rangeNotifyUnifyConsumer_->registerPlaceInProximity(delegate);
}

void BeaconDetectionManager::registerBluetoothDelegate(std::shared_ptr<CentralManagerDelegate> delegate) {
    // A null delegate is ignored instead of being added to the dispatcher.
    if (delegate) bluetoothDispatcher_->addDelegate(std::move(delegate));
}

void BeaconDetectionManager::setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) {
    bluetoothHealthCheckManager_->setProximityHealthCheckManager(manager);
    locationPermissionHealthCheckManager_->setProximityHealthCheckManager(manager);
    locationHealthCheckManager_->setProximityHealthCheckManager(manager);
}

// The reader returns an empty value for anything but the expected pointer, and the method then
// returns before changing any component.
void BeaconDetectionManager::updateParameters(const std::any& parameters) {
    const auto held =
        parametersReader_.read(parameters, "beaconDetection", kLogSource, "updateParameters(parameters:)", __LINE__);
    if (!held) return;
    const auto& settings = *held;
    beaconRegionManager_->updateParameters(settings.uuids());
    rangingManager_->updateParameters(settings.rangingManagerParameters());
    // Without a background consumer parameter, the notifier keeps its previous security delay.
    if (const auto& consumer = settings.backgroundConsumerParameter()) {
        rangeNotifierInBackground_->setSecurityDelayBeforeDispatching(consumer->securityDelayBeforeDispatching());
    }
    beaconsToMonitorInBackground_->updateParameters(settings.beaconsToMonitorParameter());
}

void BeaconDetectionManager::onAppInForeground() {
    GlobalLogger::shared().debug([] { return LogItems{"beaconDetection - onAppInForeground"}; }, kLogSource,
                                 "onAppInForeground()", __LINE__);
    for (const auto& delegate : appStateList_) delegate->onAppInForeground();
}

void BeaconDetectionManager::onAppInBackground() {
    GlobalLogger::shared().debug([] { return LogItems{"beaconDetection - onAppInBackground"}; }, kLogSource,
                                 "onAppInBackground()", __LINE__);
    for (const auto& delegate : appStateList_) delegate->onAppInBackground();
}

void BeaconDetectionManager::reset() {
    rangingManager_->reset();
    beaconRegionManager_->reset();
}

} // namespace orvane
