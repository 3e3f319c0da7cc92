/*
 * Forwards every chooser call unchanged to the chooser held in wrapped_, which lives in the
 * AnyWrapper base. Each method checks wrapped_ first, so when it is empty every call does nothing
 * and returns. No method adds state or changes arguments, so the wrapper behaves exactly like the
 * chooser it holds wherever a BeaconsToMonitorInBackground is expected.
 */
#include "OrvaneBeaconDetection/AnyBeaconsToMonitorInBackground.hpp"

#include <utility>

namespace orvane {

// The pointer is moved into the AnyWrapper base, which equality and hashing go by, so the chooser
// itself is shared, not copied.
AnyBeaconsToMonitorInBackground::AnyBeaconsToMonitorInBackground(std::shared_ptr<BeaconsToMonitorInBackground> base)
    : AnyWrapper(std::move(base)) {}

void AnyBeaconsToMonitorInBackground::registerDetectionManager(const AnyDetectionManager& detectionManager) {
    if (wrapped_) wrapped_->registerDetectionManager(detectionManager);
}

void AnyBeaconsToMonitorInBackground::registerBeaconRegionManager(
    std::shared_ptr<BeaconRegionManager> beaconRegionManager) {
    if (wrapped_) wrapped_->registerBeaconRegionManager(std::move(beaconRegionManager));
}

void AnyBeaconsToMonitorInBackground::updateParameters(std::shared_ptr<BeaconsToMonitorParameters> parameters) {
    if (wrapped_) wrapped_->updateParameters(std::move(parameters));
}

// The places vector is passed on by reference, so the chooser sees the caller's list without a
// copy.
void AnyBeaconsToMonitorInBackground::placesInProximityInBackground(const AnyDetectionManager& detectionManager,
                                                                    const std::vector<PlacePtr>& places) {
    if (wrapped_) wrapped_->placesInProximityInBackground(detectionManager, places);
}

void AnyBeaconsToMonitorInBackground::placesInProximityInForeground(const AnyDetectionManager& detectionManager,
                                                                    const std::vector<PlacePtr>& places) {
    if (wrapped_) wrapped_->placesInProximityInForeground(detectionManager, places);
}

void AnyBeaconsToMonitorInBackground::proximityContentsInBackground(const std::vector<PlaceContentPtr>& contents) {
    if (wrapped_) wrapped_->proximityContentsInBackground(contents);
}

void AnyBeaconsToMonitorInBackground::proximityContentsInForeground(const std::vector<PlaceContentPtr>& contents) {
    if (wrapped_) wrapped_->proximityContentsInForeground(contents);
}

// The choice and its hand-off to the region manager are made entirely by the wrapped chooser.
void AnyBeaconsToMonitorInBackground::monitorBeacons() {
    if (wrapped_) wrapped_->monitorBeacons();
}

void AnyBeaconsToMonitorInBackground::onAppInBackground() {
    if (wrapped_) wrapped_->onAppInBackground();
}

void AnyBeaconsToMonitorInBackground::onAppInForeground() {
    if (wrapped_) wrapped_->onAppInForeground();
}

} // namespace orvane
