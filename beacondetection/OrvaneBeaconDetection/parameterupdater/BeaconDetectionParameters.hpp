#pragma once

#include "OrvaneBeaconDetection/parameterupdater/BackgroundConsumerParameters.hpp"
#include "OrvaneBeaconDetection/parameterupdater/BeaconsToMonitorParameters.hpp"
#include "OrvaneBeaconDetection/parameterupdater/RangingManagerBgFgParameters.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// The settings of the beacon detection manager: the proximity UUIDs to watch
// and the parameters of the chooser, the background notifier and the ranging
// manager. Immutable. Hand it to BeaconDetectionManager::updateParameters as
// std::any(std::make_shared<BeaconDetectionParameters>(...)).
//
// In every constructor an absent `uuids` is read from the bundle property
// list ("uuids", a list of strings), else it is empty (nothing is watched).
class BeaconDetectionParameters {
public:
    // A null parameter object is replaced by one built with every value
    // absent (read from the property list, else the built-in defaults).
    BeaconDetectionParameters(std::optional<std::vector<std::string>> uuids,
                              std::shared_ptr<BeaconsToMonitorParameters> beaconsToMonitorParameter,
                              std::shared_ptr<BackgroundConsumerParameters> backgroundConsumerParameter,
                              std::shared_ptr<RangingManagerBgFgParameters> rangingManagerParameters);
    // A list size of 3, both delays 3.0 seconds, scanning in both states.
    explicit BeaconDetectionParameters(std::optional<std::vector<std::string>> uuids);
    // A list size of 3, the given security delay (seconds), a maximal delay of
    // 3.0 seconds and the given ranging manager parameters.
    BeaconDetectionParameters(std::optional<std::vector<std::string>> uuids, double securityDelayBeforeDispatching,
                              std::shared_ptr<RangingManagerBgFgParameters> rangingManagerParameters);

    const std::vector<std::string>& uuids() const { return uuids_; }
    const std::shared_ptr<BeaconsToMonitorParameters>& beaconsToMonitorParameter() const {
        return beaconsToMonitorParameter_;
    }
    const std::shared_ptr<BackgroundConsumerParameters>& backgroundConsumerParameter() const {
        return backgroundConsumerParameter_;
    }
    const std::shared_ptr<RangingManagerBgFgParameters>& rangingManagerParameters() const {
        return rangingManagerParameters_;
    }

private:
    std::vector<std::string> uuids_;
    std::shared_ptr<BeaconsToMonitorParameters> beaconsToMonitorParameter_;
    std::shared_ptr<BackgroundConsumerParameters> backgroundConsumerParameter_;
    std::shared_ptr<RangingManagerBgFgParameters> rangingManagerParameters_;
};

} // namespace orvane
