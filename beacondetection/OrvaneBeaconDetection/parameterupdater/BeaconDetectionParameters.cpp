/*
 * Builds the detection settings from the UUIDs and three parameter objects. The first constructor
 * does the work: an absent UUID list is read from the property list, and each null object is
 * replaced by one whose own constructor reads every value from the list, else its default. A fully
 * defaulted call can therefore load the list up to four times. The other two constructors delegate
 * with objects built from explicit values, so only the UUIDs, and in the third a null ranging
 * manager object, can still come from the list.
 */
#include "OrvaneBeaconDetection/parameterupdater/BeaconDetectionParameters.hpp"

#include "OrvaneBeaconDetection/parameterupdater/ParameterPropertyList.hpp"

#include <utility>

namespace orvane {

BeaconDetectionParameters::BeaconDetectionParameters(
    std::optional<std::vector<std::string>> uuids,
    std::shared_ptr<BeaconsToMonitorParameters> beaconsToMonitorParameter,
    std::shared_ptr<BackgroundConsumerParameters> backgroundConsumerParameter,
    std::shared_ptr<RangingManagerBgFgParameters> rangingManagerParameters)
    : uuids_(uuids ? std::move(*uuids)
                   : ParameterPropertyList::load().stringList("uuids").value_or(std::vector<std::string>{})),
      beaconsToMonitorParameter_(beaconsToMonitorParameter
                                     ? std::move(beaconsToMonitorParameter)
                                     : std::make_shared<BeaconsToMonitorParameters>(std::nullopt)),
      backgroundConsumerParameter_(backgroundConsumerParameter
                                       ? std::move(backgroundConsumerParameter)
                                       : std::make_shared<BackgroundConsumerParameters>(std::nullopt, std::nullopt)),
      rangingManagerParameters_(rangingManagerParameters
                                    ? std::move(rangingManagerParameters)
                                    : std::make_shared<RangingManagerBgFgParameters>(std::nullopt, std::nullopt)) {}

BeaconDetectionParameters::BeaconDetectionParameters(std::optional<std::vector<std::string>> uuids)
    : BeaconDetectionParameters(
          std::move(uuids), std::make_shared<BeaconsToMonitorParameters>(BeaconsToMonitorParameters::kDefaultListSize),
          std::make_shared<BackgroundConsumerParameters>(
              BackgroundConsumerParameters::kDefaultSecurityDelayBeforeDispatching,
              BackgroundConsumerParameters::kDefaultMaxDelayToWaitBeforeStoppingRanging),
          std::make_shared<RangingManagerBgFgParameters>(true, true)) {}

BeaconDetectionParameters::BeaconDetectionParameters(
    std::optional<std::vector<std::string>> uuids, double securityDelayBeforeDispatching,
    std::shared_ptr<RangingManagerBgFgParameters> rangingManagerParameters)
    : BeaconDetectionParameters(
          std::move(uuids), std::make_shared<BeaconsToMonitorParameters>(BeaconsToMonitorParameters::kDefaultListSize),
          std::make_shared<BackgroundConsumerParameters>(
              securityDelayBeforeDispatching,
              BackgroundConsumerParameters::kDefaultMaxDelayToWaitBeforeStoppingRanging),
          std::move(rangingManagerParameters)) {}

} // namespace orvane
