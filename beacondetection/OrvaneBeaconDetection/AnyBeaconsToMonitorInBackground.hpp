#pragma once

#include "OrvaneBeaconDetection/BeaconsToMonitorInBackground.hpp"
#include "OrvaneCommon/AnyWrapper.hpp"

#include <memory>

namespace orvane {

// Holds a chooser of beacons to monitor and forwards each call to it
// unchanged, on the caller's thread. It is a chooser itself, so it can stand
// in the beacon detection manager's app-state list and be registered as a
// place and content delegate. Equality and hashing: see AnyWrapper (two
// wrappers of one chooser are equal and hash alike).
class AnyBeaconsToMonitorInBackground final : public BeaconsToMonitorInBackground,
                                              public AnyWrapper<BeaconsToMonitorInBackground> {
public:
    explicit AnyBeaconsToMonitorInBackground(std::shared_ptr<BeaconsToMonitorInBackground> base);

    void registerDetectionManager(const AnyDetectionManager& detectionManager) override;
    void registerBeaconRegionManager(std::shared_ptr<BeaconRegionManager> beaconRegionManager) override;
    void updateParameters(std::shared_ptr<BeaconsToMonitorParameters> parameters) override;
    void placesInProximityInBackground(const AnyDetectionManager& detectionManager,
                                       const std::vector<PlacePtr>& places) override;
    void placesInProximityInForeground(const AnyDetectionManager& detectionManager,
                                       const std::vector<PlacePtr>& places) override;
    void proximityContentsInBackground(const std::vector<PlaceContentPtr>& contents) override;
    void proximityContentsInForeground(const std::vector<PlaceContentPtr>& contents) override;
    void monitorBeacons() override;
    void onAppInBackground() override;
    void onAppInForeground() override;
};

} // namespace orvane

template <>
struct std::hash<orvane::AnyBeaconsToMonitorInBackground>
    : orvane::AnyWrapperHash<orvane::AnyBeaconsToMonitorInBackground> {};
