/*
 * Holds the chooser's list size: the argument, or when absent the property list's "listSize"
 * integer, else 3.
 */
#include "OrvaneBeaconDetection/parameterupdater/BeaconsToMonitorParameters.hpp"

#include "OrvaneBeaconDetection/parameterupdater/ParameterPropertyList.hpp"

namespace orvane {

BeaconsToMonitorParameters::BeaconsToMonitorParameters(std::optional<std::int64_t> listSize)
    : listSize_(listSize ? *listSize : ParameterPropertyList::load().integer("listSize").value_or(kDefaultListSize)) {}

} // namespace orvane
