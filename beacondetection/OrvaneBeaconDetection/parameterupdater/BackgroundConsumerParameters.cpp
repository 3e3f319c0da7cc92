/*
 * Fills the two delays from the arguments, and each absent one from the property list's number
 * under the field's name, else 3.0. The list is loaded at most once, and only when a value is
 * absent. Each dereference of list sits on the branch where its value is absent, so it always
 * meets a loaded list.
 */
#include "OrvaneBeaconDetection/parameterupdater/BackgroundConsumerParameters.hpp"

#include "OrvaneBeaconDetection/parameterupdater/ParameterPropertyList.hpp"

namespace orvane {

BackgroundConsumerParameters::BackgroundConsumerParameters(std::optional<double> securityDelayBeforeDispatching,
                                                           std::optional<double> maxDelayToWaitBeforeStoppingRanging) {
    std::optional<ParameterPropertyList> list;
    if (!securityDelayBeforeDispatching || !maxDelayToWaitBeforeStoppingRanging) list = ParameterPropertyList::load();
    securityDelayBeforeDispatching_ =
        securityDelayBeforeDispatching
            ? *securityDelayBeforeDispatching
            : list->real("securityDelayBeforeDispatching").value_or(kDefaultSecurityDelayBeforeDispatching);
    maxDelayToWaitBeforeStoppingRanging_ =
        maxDelayToWaitBeforeStoppingRanging
            ? *maxDelayToWaitBeforeStoppingRanging
            : list->real("maxDelayToWaitBeforeStoppingRanging").value_or(kDefaultMaxDelayToWaitBeforeStoppingRanging);
}

} // namespace orvane
