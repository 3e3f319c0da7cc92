#pragma once

#include "OrvaneBeaconDetection/BeaconsToMonitorInBackground.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace orvane {

// The kit's chooser of beacons to monitor in background. It keeps the last
// places reported by its own detection manager (either state) and the last
// contents received (either state), and chooses up to listSize() beacons:
// first those whose place has a content (in content order), then the others
// in reported order (ascending rssi: weakest first). Each place id is chosen
// once. A list size of 0 or below sets no limit.
//
// It chooses again, and has the region manager monitor exactly the choice,
// when background contents arrive and when the application goes to
// background. Until the first parameters the list size is 2.
//
// Threads: every operation may be called from any thread. The chooser's lock
// guards its state only: the places and contents (the host's objects) are
// read, and the region manager applies a choice, after it is released.
// Choices reach the region manager one at a time, the last one made from the
// latest state: a call that finds another applying leaves the choosing again
// to it.
class BeaconsToMonitorInBackgroundDefault : public BeaconsToMonitorInBackground {
public:
    static constexpr std::int64_t kInitialListSize = 2;

    BeaconsToMonitorInBackgroundDefault() = default;

    // Replaces any earlier one.
    void registerDetectionManager(const AnyDetectionManager& detectionManager) override;
    void registerBeaconRegionManager(std::shared_ptr<BeaconRegionManager> beaconRegionManager) override;
    // Chooses and, when a region manager is registered, has it monitor the
    // choice; otherwise the choice is dropped.
    void monitorBeacons() override;
    // The choice described above.
    std::vector<std::shared_ptr<PlaceBeacon>> getBeaconsToMonitor() const;

    // Keep the places when they come from the registered detection manager.
    void placesInProximityInBackground(const AnyDetectionManager& detectionManager,
                                       const std::vector<PlacePtr>& places) override;
    void placesInProximityInForeground(const AnyDetectionManager& detectionManager,
                                       const std::vector<PlacePtr>& places) override;
    // Keeps the contents, then chooses.
    void proximityContentsInBackground(const std::vector<PlaceContentPtr>& contents) override;
    // Keeps the contents only.
    void proximityContentsInForeground(const std::vector<PlaceContentPtr>& contents) override;
    // Takes the list size (a null pointer changes nothing); nothing is chosen.
    void updateParameters(std::shared_ptr<BeaconsToMonitorParameters> parameters) override;
    void onAppInForeground() override;
    // Chooses.
    void onAppInBackground() override;

    std::int64_t listSize() const;
    std::vector<PlacePtr> lastPlaces() const;
    std::vector<PlaceContentPtr> lastContents() const;

private:
    // The choice over the given state.
    static std::vector<std::shared_ptr<PlaceBeacon>> choose(std::int64_t listSize, const std::vector<PlacePtr>& places,
                                                            const std::vector<PlaceContentPtr>& contents);
    // REQUIRES: mutex_ held. The places replaced go to `dropped`.
    void keepPlacesLocked(const AnyDetectionManager& detectionManager, const std::vector<PlacePtr>& places,
                          std::vector<PlacePtr>& dropped);

    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::int64_t listSize_ = kInitialListSize;
    std::vector<PlacePtr> lastPlaces_;
    std::vector<PlaceContentPtr> lastContents_;
    std::shared_ptr<BeaconRegionManager> beaconRegionManager_;
    std::optional<AnyDetectionManager> detectionManager_;
    // A call is handing choices to the region manager; another choice is due.
    bool applying_ = false;
    bool choiceDue_ = false;
};

} // namespace orvane
