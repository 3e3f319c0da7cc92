/*
 * Holds the two scanning switches: each comes from its argument, or when absent from the property
 * list, else true. The list is loaded once and only if a switch is absent, so each dereference
 * below runs only on a loaded list.
 */
#include "OrvaneBeaconDetection/parameterupdater/RangingManagerBgFgParameters.hpp"

#include "OrvaneBeaconDetection/parameterupdater/ParameterPropertyList.hpp"

namespace orvane {

RangingManagerBgFgParameters::RangingManagerBgFgParameters(std::optional<bool> scanInForeground,
                                                           std::optional<bool> scanInBackground) {
    std::optional<ParameterPropertyList> list;
    if (!scanInForeground || !scanInBackground) list = ParameterPropertyList::load();
    scanInForeground_ = scanInForeground ? *scanInForeground : list->boolean("scanInForeground").value_or(true);
    scanInBackground_ = scanInBackground ? *scanInBackground : list->boolean("scanInBackground").value_or(true);
}

} // namespace orvane
